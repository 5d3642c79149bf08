/*
 * Carries out DOS's character calls by moving values between the caller's registers or memory and
 * the shared console and printer in the context. What separates the input calls is mainly whether
 * they echo and whether they use the checked read, which handles Ctrl-C, or the plain one, which
 * passes it on as 03h. flush_and_read empties the input first and then hands the same registers to
 * one of the other input calls.
 */
#include "pc/dos/console_services.hpp"

namespace pc::dos {

namespace {

constexpr std::uint8_t direct_input_request = 0xFF;
constexpr std::uint8_t string_end = '$';
constexpr std::uint8_t status_waiting = 0xFF;
constexpr std::uint8_t status_empty = 0x00;
constexpr std::size_t longest_string = 0xFFFF;

// The input functions that 0Ch may call after flushing.
constexpr std::uint8_t read_with_echo_function = 0x01;
constexpr std::uint8_t direct_io_function = 0x06;
constexpr std::uint8_t direct_input_function = 0x07;
constexpr std::uint8_t read_without_echo_function = 0x08;
constexpr std::uint8_t buffered_input_function = 0x0A;

// Function 0Ah's buffer: the capacity (the carriage return included), the count read, the text.
namespace line_buffer {
constexpr std::uint16_t capacity = 0;
constexpr std::uint16_t count = 1;
constexpr std::uint16_t text = 2;
} // namespace line_buffer

} // namespace

ConsoleServices::ConsoleServices(DosContext& context) : context_(context) {}

void ConsoleServices::read_with_echo(Registers& registers) {
    const std::uint8_t character = context_.console.read_character_checked();
    // The 0 that announces an extended key is not echoed; the program fetches the scan code with
    // another call.
    if (character != 0) {
        context_.console.write(character);
    }
    registers.set_al(character);
}

void ConsoleServices::write_character(Registers& registers) {
    context_.console.write(registers.dl());
    // The check follows the output, so the character is on the screen before any ^C.
    context_.console.check_break();
    registers.set_al(registers.dl());
}

void ConsoleServices::auxiliary_input(Registers& registers) {
    registers.set_al(0); // no serial device behind AUX
}

void ConsoleServices::auxiliary_output(Registers&) {}

void ConsoleServices::printer_output(Registers& registers) {
    const std::uint8_t byte = registers.dl();
    // The same byte is offered again for as long as the critical-error handler answers Retry.
    // Ignore and Fail both give the byte up, and Abort leaves through the exception that raise
    // throws.
    while (!context_.printer.print(std::span(&byte, 1))) {
        const CriticalError error{CriticalCode::write_fault,
                                  Operation::write,
                                  DiskArea::data,
                                  0,
                                  drives::CharacterDevice::printer,
                                  true};
        if (context_.critical.raise(error) != Resolution::retry) {
            break;
        }
    }
}

void ConsoleServices::direct_io(Registers& registers) {
    // DL of FFh asks for input, so the character FFh cannot be written through this call.
    if (registers.dl() != direct_input_request) {
        context_.console.write(registers.dl());
        registers.set_al(registers.dl());
        return;
    }
    const bool waiting = context_.console.key_waiting();
    // The zero flag tells "no key" from a key whose character is 0: both return AL 0, but only the
    // first sets the flag. The read happens only when a key waits, so this call does not block.
    registers.set_zero(!waiting);
    registers.set_al(waiting ? context_.console.read_character() : 0);
}

void ConsoleServices::direct_input(Registers& registers) {
    registers.set_al(context_.console.read_character());
}

void ConsoleServices::read_without_echo(Registers& registers) {
    registers.set_al(context_.console.read_character_checked());
}

void ConsoleServices::write_string(Registers& registers) {
    // Checked once before the string, not between its characters.
    context_.console.check_break();
    const FarPtr text{registers.ds, registers.dx};
    // The bound ends the loop after 65,535 characters when the segment holds no '$'.
    for (std::size_t i = 0; i < longest_string; ++i) {
        const std::uint8_t character = context_.memory.read8(text.plus(std::uint16_t(i)));
        if (character == string_end) {
            break;
        }
        context_.console.write(character);
    }
    registers.set_al(string_end);
}

void ConsoleServices::buffered_input(Registers& registers) {
    const FarPtr buffer{registers.ds, registers.dx};
    const std::uint8_t capacity = context_.memory.read8(buffer.plus(line_buffer::capacity));
    // Must come before the subtraction below: a capacity of 0 would become -1 and, as a size, an
    // almost unlimited line.
    if (capacity == 0) {
        return;
    }
    // One byte is kept for the carriage return. With a capacity of 10 the line holds at most 9
    // characters; typing "DIR" stores count 3, the text at offsets 2 to 4 and the carriage return
    // at 5.
    const std::string line = context_.console.read_line(std::size_t(capacity - 1));
    context_.memory.write8(buffer.plus(line_buffer::count), std::uint8_t(line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) {
        context_.memory.write8(buffer.plus(std::uint16_t(line_buffer::text + i)),
                               std::uint8_t(line[i]));
    }
    context_.memory.write8(buffer.plus(std::uint16_t(line_buffer::text + line.size())),
                           carriage_return);
}

void ConsoleServices::input_status(Registers& registers) {
    bool waiting = context_.console.key_waiting();
    if (waiting) {
        context_.console.check_break();
        // Asked again because check_break may have taken the only waiting key, a Ctrl-C.
        waiting = context_.console.key_waiting();
    }
    registers.set_al(waiting ? status_waiting : status_empty);
}

void ConsoleServices::flush_and_read(Registers& registers) {
    context_.console.flush();
    // AL selects the function here, and the chosen one then overwrites it with its result or
    // leaves it. Its other inputs, such as DL for 06h or DS:DX for 0Ah, come from the same
    // registers.
    switch (registers.al()) {
    case read_with_echo_function: return read_with_echo(registers);
    case direct_io_function: return direct_io(registers);
    case direct_input_function: return direct_input(registers);
    case read_without_echo_function: return read_without_echo(registers);
    case buffered_input_function: return buffered_input(registers);
    // For other numbers the call only flushes.
    default: registers.set_al(0);
    }
}

void ConsoleServices::fast_output(Registers& registers) {
    context_.console.write(registers.al());
}

} // namespace pc::dos
