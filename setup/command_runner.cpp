/*
 * Builds the command tail, the interpreter's path and the parameter block that a DOS EXEC call
 * needs, and starts the interpreter on one command line. These blocks lie in the shared data area,
 * so a run overwrites what the one before left there. They must be in place before the call; the
 * console's cursor is put down before it and picked up again after it.
 */
#include "setup/command_runner.hpp"

#include "guest/dos_calls.hpp"
#include "guest/program_start.hpp"
#include "setup/platform.hpp"

namespace setup {

namespace {
constexpr std::uint16_t first_fcb_offset = 0x5C;
constexpr std::uint16_t second_fcb_offset = 0x6C;
constexpr std::string_view interpreter_switch = "/C ";
constexpr std::string_view comspec = "COMSPEC";
} // namespace

CommandRunner::CommandRunner(guest::Processor& cpu, const DataArea& data, Console& console,
                             FailureRule& failure)
    : cpu_(cpu), data_(data), console_(console), failure_(failure) {}

std::string CommandRunner::command_interpreter() {
    const std::uint16_t environment =
        cpu_.peek16(data_.psp_segment, guest::psp::environment_segment);
    return guest::environment_value(cpu_, environment, comspec)
        .value_or(std::string(default_command_interpreter));
}

void CommandRunner::write_parameter_block() {
    guest::write_exec_parameters(cpu_, data_.exec_parameters,
                                 {.command_tail = data_.command_tail,
                                  .first_fcb = {data_.psp_segment, first_fcb_offset},
                                  .second_fcb = {data_.psp_segment, second_fcb_offset}});
}

void CommandRunner::run(std::string_view command_line) {
    const std::string tail =
        std::string(interpreter_switch) + std::string(command_line.substr(0, longest_command_line));
    guest::write_command_tail(cpu_, data_.command_tail, tail);
    // One byte of the buffer is kept for the closing zero, so a longer path is cut at 127
    // characters.
    copy_asciiz(cpu_, data_.program_path, command_interpreter(), DataArea::program_path_size - 1);
    write_parameter_block();

    console_.place_hardware_cursor();
    if (!guest::Dos(cpu_).execute(data_.program_path, data_.exec_parameters).ok()) {
        failure_.end_program();
    }
    console_.take_hardware_cursor();
}

} // namespace setup
