#pragma once
// The glyph tables of the 17 display fonts, each drawn in its own file beside this one. Every
// table starts at the space; all but the geometric sans end at z.
#include "menulib/screen/fonts/glyph_drawing.hpp"

namespace menulib::fonts {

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
