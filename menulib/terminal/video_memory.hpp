#pragma once
// The one way the library reaches text video memory. With the retrace setting on (a snowy CGA),
// single cells are moved during a horizontal retrace and block moves blank the display around
// them, as the CGA needs to stay free of snow.
#include "guest/processor.hpp"
#include "menulib/terminal/terminal_state.hpp"

#include <cstdint>
#include <span>

namespace menulib {

struct Cell {
    std::uint8_t character = space;
    std::uint8_t attribute = 0x07;
    std::uint16_t word() const { return std::uint16_t(character | (attribute << 8)); }
};

class VideoMemory {
  public:
    VideoMemory(guest::Processor& cpu, const TerminalState& state) : cpu_(cpu), state_(state) {}

    // Address of an absolute cell position on the active page.
    guest::FarPtr address_of(std::uint16_t row, std::uint16_t column) const;

    // One cell, in a horizontal retrace when the retrace setting is on.
    void write_cell(guest::FarPtr at, Cell cell);
    std::uint16_t read_cell(guest::FarPtr at);

    // Waits (bounded) for the status bits of the colour adapter's input status register.
    void wait_until_display_enabled();
    void wait_for_horizontal_retrace();

    // Rows moved inside a block move; no retrace waits of their own.
    void read_row(guest::FarPtr from, std::span<std::uint8_t> into);
    void write_row(guest::FarPtr to, std::span<const std::uint8_t> from);
    void fill_row(guest::FarPtr to, std::uint16_t cells, Cell cell);

    // Runs a block move with the display blanked when the retrace setting is on. (Not a guard
    // object: the port writes pass time, and time passing may unwind the program.)
    template <typename Move> void block_move(Move&& move) {
        blank_display();
        move();
        show_display();
    }

  private:
    void blank_display();
    void show_display();
    void wait_for_status(std::uint8_t bit, bool set);

    guest::Processor& cpu_;
    const TerminalState& state_;
};

} // namespace menulib
