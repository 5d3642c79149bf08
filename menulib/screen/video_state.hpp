#pragma once
// The library's picture of the display, rebuilt at start-up and after every mode change.
#include <cstdint>

namespace menulib {

// Adapter codes are compared as unsigned numbers, so "not recognised" counts as above VGA.
namespace adapter_code {
inline constexpr std::uint16_t mda = 0;
inline constexpr std::uint16_t cga = 1;
inline constexpr std::uint16_t ega = 2;
inline constexpr std::uint16_t vga = 3;
inline constexpr std::uint16_t mcga = 4;
inline constexpr std::uint16_t pga = 5;
inline constexpr std::uint16_t unknown = 0xFFFF;
} // namespace adapter_code

namespace colour_flag {
inline constexpr std::uint16_t monochrome = 0;
inline constexpr std::uint16_t colour = 1;
inline constexpr std::uint16_t unknown = 0xFFFF;
} // namespace colour_flag

struct VideoState {
    std::uint16_t adapter = adapter_code::unknown;
    std::uint16_t colour = colour_flag::unknown;
    std::uint16_t active_page = 0;
    std::uint16_t character_height = 0;
    std::uint16_t video_segment = 0;
    std::uint16_t page_offset = 0;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t last_row = 0;
    std::uint16_t last_column = 0;
    std::uint16_t row_bytes = 0;
    std::uint16_t screen_bytes = 0;
    std::uint16_t mouse_cell_width = 0; // pixels per text column in mouse coordinates
    std::uint16_t enhanced_keyboard = 0;
};

} // namespace menulib
