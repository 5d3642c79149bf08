#pragma once
// The video BIOS as a program calls it: each function once, registers in and out through
// interrupt 10h.
#include "guest/bios.hpp"
#include "guest/interrupts.hpp"
#include "guest/processor.hpp"

#include <cstdint>

namespace guest {

struct CursorInfo {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint16_t shape = 0;
};

struct ModeInfo {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t page = 0;
};

class VideoBios {
  public:
    explicit VideoBios(Processor& cpu) : cpu_(cpu) {}

    Registers call(Registers registers) {
        cpu_.interrupt(interrupt_number::video, registers);
        return registers;
    }
    void set_mode(std::uint8_t mode) {
        Registers registers;
        registers.set_ah(video_function::set_mode);
        registers.set_al(mode);
        call(registers);
    }
    void set_cursor_shape(std::uint16_t shape) {
        Registers registers;
        registers.set_ah(video_function::set_cursor_shape);
        registers.cx = shape;
        call(registers);
    }
    void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
        Registers registers;
        registers.set_ah(video_function::set_cursor_position);
        registers.set_bh(page);
        registers.set_dh(row);
        registers.set_dl(column);
        call(registers);
    }
    CursorInfo read_cursor(std::uint8_t page) {
        Registers registers;
        registers.set_ah(video_function::read_cursor);
        registers.set_bh(page);
        const Registers answer = call(registers);
        return {answer.dh(), answer.dl(), answer.cx};
    }
    // A BEL through the teletype function: the BIOS sounds its beep.
    void ring_bell() {
        constexpr std::uint8_t bell = 0x07;
        Registers registers;
        registers.set_ah(video_function::teletype);
        registers.set_al(bell);
        call(registers);
    }
    ModeInfo get_mode() {
        Registers registers;
        registers.set_ah(video_function::get_mode);
        const Registers answer = call(registers);
        return {answer.al(), answer.ah(), answer.bh()};
    }

    // The EGA's and later adapters' character generator and scan lines.
    // Function 12h BL=30h: the scan lines (AL) of the next text mode set.
    void select_scan_lines(std::uint8_t scan_lines) {
        Registers registers;
        registers.set_ah(video_function::alternate_select);
        registers.set_al(scan_lines);
        registers.set_bl(alternate_select::select_scan_lines);
        call(registers);
    }
    // Function 11h with a subfunction that takes only BL: a ROM font into a block, or the
    // block select.
    void character_generator(std::uint8_t subfunction, std::uint8_t bl) {
        Registers registers;
        registers.set_ah(video_function::character_generator);
        registers.set_al(subfunction);
        registers.set_bl(bl);
        call(registers);
    }
    // Function 1100h: `glyphs` glyphs of `bytes_per_glyph` bytes from `table`, for the
    // characters from `first` on, into `block`; the rows stay as they are.
    void load_user_font(FarPtr table, std::uint16_t glyphs, std::uint16_t first,
                        std::uint8_t bytes_per_glyph, std::uint8_t block) {
        Registers registers;
        registers.set_ah(video_function::character_generator);
        registers.set_al(character_generator::load_user_font);
        registers.set_bh(bytes_per_glyph);
        registers.set_bl(block);
        registers.cx = glyphs;
        registers.dx = first;
        registers.es = table.segment;
        registers.bp = table.offset;
        call(registers);
    }

  private:
    Processor& cpu_;
};

// What the system and keyboard BIOS report: interrupts 11h, 12h, 15h 88h and 16h 02h.
class BiosReports {
  public:
    explicit BiosReports(Processor& cpu) : cpu_(cpu) {}

    std::uint16_t equipment_list() { return call(interrupt_number::equipment_list).ax; }
    std::uint16_t memory_size_kb() { return call(interrupt_number::memory_size).ax; }
    // Kilobytes above 1 MiB, from an AT-class BIOS; some leave interrupts disabled after it.
    std::uint16_t extended_memory_kb() {
        return call(interrupt_number::system_services, system_function::extended_memory_size).ax;
    }
    // The shift, lock and Insert flags, as the byte at 0040:0017.
    std::uint8_t shift_flags() {
        return call(interrupt_number::keyboard, keyboard_function::shift_flags).al();
    }

  private:
    Registers call(std::uint8_t interrupt, std::uint8_t function = 0) {
        Registers registers;
        registers.set_ah(function);
        cpu_.interrupt(interrupt, registers);
        return registers;
    }

    Processor& cpu_;
};

// The expanded memory manager behind interrupt 67h, once a program has found it there.
class ExpandedMemoryManager {
  public:
    explicit ExpandedMemoryManager(Processor& cpu) : cpu_(cpu) {}

    std::uint16_t total_pages() {
        Registers registers;
        registers.set_ah(expanded_memory::get_page_counts);
        cpu_.interrupt(interrupt_number::expanded_memory, registers);
        return registers.dx;
    }

  private:
    Processor& cpu_;
};

} // namespace guest
