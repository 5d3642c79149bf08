// Colour words of the run time's parser to attribute bytes.
#include "menulib/terminal/colour_words.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

// Each case gives a foreground and background word with a display kind, and attribute_of must fold
// them into one attribute byte, background in the high nibble and foreground in the low one. The
// named cases cover bright, blink, default, inverse, underline and invisible bits, and pairs with
// the raw marker 0x8000. Separate tests cover the border colour and the round trip from byte to
// raw pair.
struct ColourCase {
    const char* what;
    ColourPair pair;
    Display display;
    std::uint8_t attribute;
};

// googletest finds this by the argument's type and prints the case's text in place of the struct's
// bytes.
void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.what;
}

class ColourMapping : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourMapping, GivesTheAttributeByte) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(attribute_of(c.pair, c.display), c.attribute) << c.what;
}

constexpr Display colour = Display::colour;
constexpr Display mono = Display::monochrome;

// In "N/W*" the background 0x57 holds colour 7 and bit 4 for blink, which becomes bit 7 of the
// byte: 0x70 | 0x80 | 0 gives 0xF0.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ColourMapping,
    testing::Values(ColourCase{"W+/B", {0x4F, 0x41}, colour, 0x1F},
                    ColourCase{"N/W*", {0x40, 0x57}, colour, 0xF0},
                    ColourCase{"initial standard", {0x80, 0x40}, colour, 0x07},
                    ColourCase{"initial enhanced", {0x100, 0x40}, colour, 0x70},
                    ColourCase{"default background", {0x47, 0x80}, colour, 0x77},
                    ColourCase{"blink from the background side", {0x47, 0x51}, colour, 0x97},
                    // "+" on the background lands in bit 7 (bright background or blink) and also
                    // brightens the foreground.
                    ColourCase{"W/B+", {0x47, 0x49}, colour, 0x9F},
                    ColourCase{"U underlines on monochrome", {0x60, 0x40}, mono, 0x01},
                    ColourCase{"U is nothing on colour", {0x60, 0x40}, colour, 0x00},
                    ColourCase{"I over a black background", {0x140, 0x40}, colour, 0x70},
                    ColourCase{"I keeps a coloured background", {0x140, 0x41}, colour, 0x10},
                    ColourCase{"X is invisible, blink included", {0x257, 0x51}, colour, 0x00},
                    ColourCase{"raw pair", {0x800E, 0x8001}, colour, 0x1E},
                    ColourCase{"raw pair takes low nibbles only", {0x80FE, 0x80F3}, colour, 0x3E},
                    ColourCase{"raw marker on one side is enough", {0x800E, 0x0001}, colour, 0x1E},
                    ColourCase{"raw pair ignores the other bits", {0x803E, 0x8011}, mono, 0x1E}));

TEST(BorderColour, TakesTheLowNibbleWithTheDefaultAsSeven) {
    EXPECT_EQ(border_colour_of(0x40), 0x00);
    EXPECT_EQ(border_colour_of(0x80), 0x07);
    EXPECT_EQ(border_colour_of(0x4C), 0x0C);
    EXPECT_EQ(border_colour_of(0x241), 0x01);
}

TEST(RawPair, GivesBackEveryAttributeUnmapped) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int attribute = 0; attribute < 256; ++attribute) {
        ASSERT_EQ(attribute_of(raw_pair_of(std::uint8_t(attribute)), mono), attribute);
    }
}

} // namespace
} // namespace menulib
