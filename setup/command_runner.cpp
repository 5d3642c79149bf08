#include "setup/command_runner.hpp"

#include "guest/dos_calls.hpp"
#include "setup/platform.hpp"

#include <vector>

namespace setup {

namespace {
constexpr std::uint16_t environment_segment_offset = 0x2C; // in the PSP
constexpr std::uint16_t first_fcb_offset = 0x5C;
constexpr std::uint16_t second_fcb_offset = 0x6C;
constexpr std::uint16_t environment_limit = 0x8000; // DOS environments are at most 32 KiB
constexpr std::uint16_t inherit_environment = 0;
constexpr std::string_view interpreter_switch = "/C ";
constexpr char carriage_return = '\x0D';
constexpr std::string_view comspec = "COMSPEC";

// Parameter block of function 4Bh AL=00h.
namespace exec_block {
constexpr std::uint16_t environment = 0x00;
constexpr std::uint16_t command_tail = 0x02;
constexpr std::uint16_t first_fcb = 0x06;
constexpr std::uint16_t second_fcb = 0x0A;
} // namespace exec_block
} // namespace

namespace {
// One NAME=value string of an environment block; offset moves to the next one.
std::string read_environment_entry(guest::Processor& cpu, std::uint16_t segment,
                                   std::uint16_t& offset) {
    std::string entry;
    while (offset < environment_limit) {
        const char character = char(cpu.peek8(segment, offset++));
        if (character == '\0') {
            break;
        }
        entry.push_back(character);
    }
    return entry;
}
} // namespace

std::optional<std::string>
environment_value(guest::Processor& cpu, std::uint16_t environment_segment, std::string_view name) {
    std::uint16_t offset = 0;
    while (offset < environment_limit) {
        const std::string entry = read_environment_entry(cpu, environment_segment, offset);
        if (entry.empty()) {
            break; // the empty string that ends the block
        }
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

CommandRunner::CommandRunner(guest::Processor& cpu, const DataArea& data, Console& console,
                             FailureRule& failure)
    : cpu_(cpu), data_(data), console_(console), failure_(failure) {}

std::string CommandRunner::command_interpreter() {
    const std::uint16_t environment = cpu_.peek16(data_.psp_segment, environment_segment_offset);
    return environment_value(cpu_, environment, comspec)
        .value_or(std::string(default_command_interpreter));
}

void CommandRunner::write_parameter_block() {
    const guest::FarPtr block = data_.exec_parameters;
    const auto far_pointer = [&](std::uint16_t at, guest::FarPtr value) {
        cpu_.poke16(block.segment, std::uint16_t(block.offset + at), value.offset);
        cpu_.poke16(block.segment, std::uint16_t(block.offset + at + 2), value.segment);
    };
    cpu_.poke16(block.segment, std::uint16_t(block.offset + exec_block::environment),
                inherit_environment);
    far_pointer(exec_block::command_tail, data_.command_tail);
    far_pointer(exec_block::first_fcb, {data_.psp_segment, first_fcb_offset});
    far_pointer(exec_block::second_fcb, {data_.psp_segment, second_fcb_offset});
}

void CommandRunner::run(std::string_view command_line) {
    const std::string tail =
        std::string(interpreter_switch) + std::string(command_line.substr(0, longest_command_line));
    std::vector<std::uint8_t> counted{std::uint8_t(tail.size())};
    counted.insert(counted.end(), tail.begin(), tail.end());
    counted.push_back(std::uint8_t(carriage_return));
    cpu_.write_block(data_.command_tail, counted);
    copy_asciiz(cpu_, data_.program_path, command_interpreter(), DataArea::program_path_size - 1);
    write_parameter_block();

    console_.place_hardware_cursor();
    if (!guest::Dos(cpu_).execute(data_.program_path, data_.exec_parameters).ok()) {
        failure_.end_program();
    }
    console_.take_hardware_cursor();
}

} // namespace setup
