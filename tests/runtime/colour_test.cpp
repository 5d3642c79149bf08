// The colour-string parser: the words the terminal maps to attributes.
#include "runtime/colour.hpp"

#include <gtest/gtest.h>

namespace runtime_test {
namespace {

struct PairCase {
    std::string_view text;
    std::uint16_t foreground;
    std::uint16_t background;
};

TEST(ColourParser, GivesTheColourWordsOfEachSide) {
    const PairCase cases[] = {
        {"W+/B", 0x4F, 0x41},
        {"N/W*", 0x40, 0x57},
        {"GR+/N", 0x4E, 0x40},
        {"gr+/rb", 0x4E, 0x45}, // any case
        {"RG/BG", 0x46, 0x43},  // letters in any order
        {"W", 0x47, 0},         // a side left out is 0
        {"/B", 0, 0x41},
        {"", 0, 0},
        {"U", 0x60, 0},
        {"I", 0x140, 0},
        {"X", 0x240, 0},
        {"W+*", 0x5F, 0},
        {" W + / B ", 0x4F, 0x41}, // blanks are passed over
        {"15/1", 0x800F, 0x8001},  // numbers are a raw attribute pair
        {"31/B", 0x800F, 0x41},    // the low four bits of the number
    };
    for (const auto& [text, foreground, background] : cases) {
        const runtime::ColourPair pair = runtime::parse_colour_pair(text);
        EXPECT_EQ(pair.foreground, foreground) << text;
        EXPECT_EQ(pair.background, background) << text;
    }
}

TEST(ColourParser, ReadsAColourStringInTheLanguagesOrder) {
    // Standard, enhanced, border, background, unselected.
    const runtime::ColourSetting setting = runtime::parse_colour_string("W+/B,N/W*,R,G/B,BG/N");
    EXPECT_EQ(setting.standard, (runtime::ColourPair{0x4F, 0x41}));
    EXPECT_EQ(setting.enhanced, (runtime::ColourPair{0x40, 0x57}));
    EXPECT_EQ(setting.border, 0x44);
    EXPECT_EQ(setting.background, 0x42);
    EXPECT_EQ(setting.unselected, (runtime::ColourPair{0x43, 0x40}));

    // Parts left out stay 0, so the terminal keeps their colours.
    const runtime::ColourSetting partial = runtime::parse_colour_string(",W/R");
    EXPECT_EQ(partial.standard, (runtime::ColourPair{}));
    EXPECT_EQ(partial.enhanced, (runtime::ColourPair{0x47, 0x44}));
    EXPECT_EQ(partial.unselected, (runtime::ColourPair{}));
    EXPECT_EQ(partial.border, 0);
}

TEST(ColourParser, AChangeReplacesOnlyWhatItGives) {
    const runtime::ColourSetting initial = runtime::initial_colours();
    const runtime::ColourSetting changed =
        runtime::applied(initial, runtime::parse_colour_string(",W/R,B"));
    EXPECT_EQ(changed.standard, (runtime::ColourPair{0x80, 0x40}));
    EXPECT_EQ(changed.enhanced, (runtime::ColourPair{0x47, 0x44}));
    EXPECT_EQ(changed.unselected, (runtime::ColourPair{0x100, 0x40}));
    EXPECT_EQ(changed.border, 0x41);
    EXPECT_EQ(runtime::applied(changed, runtime::parse_colour_string("")), initial);
}

} // namespace
} // namespace runtime_test
