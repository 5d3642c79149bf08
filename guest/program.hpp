#pragma once
// A program that DOS loads and runs: the installer, the menu program, the command interpreter,
// a module archive. It reaches the machine only as a real program does, through the processor
// (interrupts, ports, memory) and its own program segment prefix, which DOS gives it.
#include "guest/processor.hpp"

#include <cstdint>
#include <string>

namespace guest {

class ProgramContext {
  public:
    ProgramContext(Processor& cpu, std::uint16_t psp_segment, FarPtr code_area,
                   std::uint16_t code_size)
        : cpu_(cpu), psp_segment_(psp_segment), code_area_(code_area), code_size_(code_size) {}

    Processor& cpu() { return cpu_; }
    std::uint16_t psp_segment() const { return psp_segment_; }
    // The command tail at PSP:80h, without its count byte and the carriage return.
    std::string command_tail();
    // An interrupt routine or callback of the program's own, at an address in its code.
    FarPtr install_handler(Handler handler);
    // INT 21h function 4Ch: never returns.
    [[noreturn]] void exit(std::uint8_t code);

  private:
    Processor& cpu_;
    std::uint16_t psp_segment_;
    FarPtr code_area_;
    std::uint16_t code_size_;
    std::uint16_t code_used_ = 0;
};

class Program {
  public:
    virtual ~Program() = default;
    // The program's code. Returning from it ends the program as function 4Ch with this code.
    virtual std::uint8_t run(ProgramContext& context) = 0;
};

} // namespace guest
