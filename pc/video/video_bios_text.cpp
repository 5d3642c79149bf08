// The video BIOS's text services: scrolling, reading and writing cells, the teletype.
#include "pc/video/video_adapter.hpp"
#include "pc/video/video_bios.hpp"
#include "pc/video/video_bios_data.hpp"

#include <algorithm>

namespace pc {

namespace {

// Rows of the MDA and CGA, whose BIOS keeps no row count.
constexpr int standard_rows = 25;
constexpr std::uint32_t bytes_per_cell = 2;
constexpr std::uint32_t paragraph_bytes = 16;
constexpr std::uint8_t blank = ' ';

namespace control_character {
inline constexpr std::uint8_t bell = 0x07;
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t carriage_return = 0x0D;
} // namespace control_character

// The BIOS's beep (IBM PC/AT Technical Reference, BEEP and WRITE_TTY): 896 Hz from timer
// channel 2, with the speaker gated on through port 61h, for 31/64 second.
namespace bell {
inline constexpr std::uint16_t timer_channel_2 = 0x42;
inline constexpr std::uint16_t timer_command = 0x43;
inline constexpr std::uint16_t speaker_control = 0x61;
inline constexpr std::uint8_t channel_2_square_wave = 0xB6; // channel 2, both bytes, mode 3
inline constexpr std::uint16_t divisor = 0x0533;
inline constexpr std::uint8_t speaker_on = 0x03; // timer 2 gate and speaker data
inline constexpr double seconds = 31.0 / 64.0;
} // namespace bell

constexpr std::uint16_t cell_word(std::uint8_t character, std::uint8_t attribute) {
    return std::uint16_t(attribute << 8 | character);
}

} // namespace

int VideoBios::rows() const {
    return traits_.enhanced_bios ? data8(bda::video_rows_minus_one) + 1 : standard_rows;
}

int VideoBios::columns() const {
    return data16(bda::video_columns);
}

std::uint32_t VideoBios::cell_offset(std::uint8_t page, int row, int column) const {
    const std::uint32_t page_start = std::uint32_t(page) * data16(bda::video_regen_size);
    return page_start + std::uint32_t(row * columns() + column) * bytes_per_cell;
}

std::uint32_t VideoBios::linear(std::uint32_t offset) const {
    return std::uint32_t(adapter_.memory_window().segment) * paragraph_bytes + offset;
}

std::uint16_t VideoBios::read_cell_word(std::uint32_t offset) const {
    if (offset + 1 >= adapter_.memory_window().bytes) {
        return 0;
    }
    return board_.memory.read16(linear(offset));
}

void VideoBios::write_cell_word(std::uint32_t offset, std::uint16_t value) {
    if (offset + 1 < adapter_.memory_window().bytes) {
        board_.memory.write16(linear(offset), value);
    }
}

void VideoBios::write_character(std::uint32_t offset, std::uint8_t character) {
    if (offset < adapter_.memory_window().bytes) {
        board_.memory.write8(linear(offset), character);
    }
}

// Graphics modes draw characters as pixels, which this BIOS does not: there the text
// services only move the cursor.
void VideoBios::scroll(Registers& registers, Direction direction) {
    if (adapter_.graphics()) {
        return;
    }
    const Window window{registers.ch(), registers.cl(), std::min<int>(registers.dh(), rows() - 1),
                        std::min<int>(registers.dl(), columns() - 1)};
    if (window.top > window.bottom || window.left > window.right) {
        return;
    }
    scroll_window(window, registers.al(), direction, registers.bh());
}

void VideoBios::scroll_window(const Window& window, int lines, Direction direction,
                              std::uint8_t attribute) {
    const int height = window.bottom - window.top + 1;
    if (lines == 0 || lines > height) {
        lines = height; // clears the window
    }
    // The page and the row width hold for the whole scroll: each row's cells are found from
    // its first one.
    const std::uint8_t page = data8(bda::active_page);
    const std::uint16_t blank_cell = cell_word(blank, attribute);
    const auto row_bytes = std::uint32_t(window.right - window.left + 1) * bytes_per_cell;
    for (int step = 0; step < height; ++step) {
        const int row = direction == Direction::up ? window.top + step : window.bottom - step;
        const std::uint32_t to = cell_offset(page, row, window.left);
        if (step < height - lines) {
            const int source = direction == Direction::up ? row + lines : row - lines;
            move_cells(cell_offset(page, source, window.left), to, row_bytes);
        } else {
            fill_cells(to, row_bytes, blank_cell);
        }
    }
}

void VideoBios::move_cells(std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
    const std::uint32_t window_bytes = adapter_.memory_window().bytes;
    const bool apart = (from > to ? from - to : to - from) >= bytes;
    if (apart && from + bytes <= window_bytes && to + bytes <= window_bytes) {
        board_.memory.move_block(linear(from), linear(to), bytes);
        return;
    }
    for (std::uint32_t done = 0; done < bytes; done += bytes_per_cell) {
        write_cell_word(to + done, read_cell_word(from + done));
    }
}

void VideoBios::fill_cells(std::uint32_t to, std::uint32_t bytes, std::uint16_t cell) {
    for (std::uint32_t done = 0; done < bytes; done += bytes_per_cell) {
        write_cell_word(to + done, cell);
    }
}

void VideoBios::read_cell(Registers& registers) {
    const std::uint8_t page = registers.bh();
    if (page >= video_pages) {
        return;
    }
    if (adapter_.graphics()) {
        registers.ax = 0; // no character recognised
        return;
    }
    const std::uint16_t position = data16(cursor_slot(page));
    registers.ax = read_cell_word(cell_offset(page, position >> 8, position & 0xFF));
}

void VideoBios::write_cells(Registers& registers) {
    write_repeated(registers, true);
}

void VideoBios::write_characters(Registers& registers) {
    write_repeated(registers, false);
}

// CX copies from the cursor on, running on over the ends of rows; the cursor stays.
void VideoBios::write_repeated(const Registers& registers, bool with_attribute) {
    const std::uint8_t page = registers.bh();
    if (page >= video_pages || adapter_.graphics()) {
        return;
    }
    const std::uint16_t position = data16(cursor_slot(page));
    const std::uint32_t first = cell_offset(page, position >> 8, position & 0xFF);
    const std::uint32_t end = std::min(first + std::uint32_t(registers.cx) * bytes_per_cell,
                                       adapter_.memory_window().bytes);
    for (std::uint32_t offset = first; offset < end; offset += bytes_per_cell) {
        if (with_attribute) {
            write_cell_word(offset, cell_word(registers.al(), registers.bl()));
        } else {
            write_character(offset, registers.al());
        }
    }
}

// On the active page, keeping each cell's attribute; a line feed on the last row scrolls the
// screen up with the attribute of the cell under the cursor.
void VideoBios::teletype(Registers& registers) {
    const std::uint8_t page = data8(bda::active_page);
    if (page >= video_pages) {
        return;
    }
    teletype_character(page, registers.al(), std::nullopt);
}

// Function 13h: AL bit 0 leaves the cursor after the text, bit 1 takes an attribute after each
// character (else BL for all); the text at ES:BP, CX characters, from row DH, column DL of page
// BH; control characters act as in teletype output.
void VideoBios::write_string(Registers& registers) {
    constexpr std::uint8_t move_cursor_bit = 0x01;
    constexpr std::uint8_t attributes_bit = 0x02;
    const std::uint8_t page = registers.bh();
    if (page >= video_pages) {
        return;
    }
    const std::uint16_t saved = data16(cursor_slot(page));
    move_cursor(page, registers.dh(), registers.dl());
    const bool with_attributes = (registers.al() & attributes_bit) != 0;
    const FarPtr text{registers.es, registers.bp};
    std::uint16_t at = 0;
    for (std::uint16_t i = 0; i < registers.cx; ++i) {
        const std::uint8_t character = board_.memory.read8(text.plus(at++));
        const std::uint8_t attribute =
            with_attributes ? board_.memory.read8(text.plus(at++)) : registers.bl();
        teletype_character(page, character, attribute);
    }
    if ((registers.al() & move_cursor_bit) == 0) {
        move_cursor(page, std::uint8_t(saved >> 8), std::uint8_t(saved));
    }
}

void VideoBios::teletype_character(std::uint8_t page, std::uint8_t character,
                                   std::optional<std::uint8_t> attribute) {
    const std::uint16_t position = data16(cursor_slot(page));
    int row = position >> 8;
    int column = position & 0xFF;
    switch (character) {
    case control_character::bell: ring_bell(); return;
    case control_character::backspace: column = std::max(column - 1, 0); break;
    case control_character::carriage_return: column = 0; break;
    case control_character::line_feed: ++row; break;
    default:
        if (!adapter_.graphics()) {
            const std::uint32_t offset = cell_offset(page, row, column);
            if (attribute) {
                write_cell_word(offset, cell_word(character, *attribute));
            } else {
                write_character(offset, character);
            }
        }
        if (++column >= columns()) {
            column = 0;
            ++row;
        }
    }
    const int last_row = rows() - 1;
    if (row > last_row) {
        row = last_row;
        if (!adapter_.graphics()) {
            const auto under_cursor =
                std::uint8_t(read_cell_word(cell_offset(page, row, column)) >> 8);
            scroll_window({0, 0, last_row, columns() - 1}, 1, Direction::up, under_cursor);
        }
    }
    move_cursor(page, std::uint8_t(row), std::uint8_t(column));
}

void VideoBios::ring_bell() {
    // The BIOS's video services run with interrupts enabled, so the clock keeps ticking
    // through the beep.
    board_.cpu.sti();
    board_.ports.write(bell::timer_command, bell::channel_2_square_wave);
    board_.ports.write(bell::timer_channel_2, std::uint8_t(bell::divisor));
    board_.ports.write(bell::timer_channel_2, std::uint8_t(bell::divisor >> 8));
    const std::uint8_t gate = board_.ports.read(bell::speaker_control);
    board_.ports.write(bell::speaker_control, gate | bell::speaker_on);
    board_.cpu.spend_long(board_.clock.cycles_for_seconds(bell::seconds));
    board_.ports.write(bell::speaker_control, gate);
}

} // namespace pc
