#pragma once
// The bitmaps of the adapters' ROM fonts, code page 437: 256 glyphs each, one byte a scan line
// (bit 7 the leftmost pixel). Made at build time from Debian's console fonts.
#include "pc/video/character_generator.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace pc {

namespace rom_font_data {
extern const std::array<std::uint8_t, 256 * 8> font_8x8;
extern const std::array<std::uint8_t, 256 * 14> font_8x14;
extern const std::array<std::uint8_t, 256 * 16> font_8x16;
} // namespace rom_font_data

// 256 glyphs of the font's height; empty for RomFont::none.
std::span<const std::uint8_t> rom_font_bitmaps(RomFont font);

} // namespace pc
