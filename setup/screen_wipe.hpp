#pragma once
// The screen wipe: every cell of the text screen blanked with one attribute, in eight
// interleaved passes, each cell written just after four display lines have passed.
#include "guest/processor.hpp"

#include <cstdint>

namespace setup {

// What the BIOS data area says about the screen.
struct WipeGeometry {
    std::uint16_t controller_port; // 3D4h colour, 3B4h monochrome
    std::uint8_t columns;
    std::uint16_t buffer_bytes;
};

class ScreenWipe {
  public:
    ScreenWipe(guest::Processor& cpu, WipeGeometry geometry);
    void run(std::uint8_t attribute);

    // Rows as the wipe counts them: buffer size / columns / 2, truncating (4096 -> 25).
    static int rows_of(WipeGeometry geometry);

  private:
    void write_cell(std::uint16_t cell, std::uint16_t blank);
    void wait_for_retrace_bit_clear();
    void wait_for_rising_edges(int count);
    bool status_bit_set();

    guest::Processor& cpu_;
    WipeGeometry geometry_;
    std::uint16_t status_port_;
    std::uint16_t segment_;
    // A status port that never changes (no adapter behind it) would hold the wipe for ever;
    // once a wait has run out, the rest of the cells are written without waiting.
    bool status_port_dead_ = false;
};

} // namespace setup
