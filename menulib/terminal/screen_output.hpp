#pragma once
// The screen side of the terminal driver: text written straight into video memory of the active
// page, with the cursor, scrolling, boxes, clearing, window save and restore, and the colour
// pairs mapped to the current attribute. The BIOS is called only to place the hardware cursor,
// to ring the bell and to set the cursor shape.
#include "guest/processor.hpp"
#include "menulib/terminal/colour_words.hpp"
#include "menulib/terminal/machine_services.hpp"
#include "menulib/terminal/terminal_state.hpp"
#include "menulib/terminal/video_memory.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace menulib {

enum class SnowFreeOutput { no, yes };

class ScreenOutput {
  public:
    using CursorShapeSetter = std::function<void(std::uint16_t shape)>;

    ScreenOutput(guest::Processor& cpu, TerminalState& state, SnowFreeOutput snow_free);

    TerminalState& state() { return state_; }
    const TerminalState& state() const { return state_; }
    VideoMemory& video_memory() { return video_memory_; }

    // The video state brings its own setter (it knows the adapter); until then the shape goes
    // straight to the BIOS.
    void set_cursor_shape_setter(CursorShapeSetter setter) { shape_setter_ = std::move(setter); }
    void set_cursor_shape(std::uint16_t shape) { shape_setter_(shape); }
    // Stores the shape and hands it to the BIOS.
    void store_cursor_shape(std::uint16_t shape);

    void initialise();
    void take_geometry(Geometry geometry);
    void reset_position();

    void write_text(std::string_view bytes);
    void write_raw(std::string_view bytes);
    void set_cursor(std::uint16_t row, std::uint16_t column);
    std::uint16_t get_cursor() const;
    void cursor_on_off(std::uint16_t flag);
    std::uint8_t cursor_visible() const { return state_.cursor_visible; }
    void scroll_region(Region relative, std::int16_t count);
    void draw_box(Region relative, std::string_view frame);

    void select_standard() { select(state_.standard); }
    void select_enhanced() { select(state_.enhanced); }
    void select_unselected() { select(state_.unselected); }
    void set_colours(const ColourSetting& settings);

    void clear_to_end_of_line();
    void clear_to_bottom_right();
    void clear_window();
    void save_window(guest::FarPtr block);
    void restore_window(guest::FarPtr block);

    // Absolute regions, for the library's own region functions.
    bool region_accepted(Region region) const;
    void scroll_up(Region region);
    void scroll_down(Region region);
    void clear_region(Region region);

  private:
    enum class Direction { up, down };
    enum class WindowCopy { to_block, from_block };

    Region window() const;
    std::uint16_t absolute_row() const {
        return std::uint16_t(state_.origin_row + state_.cursor_row);
    }
    std::uint16_t absolute_column() const {
        return std::uint16_t(state_.origin_column + state_.cursor_column);
    }
    void update_video_pointer();
    void place_hardware_cursor();
    void write_at_cursor(std::uint8_t character);
    void write_spaces(std::uint16_t row, std::uint16_t first_column, std::uint16_t last_column);
    void backspace();
    void line_feed();
    void advance_after_character();
    void scroll_window_up();
    // The window's cells row by row to or from a block of memory, as one block move.
    void copy_window(guest::FarPtr block, WindowCopy copy);
    void scroll_one_row(Region region, Direction direction);
    void scroll_rows(Region region, std::int16_t count);
    void select(ColourPair pair);
    Display display() const;

    guest::Processor& cpu_;
    TerminalState& state_;
    SnowFreeOutput snow_free_;
    VideoMemory video_memory_;
    guest::VideoBios video_bios_;
    CursorShapeSetter shape_setter_;
};

} // namespace menulib
