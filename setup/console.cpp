/*
 * Keeps a software cursor and the current colours, and puts characters straight into video memory.
 * Text goes through write, which decides where it starts, then put, which wraps, and poke_cell,
 * which stores character and colours as one word. The column may stand one past the last cell,
 * with the wrap still to come. Writing, locating, clearing and erasing also move the hardware
 * cursor to match.
 */
#include "setup/console.hpp"

#include "guest/bios_calls.hpp"
#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "setup/platform.hpp"
#include "setup/services.hpp"

namespace setup {

namespace {
constexpr std::uint16_t bytes_per_cell = 2;
constexpr char blank = ' ';
} // namespace

Console::Console(guest::Processor& cpu)
    : cpu_(cpu),
      video_segment_(
          std::uint8_t(cpu.peek16(guest::memory_map::bios_data_segment, guest::bda::crtc_port)) ==
                  crt_value::colour_controller_low_byte
              ? guest::memory_map::colour_video_segment
              : guest::memory_map::monochrome_video_segment) {}

std::uint8_t Console::attribute() const {
    return build_attribute(foreground_, background_);
}

void Console::set_colours(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void Console::set_foreground(int foreground) {
    foreground_ = foreground;
}

void Console::locate(int row, int column) {
    row_ = row < 1 ? 1 : (row > rows ? rows : row);
    column_ = column < 1 ? 1 : (column > columns ? columns : column);
    place_hardware_cursor();
}

void Console::write(std::string_view text, LineEnd line_end) {
    // A text that does not fit in the rest of its row begins on the next one, unless it is being
    // written from column 1 already.
    const int room = columns + 1 - column_;
    // From column 70 there are 11 cells left, so a text of 12 moves to the next row and one of 11
    // stays.
    if (column_ != 1 && int(text.size()) > room) {
        end_line();
    }
    for (const char character : text) {
        put(character);
    }
    if (line_end == LineEnd::yes) {
        end_line();
    }
    place_hardware_cursor();
}

void Console::write_at(int row, int column, std::string_view text, LineEnd line_end) {
    locate(row, column);
    write(text, line_end);
}

void Console::put(char character) {
    // The wrap waits for the next character, so filling column 80 of row 24 does not scroll the
    // screen by itself.
    if (column_ > columns) {
        end_line();
    }
    poke_cell(row_, column_, character);
    ++column_;
}

void Console::end_line() {
    column_ = 1;
    // Ending a line on row 25 also scrolls and leads to row 24, so row 25 keeps its text.
    if (row_ >= scrolling_rows) {
        scroll_up();
        row_ = scrolling_rows;
    } else {
        ++row_;
    }
}

void Console::scroll_up() {
    for (int row = 1; row < scrolling_rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            // The row number, not reduced by 1, addresses the row below: for row 1, column 1 the
            // word at offset 160 goes to offset 0.
            const auto from = std::uint16_t(((row * columns) + column - 1) * bytes_per_cell);
            const auto to = std::uint16_t(from - columns * bytes_per_cell);
            cpu_.poke16(video_segment_, to, cpu_.peek16(video_segment_, from));
        }
    }
    for (int column = 1; column <= columns; ++column) {
        poke_cell(scrolling_rows, column, blank);
    }
}

void Console::clear() {
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            poke_cell(row, column, blank);
        }
    }
    locate(1, 1);
}

// From column 1 it goes back to column 80 of the row above; at the top left it stays and blanks
// that cell.
void Console::erase_previous() {
    if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        --row_;
        column_ = columns;
    }
    poke_cell(row_, column_, blank);
    place_hardware_cursor();
}

void Console::poke_cell(int row, int column, char character) {
    const auto offset = std::uint16_t(((row - 1) * columns + column - 1) * bytes_per_cell);
    cpu_.poke16(video_segment_, offset,
                std::uint16_t(std::uint8_t(character) | (attribute() << 8)));
}

// The BIOS counts from 0, and a column waiting at 81 is shown on the last cell, 79.
void Console::place_hardware_cursor() {
    guest::VideoBios(cpu_).set_cursor_position(
        installer_page, std::uint8_t(row_ - 1),
        std::uint8_t((column_ > columns ? columns : column_) - 1));
}

void Console::take_hardware_cursor() {
    const guest::CursorInfo cursor = guest::VideoBios(cpu_).read_cursor(installer_page);
    row_ = cursor.row + 1;
    column_ = cursor.column + 1;
    if (row_ > rows || column_ > columns) {
        locate(row_, column_); // a child may leave the cursor off the screen
    }
}

} // namespace setup
