/*
 * Maps a font to a view of its constant bitmap array, copying nothing; none gives an empty span.
 */
#include "pc/video/rom_fonts.hpp"

namespace pc {

std::span<const std::uint8_t> rom_font_bitmaps(RomFont font) {
    switch (font) {
    case RomFont::font_8x8: return rom_font_data::font_8x8;
    case RomFont::font_8x14: return rom_font_data::font_8x14;
    case RomFont::font_8x16: return rom_font_data::font_8x16;
    case RomFont::none: return {};
    }
    return {};
}

} // namespace pc
