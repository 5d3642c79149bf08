// The display fonts' drawings become their tables at build time; a drawing that is wrong stops
// the build with its file and line, and a right one gives its bytes, bit 7 the leftmost pixel.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using testing::HasSubstr;

const std::string tool = WENK_BINARY_DIR "/display-font-source";

// Gives 15 lines: the label, the chosen first row and 13 blank ones. The line numbers in the
// expected messages below rest on this count.
std::string glyph(std::string_view label, std::string_view first_row = "#......#") {
    std::string text = std::string(label) + "\n" + std::string(first_row) + "\n";
    for (int row = 1; row < 14; ++row) {
        text += "........\n";
    }
    return text;
}

struct Outcome {
    int status;
    std::string errors;
    std::string source;
};

// The name tiny.txt matters: the table is named after it, and the messages start with it. The
// outputs are read into strings here because the folder is temporary.
Outcome generate(std::string_view drawing) {
    const wenk_test::TempFolder folder;
    const auto input = folder.write("tiny.txt", drawing);
    const int status = wenk_test::run_child({tool, (folder / "out.cpp").string(), input.string()},
                                            {.errors = folder / "errors.txt"});
    return {status, folder.read("errors.txt"), folder.read("out.cpp")};
}

TEST(FontDrawings, ARightDrawingGivesItsTableNamedAfterItsFile) {
    const Outcome outcome =
        generate("// two glyphs\nglyphs 41-42\n" + glyph("41 A") + glyph("42 B", "##.....#"));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    // A # is a set bit, from the left: "#......#" is 10000001, or 0x81, and "##.....#" is
    // 11000001, or 0xC1.
    EXPECT_THAT(outcome.source, HasSubstr("const GlyphTable<2> tiny{\n    0x81, 0x00,"));
    EXPECT_THAT(outcome.source, HasSubstr("\n    0xC1, 0x00,"));
}

struct WrongDrawing {
    std::string drawing;
    std::string message;
};

// GoogleTest finds this by its name and namespace and uses it to show a failing case by its
// message.
void PrintTo(const WrongDrawing& wrong, std::ostream* out) {
    *out << wrong.message;
}

class WrongDrawings : public testing::TestWithParam<WrongDrawing> {};

TEST_P(WrongDrawings, StopTheBuildSayingWhereAndWhy) {
    const Outcome outcome = generate(GetParam().drawing);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("tiny.txt: " + GetParam().message));
    // A wrong drawing must leave no source text behind, not even for the glyphs that came before
    // the mistake.
    EXPECT_TRUE(outcome.source.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, WrongDrawings,
    testing::Values(WrongDrawing{"glyphs 41-43\n" + glyph("41") + glyph("43"),
                                 "line 17: the glyph 43 stands where 42 belongs"},
                    WrongDrawing{"glyphs 41-42\n" + glyph("41") + glyph("42", "#......"),
                                 "line 18: a glyph row has 8 pixels, this one 7"},
                    WrongDrawing{"glyphs 41-43\n" + glyph("41") + glyph("42"),
                                 "line 31: the glyphs end before 43"},
                    WrongDrawing{"glyphs 41-41\n" + glyph("41").substr(0, 30) + glyph("41"),
                                 "line 6: the glyph before has 3 rows of 14"},
                    WrongDrawing{"41\n", "line 1: the drawing starts with its range"},
                    WrongDrawing{"glyphs 41-41\nxx\n", "line 2: neither a label"}));

} // namespace
