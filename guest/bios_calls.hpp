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

  private:
    Processor& cpu_;
};

} // namespace guest
