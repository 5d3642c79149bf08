#include "guest/program.hpp"

#include "guest/dos_calls.hpp"

// DOS gives a program its context, so DOS implements it.
#include "pc/core/control_flow.hpp"

#include <stdexcept>

namespace guest {

namespace {
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint16_t stub_spacing = 8;
constexpr std::uint16_t longest_tail = 127;
} // namespace

std::string ProgramContext::command_tail() {
    const std::uint8_t length = cpu_.peek8(psp_segment_, psp::command_tail);
    std::string tail;
    for (std::uint16_t i = 0; i < length && i < longest_tail; ++i) {
        const auto byte = cpu_.peek8(psp_segment_, std::uint16_t(psp::command_tail + 1 + i));
        if (byte == carriage_return) {
            break;
        }
        tail.push_back(char(byte));
    }
    return tail;
}

FarPtr ProgramContext::install_handler(Handler handler) {
    if (code_used_ + stub_spacing > code_size_) {
        throw std::length_error("program code area full of interrupt routines");
    }
    const FarPtr at = code_area_.plus(code_used_);
    code_used_ = std::uint16_t(code_used_ + stub_spacing);
    return cpu_.install_handler(at, std::move(handler));
}

void ProgramContext::exit(std::uint8_t code) {
    Registers registers;
    registers.set_ah(dos_function::terminate);
    registers.set_al(code);
    Dos(cpu_).call(registers);
    // DOS never returns from function 4Ch; if no DOS answers, end the program here.
    throw pc::ProgramTerminated{code, pc::TerminationType::normal};
}

} // namespace guest
