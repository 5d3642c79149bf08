#pragma once
// Code page 437 as the PC's character generator draws it: every one of the 256 codes is a glyph,
// including 01h-1Fh and 7Fh, which text codecs turn into control characters. The trace and the
// terminal share this table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frontend {

// The Unicode character that looks like the PC's glyph. Code 0 shows as a blank.
char32_t glyph_of(std::uint8_t code);

// Appends the glyph of `code` to `utf8`.
void append_glyph(std::string& utf8, std::uint8_t code);

// The code whose glyph is `character` (the blank gives 20h, never 0 or FFh).
std::optional<std::uint8_t> code_of(char32_t character);

// Text that DOS holds (a path, a command tail) as UTF-8: ASCII as it is, the codes from 80h as
// their glyphs.
std::string utf8_from_dos(std::string_view bytes);

// A character of a UTF-8 text that code page 437 has no glyph for.
struct NoDosGlyph {
    char32_t character;
    int line;
    int column;
};
// UTF-8 text (a script written in an editor of today) in code page 437: ASCII as it is, anything
// else by its glyph. Throws NoDosGlyph, or NotUtf8 (frontend/utf8.hpp).
std::string dos_from_utf8(std::string_view utf8);

} // namespace frontend
