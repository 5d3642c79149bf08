/*
 * Translates between text geometry and the controller's raw register bytes, in both directions.
 * The setters encode for the family: the MC6845 takes columns and rows as plain counts, the others
 * take the last column and the last displayed line, the latter split between vertical display end
 * and two overflow bits. The getters decode the registers afresh on each call, so a program's own
 * port writes show up in the next columns(), rows() or cursor_shown().
 */
#include "pc/video/crt_controller.hpp"

namespace pc {

namespace {
constexpr int line_count_bits = 8;
constexpr std::uint8_t display_end_bits = crtc_bit::display_end_bit_8 | crtc_bit::display_end_bit_9;
} // namespace

std::uint8_t CrtController::read_data() const {
    // The MC6845 and the EGA give back only the cursor location; their other registers are
    // write-only and read as zero.
    const bool readable = reads_every_register_ || index_ == crtc_register::cursor_location_high ||
                          index_ == crtc_register::cursor_location_low;
    return readable ? reg(index_) : 0;
}

// The MC6845 branch leaves displayed_lines and double_scan unused, as its raster height follows
// from rows times cell height.
void CrtController::load_geometry(const CellGeometry& geometry) {
    const auto last_line = std::uint8_t(geometry.character_height - 1);
    if (is_6845()) {
        write(crtc_register::horizontal_displayed, std::uint8_t(geometry.columns));
        write(crtc_register::vertical_displayed, std::uint8_t(geometry.rows));
        write(crtc_register::maximum_scan_line, last_line);
    } else {
        write(crtc_register::horizontal_displayed, std::uint8_t(geometry.columns - 1));
        set_displayed_lines(geometry.displayed_lines);
        write(crtc_register::maximum_scan_line,
              std::uint8_t(last_line | (geometry.double_scan ? crtc_bit::double_scan : 0)));
    }
    set_start_address(0);
    set_cursor_location(0);
}

void CrtController::set_character_height(int height, int rows) {
    // The bits outside the line mask, double scan among them, must survive a font change; height
    // has to be at least 1, since height - 1 is stored.
    const std::uint8_t kept = reg(crtc_register::maximum_scan_line) & ~crtc_bit::line_mask;
    write(crtc_register::maximum_scan_line, std::uint8_t(kept | (height - 1)));
    if (is_6845()) {
        write(crtc_register::vertical_displayed, std::uint8_t(rows));
    } else {
        set_displayed_lines(rows * height * (double_scan() ? 2 : 1));
    }
}

int CrtController::columns() const {
    const int displayed = reg(crtc_register::horizontal_displayed);
    return is_6845() ? displayed : displayed + 1;
}

int CrtController::character_height() const {
    return (reg(crtc_register::maximum_scan_line) & crtc_bit::line_mask) + 1;
}

bool CrtController::double_scan() const {
    return !is_6845() && (reg(crtc_register::maximum_scan_line) & crtc_bit::double_scan) != 0;
}

int CrtController::displayed_lines() const {
    if (is_6845()) {
        // This cannot recurse endlessly: rows() reads its register directly for this family and
        // calls displayed_lines() only for the others.
        return rows() * character_height();
    }
    const std::uint8_t overflow = reg(crtc_register::overflow);
    int last = reg(crtc_register::vertical_display_end);
    if ((overflow & crtc_bit::display_end_bit_8) != 0) {
        last |= 1 << line_count_bits;
    }
    if ((overflow & crtc_bit::display_end_bit_9) != 0) {
        last |= 1 << (line_count_bits + 1);
    }
    return last + 1;
}

int CrtController::rows() const {
    if (is_6845()) {
        return reg(crtc_register::vertical_displayed);
    }
    // A partly shown last row is not counted: 350 lines of 16-line cells give 21 rows.
    return displayed_lines() / (character_height() * (double_scan() ? 2 : 1));
}

bool CrtController::cursor_shown() const {
    const std::uint8_t start_register = reg(crtc_register::cursor_start);
    const int start = start_register & crtc_bit::line_mask;
    const int end = reg(crtc_register::cursor_end) & crtc_bit::line_mask;
    return (start_register & crtc_bit::cursor_off) == 0 && start <= end &&
           start < character_height();
}

void CrtController::write_pair(std::uint8_t high, std::uint16_t value) {
    write(high, std::uint8_t(value >> 8));
    write(std::uint8_t(high + 1), std::uint8_t(value));
}

// Stores the last line's number, not the count: 400 lines give 399, or 18Fh, so 8Fh goes to
// vertical display end, display_end_bit_8 is set and display_end_bit_9 is cleared.
void CrtController::set_displayed_lines(int lines) {
    const int last = lines - 1;
    std::uint8_t overflow = reg(crtc_register::overflow) & ~display_end_bits;
    if ((last >> line_count_bits & 1) != 0) {
        overflow |= crtc_bit::display_end_bit_8;
    }
    if ((last >> (line_count_bits + 1) & 1) != 0) {
        overflow |= crtc_bit::display_end_bit_9;
    }
    write(crtc_register::vertical_display_end, std::uint8_t(last));
    write(crtc_register::overflow, overflow);
}

} // namespace pc
