// A notice breaks into lines at spaces within the terminal's width.
#include "frontend/word_wrap.hpp"

#include <gtest/gtest.h>

namespace frontend {
namespace {

// One case: the text, the width to wrap it to, and the exact lines wrap_words must return in
// order.
struct Wrapping {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
};

class WordWrap : public testing::TestWithParam<Wrapping> {};

TEST_P(WordWrap, BreaksAtSpacesWithinTheWidth) {
    EXPECT_EQ(wrap_words(GetParam().text, GetParam().width), GetParam().lines);
}

// A word longer than the width is cut, not left to overflow: at width 4, "columns;" becomes "colu"
// and "mns;". Empty text still gives one empty line, and width 0 gives one character per line.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordWrap,
    testing::Values(Wrapping{"the view follows the cursor", 80, {"the view follows the cursor"}},
                    Wrapping{
                        "the view follows the cursor", 12, {"the view", "follows the", "cursor"}},
                    Wrapping{"exactly ten", 11, {"exactly ten"}},
                    Wrapping{"a columns; b", 4, {"a", "colu", "mns;", "b"}}, Wrapping{"", 10, {""}},
                    Wrapping{"word", 0, {"w", "o", "r", "d"}}));

} // namespace
} // namespace frontend
