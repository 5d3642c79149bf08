/*
 * Draws text, boxes, colours and scrolled regions by writing cells to video memory, and uses the
 * BIOS for the cursor and the bell. The shared terminal state holds a cursor relative to the
 * window's origin, and video_pointer caches the address of that cursor's cell. Code that moves the
 * cursor or the origin therefore has to refresh the pointer, and the hardware cursor is placed
 * separately, once the output is done. Region methods work in screen coordinates and refuse a
 * region that does not fit; draw_box and scroll_region take window coordinates and add the origin
 * first.
 */
#include "menulib/terminal/screen_output.hpp"

#include <algorithm>
#include <vector>

namespace menulib {

namespace {
constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace_code = 0x08;
constexpr std::uint8_t line_feed_code = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint16_t bytes_per_cell = 2;
constexpr std::uint16_t start_line_hidden = 0x2000; // bit 5 of the cursor's start line

// Past the end of the string each side repeats its last character and there is no fill; an
// empty string frames and fills with spaces.
Frame frame_of(std::string_view text) {
    // With no zero byte find gives npos, which the minimum turns into the full length; a leading
    // zero byte leads to the empty case below.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    Frame frame;
    if (text.empty()) {
        frame.fill(space);
        return frame;
    }
    for (std::size_t part = 0; part < frame_parts; ++part) {
        if (part < text.size()) {
            frame[part] = std::uint8_t(text[part]);
        } else {
            // A zero fill tells draw_box to leave the inside as it is.
            frame[part] = part == fill ? 0 : std::uint8_t(text.back());
        }
    }
    return frame;
}

std::uint16_t height_of(Region region) {
    // Both edges belong to the region: top 2 and bottom 5 make 4 rows.
    return std::uint16_t(region.bottom - region.top + 1);
}

std::uint16_t width_of(Region region) {
    return std::uint16_t(region.right - region.left + 1);
}
} // namespace

// The shape setter captures this object's address, so the object must stay where it was built for
// as long as the setter is used.
ScreenOutput::ScreenOutput(guest::Processor& cpu, TerminalState& state, SnowFreeOutput snow_free)
    : cpu_(cpu), state_(state), snow_free_(snow_free), video_memory_(cpu, state), video_bios_(cpu),
      shape_setter_([this](std::uint16_t shape) { store_cursor_shape(shape); }) {}

// Keeps the recorded shape and the one the BIOS shows in step.
void ScreenOutput::store_cursor_shape(std::uint16_t shape) {
    state_.cursor_shape = shape;
    video_bios_.set_cursor_shape(shape);
}

void ScreenOutput::initialise() {
    guest::Registers registers;
    cpu_.interrupt(interrupt_number::equipment_list, registers);
    const bool monochrome =
        (registers.ax & equipment::initial_video_mode_mask) == equipment::initial_video_monochrome;
    if (monochrome) {
        state_.video_segment = guest::memory_map::monochrome_video_segment;
        state_.cursor_shape = monochrome_cursor_shape;
    } else {
        state_.video_segment = guest::memory_map::colour_video_segment;
        state_.colour_flag = 1;
        state_.cursor_shape = colour_cursor_shape;
    }
    state_.default_video_segment = state_.video_segment;
    // Waiting for retrace matters only on a colour display, and there only when snow-free output
    // was asked for.
    state_.retrace = snow_free_ == SnowFreeOutput::yes && state_.colour_flag != 0;
    // Output carries on from where the BIOS cursor already stands on page 0.
    const CursorInfo cursor = video_bios_.read_cursor(0);
    state_.cursor_row = cursor.row;
    state_.cursor_column = cursor.column;
    // Has to follow the choice of segment and the cursor read above, as the address is derived
    // from the state they set.
    update_video_pointer();
    select_standard();
}

void ScreenOutput::take_geometry(Geometry geometry) {
    state_.geometry = geometry;
    // The cached address was worked out under the former geometry, so it is derived afresh.
    update_video_pointer();
}

// The hardware cursor is not moved here; the next call that places it will show the change.
void ScreenOutput::reset_position() {
    state_.origin_row = 0;
    state_.origin_column = 0;
    state_.cursor_row = 0;
    state_.cursor_column = 0;
    update_video_pointer();
}

// last_row and last_column are the highest positions relative to the origin, not counts: origin
// row 5 with last_row 9 covers screen rows 5 to 14.
Region ScreenOutput::window() const {
    return {state_.origin_row, state_.origin_column,
            std::uint16_t(state_.origin_row + state_.last_row),
            std::uint16_t(state_.origin_column + state_.last_column)};
}

Display ScreenOutput::display() const {
    return state_.colour_flag != 0 ? Display::colour : Display::monochrome;
}

void ScreenOutput::update_video_pointer() {
    state_.video_pointer = video_memory_.address_of(absolute_row(), absolute_column());
}

void ScreenOutput::place_hardware_cursor() {
    video_bios_.set_cursor_position(state_.active_page, std::uint8_t(absolute_row()),
                                    std::uint8_t(absolute_column()));
}

void ScreenOutput::write_at_cursor(std::uint8_t character) {
    video_memory_.write_cell(state_.video_pointer, {character, state_.attribute});
    // The pointer moves on but cursor_column does not: callers advance the cursor themselves, and
    // refresh the pointer where the next cell is not the adjoining one.
    state_.video_pointer = state_.video_pointer.plus(bytes_per_cell);
}

// Control codes act on the cursor and other bytes become cells. A carriage return goes back to
// column 0 of the same row and a line feed keeps its column, so a new line needs both.
void ScreenOutput::write_text(std::string_view bytes) {
    for (const char byte : bytes) {
        switch (std::uint8_t(byte)) {
        case bell: video_bios_.ring_bell(); break;
        case backspace_code: backspace(); break;
        case carriage_return:
            state_.cursor_column = 0;
            update_video_pointer();
            break;
        case line_feed_code: line_feed(); break;
        default:
            write_at_cursor(std::uint8_t(byte));
            advance_after_character();
            break;
        }
    }
    // Placed once after the whole string, which spares a BIOS call for every character.
    place_hardware_cursor();
}

void ScreenOutput::backspace() {
    // The window's first cell is the limit; there is nothing before it to erase.
    if (state_.cursor_row == 0 && state_.cursor_column == 0) {
        return;
    }
    if (state_.cursor_column == 0) {
        // Going back from column 0 wraps to the end of the row above: with last_column 79, row 3
        // column 0 becomes row 2 column 79, and that cell is blanked.
        state_.cursor_column = state_.last_column;
        --state_.cursor_row;
    } else {
        --state_.cursor_column;
    }
    update_video_pointer();
    video_memory_.write_cell(state_.video_pointer, {space, state_.attribute});
}

void ScreenOutput::line_feed() {
    if (state_.cursor_row >= state_.last_row) {
        // On the last row the contents move up and the cursor row stays, so output goes on in the
        // freshly filled row.
        scroll_window_up();
    } else {
        ++state_.cursor_row;
    }
    update_video_pointer();
}

void ScreenOutput::advance_after_character() {
    if (state_.cursor_column < state_.last_column) {
        // Within a row write_at_cursor has already moved the pointer to the next cell, so no
        // refresh is needed; the wrap below gets its refresh from line_feed.
        ++state_.cursor_column;
        return;
    }
    state_.cursor_column = 0;
    line_feed();
}

void ScreenOutput::scroll_window_up() {
    scroll_one_row(window(), Direction::up);
}

void ScreenOutput::write_raw(std::string_view bytes) {
    // Bell, backspace, carriage return and line feed have no effect of their own here: they are
    // stored in cells like other bytes.
    for (const char byte : bytes) {
        write_at_cursor(std::uint8_t(byte));
        if (state_.cursor_column < state_.last_column) {
            ++state_.cursor_column;
        } else if (state_.cursor_row >= state_.last_row) {
            // The last cell of the window takes the rest: raw text never scrolls.
            break;
        } else {
            state_.cursor_column = 0;
            ++state_.cursor_row;
        }
    }
    // After the last cell of the window the pointer stands one cell past the cursor; this brings
    // it back.
    update_video_pointer();
    place_hardware_cursor();
}

void ScreenOutput::set_cursor(std::uint16_t row, std::uint16_t column) {
    // A position outside the window is ignored as a whole: neither coordinate changes.
    if (row > state_.last_row || column > state_.last_column) {
        return;
    }
    state_.cursor_row = row;
    state_.cursor_column = column;
    update_video_pointer();
    place_hardware_cursor();
}

std::uint16_t ScreenOutput::get_cursor() const {
    // Row in the high byte, column in the low byte, as the BIOS gives a cursor position.
    constexpr unsigned row_shift = 8;
    constexpr std::uint16_t column_mask = 0x00FF;
    // Row 2, column 10 gives 020Ah.
    return std::uint16_t((state_.cursor_row << row_shift) | (state_.cursor_column & column_mask));
}

void ScreenOutput::cursor_on_off(std::uint16_t flag) {
    // Starting from the shape the BIOS reports and changing just the hidden bit keeps the start
    // and end lines: 0607h is hidden as 2607h and shown again as 0607h.
    std::uint16_t shape = video_bios_.read_cursor(state_.active_page).shape;
    if (flag != 0) {
        state_.cursor_visible = 1;
        shape = std::uint16_t(shape & ~start_line_hidden);
    } else {
        state_.cursor_visible = 0;
        shape = std::uint16_t(shape | start_line_hidden);
    }
    set_cursor_shape(shape);
}

// Checks inclusive edges in screen coordinates: with 25 rows a bottom of 24 passes and 25 does
// not. Callers drop a refused region entirely instead of clipping it to the screen.
bool ScreenOutput::region_accepted(Region region) const {
    const Geometry& screen = state_.geometry;
    return region.bottom >= region.top && region.right >= region.left && region.top < screen.rows &&
           region.bottom < screen.rows && region.left < screen.columns &&
           region.right < screen.columns;
}

void ScreenOutput::clear_region(Region region) {
    if (!region_accepted(region)) {
        return;
    }
    const Cell fill{state_.fill_character, state_.attribute};
    video_memory_.block_move([&] {
        for (std::uint16_t row = region.top; row <= region.bottom; ++row) {
            video_memory_.fill_row(video_memory_.address_of(row, region.left), width_of(region),
                                   fill);
        }
    });
}

void ScreenOutput::scroll_one_row(Region region, Direction direction) {
    // With a single row there is nothing to move, so scrolling amounts to filling it; clear_region
    // makes its own check of the region.
    if (region.top == region.bottom) {
        clear_region(region);
        return;
    }
    if (!region_accepted(region)) {
        return;
    }
    const std::uint16_t width = width_of(region);
    // One buffer serves for every row moved; a width of 80 needs 160 bytes, a character and an
    // attribute for each cell.
    std::vector<std::uint8_t> row_cells(std::size_t(width) * bytes_per_cell);
    const auto move_row = [&](std::uint16_t from, std::uint16_t to) {
        video_memory_.read_row(video_memory_.address_of(from, region.left), row_cells);
        video_memory_.write_row(video_memory_.address_of(to, region.left), row_cells);
    };
    const Cell fill{state_.fill_character, state_.attribute};
    video_memory_.block_move([&] {
        if (direction == Direction::up) {
            // Works from the top down so that a row is read before it is overwritten. For rows 3
            // to 6 the moves are 4 to 3, 5 to 4 and 6 to 5, and then row 6 is filled.
            for (std::uint16_t row = region.top; row < region.bottom; ++row) {
                move_row(std::uint16_t(row + 1), row);
            }
            video_memory_.fill_row(video_memory_.address_of(region.bottom, region.left), width,
                                   fill);
        } else {
            // The opposite order for the same reason: 5 to 6, 4 to 5, 3 to 4, then row 3 is
            // filled. From the top down, row 3 would be copied over all the others.
            for (std::uint16_t row = region.bottom; row > region.top; --row) {
                move_row(std::uint16_t(row - 1), row);
            }
            video_memory_.fill_row(video_memory_.address_of(region.top, region.left), width, fill);
        }
    });
}

void ScreenOutput::scroll_up(Region region) {
    scroll_one_row(region, Direction::up);
}

void ScreenOutput::scroll_down(Region region) {
    scroll_one_row(region, Direction::down);
}

// A positive count scrolls up, a negative one down, and 0 clears the region. The count is negated
// as an int, so that even -32768 has a positive counterpart.
void ScreenOutput::scroll_rows(Region region, std::int16_t count) {
    if (count == 0) {
        clear_region(region);
        return;
    }
    const Direction direction = count > 0 ? Direction::up : Direction::down;
    // Past the region's height every further scroll only fills it again.
    const int times = std::min(count > 0 ? int(count) : -int(count), int(height_of(region)));
    // In a region of 10 rows a count of -3 scrolls down three times, and a count of 50 stops after
    // ten, when nothing of the old contents is left.
    for (int time = 0; time < times; ++time) {
        scroll_one_row(region, direction);
    }
}

void ScreenOutput::scroll_region(Region relative, std::int16_t count) {
    // Turns window coordinates into screen ones: with the origin at row 5, a top of 2 becomes 7.
    const Region region{std::uint16_t(relative.top + state_.origin_row),
                        std::uint16_t(relative.left + state_.origin_column),
                        std::uint16_t(relative.bottom + state_.origin_row),
                        std::uint16_t(relative.right + state_.origin_column)};
    scroll_rows(region, count);
}

// The edges are checked against the window before the origin is added, and a box that does not fit
// is not drawn at all. A box one row high or one column wide becomes a plain line without corners.
void ScreenOutput::draw_box(Region relative, std::string_view text) {
    if (relative.bottom > state_.last_row || relative.right > state_.last_column ||
        relative.top > relative.bottom || relative.left > relative.right) {
        return;
    }
    const Frame frame = frame_of(text);
    const std::uint16_t top = std::uint16_t(relative.top + state_.origin_row);
    const std::uint16_t left = std::uint16_t(relative.left + state_.origin_column);
    const std::uint16_t bottom = std::uint16_t(relative.bottom + state_.origin_row);
    const std::uint16_t right = std::uint16_t(relative.right + state_.origin_column);
    // The loops count in 32 bits so that a box reaching row or column 65535 still ends.
    const auto put = [&](std::uint32_t row, std::uint32_t column, std::uint8_t character) {
        video_memory_.write_cell(
            video_memory_.address_of(std::uint16_t(row), std::uint16_t(column)),
            {character, state_.attribute});
    };
    if (top == bottom) {
        for (std::uint32_t column = left; column <= right; ++column) {
            put(top, column, frame[top_side]);
        }
    } else if (left == right) {
        for (std::uint32_t row = top; row <= bottom; ++row) {
            put(row, left, frame[right_side]);
        }
    } else {
        // Goes clockwise round the frame from the top left corner. The side loops leave out both
        // ends, so each corner is written once with its own character.
        put(top, left, frame[top_left]);
        for (std::uint32_t column = left + 1u; column < right; ++column) {
            put(top, column, frame[top_side]);
        }
        put(top, right, frame[top_right]);
        for (std::uint32_t row = top + 1u; row < bottom; ++row) {
            put(row, right, frame[right_side]);
        }
        put(bottom, right, frame[bottom_right]);
        for (std::uint32_t column = left + 1u; column < right; ++column) {
            put(bottom, column, frame[bottom_side]);
        }
        put(bottom, left, frame[bottom_left]);
        // bottom is greater than top in this branch, so subtracting 1 cannot wrap below zero.
        for (std::uint32_t row = bottom - 1u; row > top; --row) {
            put(row, left, frame[left_side]);
        }
    }
    // There is an inside only from three rows and three columns up: top 2 and bottom 4 leave row 3
    // to fill.
    if (frame[fill] != 0 && bottom - top >= 2 && right - left >= 2) {
        for (std::uint32_t row = top + 1u; row < bottom; ++row) {
            for (std::uint32_t column = left + 1u; column < right; ++column) {
                put(row, column, frame[fill]);
            }
        }
    }
    // Leaves the cursor in the first cell inside the frame, in window coordinates. If that cell
    // would lie outside the window, as with a line drawn on its last row, set_cursor ignores it
    // and the cursor stays put.
    set_cursor(std::uint16_t(relative.top + 1), std::uint16_t(relative.left + 1));
}

void ScreenOutput::select(ColourPair pair) {
    state_.attribute = attribute_of(pair, display());
    // The border colour goes to a colour adapter's port, so it is not written for a monochrome
    // display.
    if (state_.colour_flag != 0) {
        cpu_.out8(port::cga_colour_select, border_colour_of(state_.border));
    }
}

void ScreenOutput::set_colours(const ColourSetting& settings) {
    // A pair with both halves 0 counts as not given, so black on black cannot be asked for.
    const auto given = [](ColourPair pair) { return pair.foreground != 0 || pair.background != 0; };
    // Settings that are zero throughout bring back the initial colours; otherwise a zero entry
    // means "keep what is there". A call with just border 3 changes the border and leaves the
    // three pairs and the background alone.
    if (!given(settings.standard) && !given(settings.enhanced) && !given(settings.unselected) &&
        settings.border == 0 && settings.background == 0) {
        state_.standard = initial_colours::standard;
        state_.enhanced = initial_colours::enhanced;
        state_.unselected = initial_colours::unselected;
        state_.border = initial_colours::border;
        state_.background = initial_colours::background;
    } else {
        const auto replace = [&](ColourPair& pair, ColourPair with) {
            if (given(with)) {
                pair = with;
            }
        };
        replace(state_.standard, settings.standard);
        replace(state_.enhanced, settings.enhanced);
        replace(state_.unselected, settings.unselected);
        if (settings.border != 0) {
            state_.border = settings.border;
        }
        if (settings.background != 0) {
            state_.background = settings.background;
        }
    }
    // Makes the new colours take effect for the output that follows.
    select_standard();
}

void ScreenOutput::write_spaces(std::uint16_t row, std::uint16_t first_column,
                                std::uint16_t last_column) {
    // The 32-bit counter lets the loop end even when last_column is 65535. Cells get a space here,
    // not the fill character that clear_region uses.
    for (std::uint32_t column = first_column; column <= last_column; ++column) {
        video_memory_.write_cell(video_memory_.address_of(row, std::uint16_t(column)),
                                 {space, state_.attribute});
    }
}

// The cell under the cursor is cleared too, and the cursor does not move.
void ScreenOutput::clear_to_end_of_line() {
    write_spaces(absolute_row(), absolute_column(),
                 std::uint16_t(state_.origin_column + state_.last_column));
}

void ScreenOutput::clear_to_bottom_right() {
    const std::uint32_t last_row = std::uint32_t(state_.origin_row) + state_.last_row;
    // Each row is cleared from the cursor's column, not from the window's left edge: with the
    // cursor at row 3, column 10 of a window ending at row 24, column 79, columns 10 to 79 of rows
    // 3 to 24 are blanked.
    for (std::uint32_t row = absolute_row(); row <= last_row; ++row) {
        write_spaces(std::uint16_t(row), absolute_column(),
                     std::uint16_t(state_.origin_column + state_.last_column));
    }
}

void ScreenOutput::clear_window() {
    clear_region(window());
    // The cursor goes to the window's first cell even if clear_region has refused the window.
    state_.cursor_row = 0;
    state_.cursor_column = 0;
    update_video_pointer();
    place_hardware_cursor();
}

void ScreenOutput::save_window(guest::FarPtr block) {
    copy_window(block, WindowCopy::to_block);
}

void ScreenOutput::restore_window(guest::FarPtr block) {
    copy_window(block, WindowCopy::from_block);
}

// The block needs two bytes for each cell, so a window of 25 rows by 80 columns takes 4000. It
// stores no dimensions: a restore has to be made with a window of the same size as the save, or
// the rows will not line up.
void ScreenOutput::copy_window(guest::FarPtr block, WindowCopy copy) {
    const Region region = window();
    if (!region_accepted(region)) {
        return;
    }
    std::vector<std::uint8_t> row_cells(std::size_t(width_of(region)) * bytes_per_cell);
    const auto row_size = std::uint16_t(row_cells.size());
    video_memory_.block_move([&] {
        for (std::uint16_t row = region.top; row <= region.bottom; ++row) {
            const auto cells = video_memory_.address_of(row, region.left);
            if (copy == WindowCopy::to_block) {
                video_memory_.read_row(cells, row_cells);
                cpu_.write_block(block, row_cells);
            } else {
                cpu_.read_block(block, row_cells);
                video_memory_.write_row(cells, row_cells);
            }
            // Rows lie end to end in the block. The lambda captures block by reference, so the
            // advance carries over to the next row.
            block = block.plus(row_size);
        }
    });
}

} // namespace menulib
