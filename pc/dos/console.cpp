/*
 * Gives DOS its character input and output by raising the BIOS video and keyboard interrupts
 * through the Cpu, with cursor and key buffer state read from the BIOS data area. Input is
 * layered: read_character fetches one byte, read_character_checked adds Ctrl-C handling, read_line
 * adds echo and editing, and read_cooked hands out a finished line in pieces. Two leftovers
 * survive between calls, the scan code of an extended key and the unread rest of a cooked line;
 * flush drops both.
 */
#include "pc/dos/console.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/dos/in_dos.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

constexpr std::uint8_t video_interrupt = 0x10;
constexpr std::uint8_t teletype_output = 0x0E;
constexpr std::uint8_t keyboard_interrupt = 0x16;
constexpr std::uint8_t read_key = 0x00;
constexpr std::uint8_t key_status = 0x01;
constexpr std::uint8_t break_interrupt = 0x23;
constexpr std::uint8_t tab_width = 8;
constexpr std::uint8_t foreground_for_graphics = 0x07;
constexpr std::uint8_t caret = '^';
constexpr std::uint8_t control_letter_offset = 0x40;
constexpr std::uint8_t line_restart_mark = '\\';
constexpr std::uint8_t blank = ' ';
constexpr std::uint8_t page_mask = 0x07;        // eight display pages
constexpr std::uint16_t cursor_entry_bytes = 2; // column, row

FarPtr bios_data(std::uint16_t offset) {
    return FarPtr{memory_map::bios_data_segment, offset};
}

} // namespace

Console::Console(Cpu& cpu, Memory& memory) : cpu_(cpu), memory_(memory) {}

// Each page has its own two-byte entry with the column first, so page 2 is read at
// cursor_positions + 4. The mask keeps the index within the eight entries.
std::uint8_t Console::cursor_column() const {
    const std::uint8_t page = memory_.read8(bios_data(bda::active_page)) & page_mask;
    return memory_.read8(
        bios_data(std::uint16_t(bda::cursor_positions + page * cursor_entry_bytes)));
}

void Console::write(std::uint8_t character) {
    if (character == tab) {
        // From column 10 this gives 8 - 2 = 6 blanks, up to column 16; at a tab stop it gives a
        // full 8.
        const int spaces = tab_width - cursor_column() % tab_width;
        for (int i = 0; i < spaces; ++i) {
            write(blank);
        }
        return;
    }
    // Lives until the function returns, so it spans the whole interrupt call.
    const InDos busy(memory_);
    Registers registers;
    registers.set_ah(teletype_output);
    registers.set_al(character);
    registers.set_bh(memory_.read8(bios_data(bda::active_page)));
    registers.set_bl(foreground_for_graphics);
    cpu_.interrupt(video_interrupt, registers);
}

void Console::write_text(std::string_view text) {
    for (const char c : text) {
        write(std::uint8_t(c));
    }
}

bool Console::key_waiting() {
    // The second half of an extended key counts as waiting, since read_character will return it
    // without asking the BIOS.
    if (pending_scan_code_) {
        return true;
    }
    const InDos busy(memory_);
    Registers registers;
    registers.set_ah(key_status);
    registers.set_zero(true); // no keyboard BIOS answering reads as no key
    cpu_.interrupt(keyboard_interrupt, registers);
    return !registers.zero();
}

std::uint8_t Console::read_character() {
    if (pending_scan_code_) {
        const std::uint8_t scan = *pending_scan_code_;
        pending_scan_code_.reset();
        return scan;
    }
    const InDos busy(memory_);
    Registers registers;
    registers.set_ah(read_key);
    cpu_.interrupt(keyboard_interrupt, registers);
    // A zero character marks an extended key. The caller gets the 0 now and the scan code on the
    // next call: F1 arrives as 0, then 3Bh.
    if (registers.al() == 0) {
        pending_scan_code_ = registers.ah();
    }
    return registers.al();
}

std::uint8_t Console::read_character_checked() {
    for (;;) {
        // Has to be sampled before the read, which clears the pending code. A scan code that
        // happens to equal control_c is data and must not raise a break.
        const bool extended_pending = pending_scan_code_.has_value();
        const std::uint8_t character = read_character();
        if (character != control_c || extended_pending) {
            return character;
        }
        // If the break handler returns, the Ctrl-C is swallowed and the loop waits for another
        // key.
        handle_break();
    }
}

// Peeks at the oldest key without removing it. Entries are two bytes with the character first,
// which is why an odd head is refused.
bool Console::control_c_at_buffer_head() const {
    const std::uint16_t head = memory_.read16(bios_data(bda::keyboard_buffer_head));
    const std::uint16_t tail = memory_.read16(bios_data(bda::keyboard_buffer_tail));
    const std::uint16_t start = memory_.read16(bios_data(bda::keyboard_buffer_start));
    const std::uint16_t end = memory_.read16(bios_data(bda::keyboard_buffer_end));
    // The pointers are the program's to overwrite: only a head inside the buffer is looked at.
    if (head == tail || head < start || head >= end || (head & 1) != 0) {
        return false;
    }
    return memory_.read8(bios_data(head)) == control_c;
}

void Console::check_break() {
    // Only the oldest key counts: a Ctrl-C typed behind other keys goes unnoticed here until those
    // have been read.
    if (control_c_at_buffer_head()) {
        read_character();
        handle_break();
    }
}

void Console::handle_break() {
    write_text("^C\r\n");
    Registers registers;
    cpu_.interrupt(break_interrupt, registers);
}

void Console::echo_control(std::uint8_t character) {
    if (character < blank) {
        write(caret);
        // Code 01h becomes 41h, so it shows as ^A.
        write(std::uint8_t(character + control_letter_offset));
    } else {
        write(character);
    }
}

// Returns the line without its carriage return, and echoes only the return, leaving any line feed
// to the caller.
std::string Console::read_line(std::size_t capacity) {
    std::string line;
    for (;;) {
        const std::uint8_t character = read_character_checked();
        if (character == 0) {
            read_character(); // the scan code of an extended key: no editing keys here
            continue;
        }
        if (character == carriage_return) {
            write(carriage_return);
            return line;
        }
        if (character == backspace) {
            if (!line.empty()) {
                // A control character was echoed as ^X: two cells to take back.
                const int cells = std::uint8_t(line.back()) < blank ? 2 : 1;
                line.pop_back();
                for (int i = 0; i < cells; ++i) {
                    // Steps back, blanks the cell, then steps back again, because writing the
                    // blank moves the cursor on.
                    write_text("\b \b");
                }
            }
            continue;
        }
        if (character == escape) {
            // The abandoned text stays on the screen, marked with a backslash, and input starts
            // over on the next row.
            write(line_restart_mark);
            write_text("\r\n");
            line.clear();
            continue;
        }
        // Tested after return, backspace and escape, so a full line can still be ended or edited;
        // further characters only ring the bell.
        if (line.size() >= capacity) {
            write(bell);
            continue;
        }
        line.push_back(char(character));
        if (character == tab) {
            write(tab);
        } else {
            echo_control(character);
        }
    }
}

void Console::flush() {
    // Equal head and tail mean an empty buffer, so the waiting keys are dropped without being
    // read.
    memory_.write16(bios_data(bda::keyboard_buffer_head),
                    memory_.read16(bios_data(bda::keyboard_buffer_tail)));
    pending_scan_code_.reset();
    cooked_line_.clear();
}

std::size_t Console::read_cooked(std::span<std::uint8_t> into) {
    // With the carriage return and line feed added below, a line comes to at most 128 bytes.
    constexpr std::size_t cooked_capacity = 126;
    // The keyboard is asked only once the last line is used up. After "dir", a two-byte read
    // returns "di" and the next returns "r" with the line ending, without waiting. With nothing
    // left over, even an empty `into` waits for a line.
    if (cooked_line_.empty()) {
        cooked_line_ = read_line(cooked_capacity);
        write(line_feed);
        cooked_line_ += "\r\n";
    }
    const std::size_t count = std::min(into.size(), cooked_line_.size());
    std::copy_n(cooked_line_.begin(), count, into.begin());
    cooked_line_.erase(0, count);
    return count;
}

} // namespace pc::dos
