/*
 * Translates between DOS bytes and Unicode through one table of 256 glyphs, indexed by code in one
 * direction and searched in the other. The text conversions pass everything below 80h through
 * unchanged, so line ends survive, while glyph_of and append_glyph draw those codes as pictures.
 * The two text conversions are therefore not exact inverses: a smiley in UTF-8 becomes 01h, but
 * 01h comes back as a control character.
 */
#include "frontend/code_page_437.hpp"

#include "frontend/utf8.hpp"

#include <array>

namespace frontend {

namespace {

// IBM's code page 437 (IBM PC Technical Reference, character set), one row per 16 codes.
constexpr std::array<char32_t, 256> glyphs = {
    U' ',      U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○',  U'◙', U'♂', U'♀', U'♪', U'♫',
    U'☼',      U'►', U'◄',  U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',
    U'▲',      U'▼', U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',',
    U'-',      U'.', U'/',  U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7', U'8', U'9', U':', U';',
    U'<',      U'=', U'>',  U'?', U'@', U'A', U'B', U'C', U'D', U'E',  U'F', U'G', U'H', U'I', U'J',
    U'K',      U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U', U'V', U'W', U'X', U'Y',
    U'Z',      U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c',  U'd', U'e', U'f', U'g', U'h',
    U'i',      U'j', U'k',  U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't', U'u', U'v', U'w',
    U'x',      U'y', U'z',  U'{', U'|', U'}', U'~', U'⌂', U'Ç', U'ü',  U'é', U'â', U'ä', U'à', U'å',
    U'ç',      U'ê', U'ë',  U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É',  U'æ', U'Æ', U'ô', U'ö', U'ò',
    U'û',      U'ù', U'ÿ',  U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  U'á', U'í', U'ó', U'ú', U'ñ',
    U'Ñ',      U'ª', U'º',  U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«',  U'»', U'░', U'▒', U'▓', U'│',
    U'┤',      U'╡', U'╢',  U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜',  U'╛', U'┐', U'└', U'┴', U'┬',
    U'├',      U'─', U'┼',  U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠',  U'═', U'╬', U'╧', U'╨', U'╤',
    U'╥',      U'╙', U'╘',  U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',  U'▄', U'▌', U'▐', U'▀', U'α',
    U'ß',      U'Γ', U'π',  U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω',  U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',      U'±', U'≥',  U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙',  U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};

constexpr unsigned first_upper_code = 0x80;

} // namespace

char32_t glyph_of(std::uint8_t code) {
    // The table has an entry for each value a byte can hold, so the index needs no range check.
    return glyphs[code];
}

void append_glyph(std::string& utf8, std::uint8_t code) {
    append_utf8(utf8, glyphs[code]);
}

std::string utf8_from_dos(std::string_view bytes) {
    std::string utf8;
    for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) < first_upper_code) {
            utf8.push_back(byte);
        } else {
            // A code from 80h up grows to several bytes: 82h becomes "é", which takes two in
            // UTF-8.
            append_glyph(utf8, static_cast<unsigned char>(byte));
        }
    }
    return utf8;
}

std::optional<std::uint8_t> code_of(char32_t character) {
    // From 1: code 0 is drawn as a blank too, but a blank typed is 20h.
    for (unsigned code = 1; code < glyphs.size(); ++code) {
        // The lowest matching code wins. The last entry is a no-break space, a different character
        // from the blank, so it is found only when asked for by that character.
        if (glyphs[code] == character) {
            return std::uint8_t(code);
        }
    }
    return std::nullopt;
}

std::string dos_from_utf8(std::string_view utf8) {
    // Character by character: a large script costs its own size once more, no table of it.
    std::string bytes;
    // Each character takes at least one byte in UTF-8 and exactly one here, so this is always
    // enough room.
    bytes.reserve(utf8.size());
    for_each_placed_character(utf8, [&](const PlacedCharacter& placed) {
        // These must not go through code_of: the table holds a picture at 0Ah, so a line feed
        // would find no code and be refused.
        if (placed.code < first_upper_code) {
            bytes.push_back(char(placed.code));
            return;
        }
        const auto code = code_of(placed.code);
        if (!code) {
            // One character without a glyph gives up the whole text; the exception carries its
            // place for the message.
            throw NoDosGlyph{placed.code, placed.line, placed.column};
        }
        bytes.push_back(char(*code));
    });
    return bytes;
}

} // namespace frontend
