/*
 * Turns cell positions into video addresses and moves cells or whole rows through the processor's
 * memory calls. The retrace setting is read from the shared state at each call, so switching it
 * affects the next access. With it on, single cells wait for the adapter's status bit, while rows
 * rely on the caller wrapping them in block_move.
 */
#include "menulib/terminal/video_memory.hpp"

#include "menulib/terminal/machine_services.hpp"

#include <vector>

namespace menulib {

namespace {
constexpr std::uint16_t bytes_per_cell = 2;
}

guest::FarPtr VideoMemory::address_of(std::uint16_t row, std::uint16_t column) const {
    // With 160 bytes per row and page offset 0, row 2, column 5 gives 2 * 160 + 5 * 2 = 330. The
    // sum is formed in 32 bits and then cut to a 16-bit offset.
    const std::uint32_t offset = std::uint32_t(row) * state_.geometry.row_bytes +
                                 std::uint32_t(column) * bytes_per_cell + state_.page_offset;
    return {state_.video_segment, std::uint16_t(offset)};
}

// Gives up silently after status_poll_limit reads, so an adapter whose bit never changes cannot
// hang the program, and the access then goes ahead anyway.
void VideoMemory::wait_for_status(std::uint8_t bit, bool set) {
    for (std::uint32_t poll = 0; poll < status_poll_limit; ++poll) {
        if (((cpu_.in8(port::cga_input_status) & bit) != 0) == set) {
            return;
        }
    }
}

void VideoMemory::wait_until_display_enabled() {
    wait_for_status(input_status::horizontal_retrace, false);
}

void VideoMemory::wait_for_horizontal_retrace() {
    wait_for_status(input_status::horizontal_retrace, true);
}

void VideoMemory::write_cell(guest::FarPtr at, Cell cell) {
    if (!state_.retrace) {
        cpu_.poke16(at.segment, at.offset, cell.word());
        return;
    }
    // Waiting for the bit to clear first means the next wait catches the start of a retrace, not
    // the tail of one already running. Interrupts stay off from there until the access, so that no
    // handler uses up the short interval.
    wait_until_display_enabled();
    cpu_.cli();
    wait_for_horizontal_retrace();
    cpu_.poke16(at.segment, at.offset, cell.word());
    cpu_.sti();
}

std::uint16_t VideoMemory::read_cell(guest::FarPtr at) {
    if (!state_.retrace) {
        return cpu_.peek16(at.segment, at.offset);
    }
    wait_until_display_enabled();
    cpu_.cli();
    wait_for_horizontal_retrace();
    const std::uint16_t word = cpu_.peek16(at.segment, at.offset);
    cpu_.sti();
    return word;
}

void VideoMemory::read_row(guest::FarPtr from, std::span<std::uint8_t> into) {
    cpu_.read_block(from, into);
}

void VideoMemory::write_row(guest::FarPtr to, std::span<const std::uint8_t> from) {
    cpu_.write_block(to, from);
}

void VideoMemory::fill_row(guest::FarPtr to, std::uint16_t cells, Cell cell) {
    std::vector<std::uint8_t> row(std::size_t(cells) * bytes_per_cell);
    for (std::size_t i = 0; i < row.size(); i += bytes_per_cell) {
        // Character first, then attribute: the same byte order as Cell::word() stored low byte
        // first.
        row[i] = cell.character;
        row[i + 1] = cell.attribute;
    }
    cpu_.write_block(to, row);
}

void VideoMemory::blank_display() {
    if (state_.retrace) {
        cpu_.out8(port::cga_mode_control, cga_mode::text80_display_off);
    }
}

void VideoMemory::show_display() {
    if (state_.retrace) {
        cpu_.out8(port::cga_mode_control, cga_mode::text80_display_on_blink);
    }
}

} // namespace menulib
