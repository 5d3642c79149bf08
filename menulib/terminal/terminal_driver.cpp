/*
 * Copies guest memory into host strings and passes them to the screen side, so the drawing code
 * receives plain bytes. Text comes with a count and may hold zero bytes, while a box frame ends at
 * its first zero or after nine characters.
 */
#include "menulib/terminal/terminal_driver.hpp"

#include <span>

namespace menulib {

namespace {
// Equals frame_parts: eight sides and corners, then the fill.
constexpr std::uint16_t frame_string_length = 9;
}

TerminalDriver::TerminalDriver(guest::ProgramContext& program, SnowFreeOutput snow_free)
    : program_(program), screen_(program.cpu(), screen_state_, snow_free),
      keyboard_(program.cpu(), key_state_), printer_(program.cpu(), printer_state_) {}

std::string TerminalDriver::read_bytes(guest::FarPtr from, std::uint16_t count) {
    std::string bytes(count, '\0');
    program_.cpu().read_block(
        from, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

void TerminalDriver::write_text(guest::FarPtr text, std::uint16_t count) {
    screen_.write_text(read_bytes(text, count));
}

void TerminalDriver::write_raw(guest::FarPtr text, std::uint16_t count) {
    screen_.write_raw(read_bytes(text, count));
}

void TerminalDriver::draw_box(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                              std::uint16_t right, guest::FarPtr frame) {
    std::string characters;
    // A frame of eight characters and a zero arrives without a fill character. The offset wraps
    // inside the segment, so the byte after FFFFh is read from offset 0.
    for (std::uint16_t index = 0; index < frame_string_length; ++index) {
        const std::uint8_t character =
            program_.cpu().peek8(frame.segment, std::uint16_t(frame.offset + index));
        if (character == 0) {
            break;
        }
        characters.push_back(char(character));
    }
    screen_.draw_box({top, left, bottom, right}, characters);
}

} // namespace menulib
