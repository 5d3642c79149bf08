#pragma once
// The terminal driver's record of the screen: geometry, window, cursor, video base, colours and
// the retrace setting. One block, shared by the driver's entry points and the library's screen
// functions.
#include "guest/far_pointer.hpp"
#include "guest/memory_map.hpp"
#include "runtime/colour.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace menulib {

using runtime::ColourPair;
using runtime::ColourSetting;

namespace initial_colours {
inline constexpr ColourPair standard{0x80, 0x40};
inline constexpr ColourPair enhanced{0x100, 0x40};
inline constexpr ColourPair unselected{0x100, 0x40};
inline constexpr std::uint16_t border = 0x40;
inline constexpr std::uint16_t background = 0x40;
} // namespace initial_colours

inline constexpr std::uint16_t colour_cursor_shape = 0x0607;
inline constexpr std::uint16_t monochrome_cursor_shape = 0x1213;
inline constexpr std::uint8_t space = 0x20;

// A box frame string: the eight sides and corners clockwise from the top-left, then the fill.
enum FramePart : std::size_t {
    top_left,
    top_side,
    top_right,
    right_side,
    bottom_right,
    bottom_side,
    bottom_left,
    left_side,
    fill,
    frame_parts
};

using Frame = std::array<std::uint8_t, frame_parts>;

// What the video state hands to the driver after every mode change.
struct Geometry {
    std::uint16_t row_bytes = 0;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
};

// An absolute rectangle of cells, inclusive.
struct Region {
    std::uint16_t top = 0;
    std::uint16_t left = 0;
    std::uint16_t bottom = 0;
    std::uint16_t right = 0;
};

struct TerminalState {
    Geometry geometry;
    std::uint16_t origin_row = 0;
    std::uint16_t origin_column = 0;
    std::uint16_t last_row = 24;
    std::uint16_t last_column = 79;
    std::uint16_t cursor_row = 0;
    std::uint16_t cursor_column = 0;
    guest::FarPtr video_pointer{guest::memory_map::colour_video_segment, 0};
    std::uint16_t video_segment = guest::memory_map::colour_video_segment;
    std::uint16_t default_video_segment = guest::memory_map::colour_video_segment;
    std::uint16_t page_offset = 0;
    std::uint8_t active_page = 0; // of the video state, for placing the hardware cursor
    std::uint8_t attribute = 0x07;
    std::uint8_t fill_character = 0;
    std::uint16_t colour_flag = 0;
    bool retrace = false;
    std::uint16_t cursor_shape = colour_cursor_shape;
    std::uint8_t cursor_visible = 1;
    std::uint16_t screen_bytes = 4000;
    ColourPair standard = initial_colours::standard;
    ColourPair enhanced = initial_colours::enhanced;
    ColourPair unselected = initial_colours::unselected;
    std::uint16_t border = initial_colours::border;
    std::uint16_t background = initial_colours::background;
};

} // namespace menulib
