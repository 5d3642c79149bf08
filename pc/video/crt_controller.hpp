#pragma once
// The CRT controller's register file, behind its index and data ports, and what the registers
// say about the text shown: columns and rows, character cell height, the start of the displayed
// page and the cursor. The MC6845 (MDA, CGA) counts rows in characters; the EGA, VGA and MCGA
// count displayed scan lines, so their rows follow from the cell height.
//
// Only the registers that decide the text picture are interpreted; the rest are stored.
#include "pc/video/adapter_traits.hpp"
#include "pc/video/video_ports.hpp"

#include <array>
#include <cstdint>

namespace pc {

// The text cell layout a mode set loads into the controller.
struct CellGeometry {
    int columns;
    int rows;
    int character_height;
    int displayed_lines; // EGA/VGA: scan lines of the raster that show text
    bool double_scan;    // VGA: every line drawn twice (the 200-line modes)
};

class CrtController {
  public:
    CrtController(CrtcFamily family, bool reads_every_register)
        : family_(family), reads_every_register_(reads_every_register) {}

    // The index and data ports.
    std::uint8_t index() const { return index_; }
    void select(std::uint8_t index) { index_ = index; }
    std::uint8_t read_data() const;
    void write_data(std::uint8_t value) { write(index_, value); }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index % registers_.size()]; }
    void write(std::uint8_t index, std::uint8_t value) {
        registers_[index % registers_.size()] = value;
    }

    void load_geometry(const CellGeometry& geometry);
    // Changes the cell height and the rows shown (EGA/VGA font loads with recalculation).
    void set_character_height(int height, int rows);
    void set_start_address(std::uint16_t cell) {
        write_pair(crtc_register::start_address_high, cell);
    }
    void set_cursor_location(std::uint16_t cell) {
        write_pair(crtc_register::cursor_location_high, cell);
    }
    void set_cursor_shape(std::uint8_t start, std::uint8_t end) {
        write(crtc_register::cursor_start, start);
        write(crtc_register::cursor_end, end);
    }

    int columns() const;
    int rows() const;
    int character_height() const;
    bool double_scan() const;
    int displayed_lines() const; // EGA/VGA
    std::uint16_t start_address() const { return pair(crtc_register::start_address_high); }
    std::uint16_t cursor_location() const { return pair(crtc_register::cursor_location_high); }
    // Within the cell: the cursor is shown when it is not switched off and its start line lies
    // inside the cell and above or at its end line.
    bool cursor_shown() const;

  private:
    std::uint16_t pair(std::uint8_t high) const {
        return std::uint16_t(reg(high) << 8 | reg(std::uint8_t(high + 1)));
    }
    void write_pair(std::uint8_t high, std::uint16_t value);
    void set_displayed_lines(int lines);
    bool is_6845() const { return family_ == CrtcFamily::motorola_6845; }

    CrtcFamily family_;
    bool reads_every_register_;
    std::array<std::uint8_t, crtc_register::count> registers_{};
    std::uint8_t index_ = 0;
};

} // namespace pc
