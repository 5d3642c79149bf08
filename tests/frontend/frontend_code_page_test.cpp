// Code page 437 as the screen shows it: glyphs for every code, control codes included.
#include "frontend/code_page_437.hpp"

#include <gtest/gtest.h>

namespace frontend {
namespace {

// Checks the translation between code page 437 and Unicode in both directions: chosen codes
// against the UTF-8 they append, the whole table by a round trip, and a DOS string.
struct GlyphCase {
    std::uint8_t code;
    const char* utf8;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

INSTANTIATE_TEST_SUITE_P(
    AcrossTheTable, Glyphs,
    ::testing::Values(GlyphCase{0x00, " "}, GlyphCase{0x01, "☺"}, GlyphCase{0x02, "☻"},
                      GlyphCase{0x03, "♥"}, GlyphCase{0x07, "•"}, GlyphCase{0x0A, "◙"},
                      GlyphCase{0x0D, "♪"}, GlyphCase{0x1A, "→"}, GlyphCase{0x1B, "←"},
                      GlyphCase{0x1F, "▼"}, GlyphCase{0x41, "A"}, GlyphCase{0x7F, "⌂"},
                      GlyphCase{0x80, "Ç"}, GlyphCase{0x9E, "₧"}, GlyphCase{0xB0, "░"},
                      GlyphCase{0xB3, "│"}, GlyphCase{0xC9, "╔"}, GlyphCase{0xDB, "█"},
                      GlyphCase{0xE1, "ß"}, GlyphCase{0xE6, "µ"}, GlyphCase{0xFE, "■"},
                      GlyphCase{0xFF, "\u00A0"}));

TEST_P(Glyphs, AreTheCharactersThePcDraws) {
    std::string text;
    append_glyph(text, GetParam().code);
    EXPECT_EQ(text, GetParam().utf8);
}

// Getting each code back from its glyph also proves that no two of these glyphs are equal. Zero is
// left out because it is drawn as a space, which maps back to 20h.
TEST(CodePage437, EveryCodeButZeroHasAGlyphOfItsOwn) {
    for (unsigned code = 1; code < 256; ++code) {
        EXPECT_EQ(code_of(glyph_of(std::uint8_t(code))), code) << std::hex << code;
    }
    EXPECT_EQ(code_of(U' '), 0x20);
    EXPECT_EQ(code_of(U'€'), std::nullopt);
}

TEST(CodePage437, DosTextKeepsAsciiAndShowsTheUpperHalfAsGlyphs) {
    // The tab stays a tab here, although append_glyph draws control codes such as 0Ah as pictures.
    EXPECT_EQ(utf8_from_dos("C:\\CAF\x82\tX"), "C:\\CAFé\tX");
}

} // namespace
} // namespace frontend
