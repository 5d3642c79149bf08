/*
 * Blanks the text screen by writing cells straight into video memory, paced by the adapter's
 * status port. The constructor derives port and segment from the geometry, run picks the cells,
 * and write_cell times each one. Both waits share one flag that ends all waiting once the port
 * proves dead.
 */
#include "setup/screen_wipe.hpp"

#include "guest/memory_map.hpp"
#include "setup/platform.hpp"

#include <array>

namespace setup {

namespace {
// Each start from 0 to 7 must appear once, or every eighth cell would stay unblanked. On 80
// columns by 25 rows a pass writes 250 cells, and the pass from 7 ends at 7 + 8 * 249 = 1999, the
// last cell.
constexpr std::array<std::uint16_t, 8> start_cells{0, 7, 1, 6, 2, 5, 3, 4};
constexpr std::uint16_t cells_apart = 8;
constexpr int cells_per_row_per_pass = 10;
constexpr int lines_per_cell = 4;
constexpr std::uint16_t blank_character = 0x20;
constexpr std::uint16_t bytes_per_cell = 2;
// A display line lasts some 64 microseconds: a few hundred status reads even on a fast machine.
constexpr int status_reads_before_giving_up = 65536;
} // namespace

ScreenWipe::ScreenWipe(guest::Processor& cpu, WipeGeometry geometry)
    : cpu_(cpu), geometry_(geometry),
      status_port_(std::uint16_t(geometry.controller_port + port::input_status_from_crtc)),
      segment_(std::uint8_t(geometry.controller_port) == crt_value::colour_controller_low_byte
                   ? guest::memory_map::colour_video_segment
                   : guest::memory_map::monochrome_video_segment) {}

// Zero columns would divide by zero; with 0 rows the wipe writes nothing.
int ScreenWipe::rows_of(WipeGeometry geometry) {
    if (geometry.columns == 0) {
        return 0;
    }
    return geometry.buffer_bytes / geometry.columns / 2;
}

void ScreenWipe::run(std::uint8_t attribute) {
    const auto blank = std::uint16_t(blank_character | (attribute << 8));
    const int cells_per_pass = cells_per_row_per_pass * rows_of(geometry_);
    for (const std::uint16_t start : start_cells) {
        for (int i = 0; i < cells_per_pass; ++i) {
            write_cell(std::uint16_t(start + cells_apart * i), blank);
        }
    }
}

// Interrupts are off from the line count to the write, so that no handler can run in between and
// spoil the timing. They are on again between cells, which lets the timer tick.
void ScreenWipe::write_cell(std::uint16_t cell, std::uint16_t blank) {
    cpu_.sti();
    wait_for_retrace_bit_clear();
    cpu_.cli();
    wait_for_rising_edges(lines_per_cell);
    cpu_.poke16(segment_, std::uint16_t(cell * bytes_per_cell), blank);
    cpu_.sti();
}

bool ScreenWipe::status_bit_set() {
    return (cpu_.in8(status_port_) & input_status::horizontal_retrace) != 0;
}

void ScreenWipe::wait_for_retrace_bit_clear() {
    for (int reads = 0; !status_port_dead_; ++reads) {
        if (!status_bit_set()) {
            return;
        }
        status_port_dead_ = reads >= status_reads_before_giving_up;
    }
}

void ScreenWipe::wait_for_rising_edges(int count) {
    // Starting from the present state keeps a retrace already under way from counting as an edge.
    bool was_set = status_bit_set();
    for (int reads = 0; count > 0 && !status_port_dead_; ++reads) {
        const bool set = status_bit_set();
        if (set && !was_set) {
            --count;
            // The limit applies to the wait for each edge, not to all of them together.
            reads = 0;
        }
        was_set = set;
        status_port_dead_ = reads >= status_reads_before_giving_up;
    }
}

} // namespace setup
