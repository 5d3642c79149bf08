#pragma once
// The glyph tables of the 17 display fonts. Each is drawn in a text file beside this one (one
// label line with the character code in two hex digits per glyph, then one line of 8 `.` or `#`
// per scan line, top first, `#` a lit pixel) and turned into its table at build time by
// tools/display_font_source.cpp, which fails the build on a drawing with its labels out of
// order, a line that is not 8 pixels or a glyph missing. Every table starts at the space; all
// but the geometric sans end at z.
#include <array>
#include <cstddef>
#include <cstdint>

namespace menulib::fonts {

inline constexpr std::size_t glyph_rows = 14;

// One glyph after another, each glyph_rows bytes, bit 7 its leftmost pixel.
template <std::size_t glyphs> using GlyphTable = std::array<std::uint8_t, glyphs * glyph_rows>;

inline constexpr int first_character = 32;                // the space
inline constexpr std::size_t space_to_z = 'z' - ' ' + 1;  // 91 glyphs
inline constexpr std::size_t space_to_y = space_to_z - 1; // 90: z keeps its shape

extern const GlyphTable<space_to_z> broadway;
extern const GlyphTable<space_to_y> avant_garde;
extern const GlyphTable<space_to_z> bauhaus;
extern const GlyphTable<space_to_z> bodoni;
extern const GlyphTable<space_to_z> script1;
extern const GlyphTable<space_to_z> script2;
extern const GlyphTable<space_to_z> calligraphy;
extern const GlyphTable<space_to_z> garamond;
extern const GlyphTable<space_to_z> legend;
extern const GlyphTable<space_to_z> percy;
extern const GlyphTable<space_to_z> romany;
extern const GlyphTable<space_to_z> computer;
extern const GlyphTable<space_to_z> old_english;
extern const GlyphTable<space_to_z> italic1;
extern const GlyphTable<space_to_z> italic2;
extern const GlyphTable<space_to_z> park_avenue;
extern const GlyphTable<space_to_z> digital;

} // namespace menulib::fonts
