// The menu settings store: its defaults, the slots that follow the screen, and what M_DATA,
// M_TITLE and M_FRAME keep and give back.
#include "library_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using runtime::Value;
using testing_support::integer;
using testing_support::LibraryOnMachine;
using testing_support::machine_with;

// A value of another type records a failure and reads as an empty string.
std::string text_of(const Value& value) {
    EXPECT_TRUE(value.is_character());
    return value.is_character() ? value.as_character() : std::string();
}

TEST(SettingsStore, StartsWithItsDefaults) {
    LibraryOnMachine library;
    library.start();
    // Slots count from 1, so slot 10 is the eleventh-from-zero entry's neighbour at index 9. Slots
    // 10 and 11 hold the last row and column, 24 and 79. Slots 19 and 30 start at -999, which is
    // also the answer for a slot that does not exist.
    const std::vector<int> defaults{1, 1, 0,    0, 0, 0, 0, 0, 0, 24, 79, 1, 0, 0,    0, 1,
                                    8, 1, -999, 1, 1, 0, 1, 0, 0, 0,  0,  0, 0, -999, 0};
    for (std::size_t slot = 1; slot <= defaults.size(); ++slot) {
        EXPECT_EQ(library.number("M_DATA", {integer(std::int64_t(slot))}), defaults[slot - 1])
            << "slot " << slot;
    }
    EXPECT_EQ(text_of(library.call_function("M_TITLE")), "");
    EXPECT_EQ(text_of(library.call_function("M_FRAME")), "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3");
}

TEST(SettingsStore, HasNoFrameWidthOnAnMda) {
    LibraryOnMachine library(machine_with(pc::Adapter::mda, true));
    library.start();
    // The same slot starts at 8 in the defaults above, so this value depends on the adapter.
    EXPECT_EQ(library.number("M_DATA", {integer(17)}), 0);
}

TEST(SettingsStore, FollowsTheScreenSizeAfterAModeChange) {
    LibraryOnMachine library;
    library.start();
    // Stored first to show that a mode change overwrites the caller's value: slot 10 becomes 49,
    // the last of 50 rows, and not 3.
    library.call_function("M_DATA", {integer(10), integer(3)});
    library.call_function("SETMODE", {integer(50)});
    EXPECT_EQ(library.number("M_DATA", {integer(10)}), 49);
    EXPECT_EQ(library.number("M_DATA", {integer(11)}), 79);
}

// One argument reads a slot and two store into it; the result is the value the slot then holds, or
// -999 for a slot outside the store.
struct SlotCase {
    const char* what;
    std::vector<Value> arguments;
    double result;
};

void PrintTo(const SlotCase& c, std::ostream* out) {
    *out << c.what;
}

class MDataSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(MDataSlots, StoreAndReport) {
    const SlotCase& c = GetParam();
    LibraryOnMachine library;
    library.start();
    EXPECT_EQ(library.number("M_DATA", c.arguments), c.result) << c.what;
    // What was stored stays.
    if (c.arguments.size() >= 2 && c.result != -999) {
        EXPECT_EQ(library.number("M_DATA", {c.arguments[0]}), c.result) << c.what;
    }
}

// The slots run from 1 to 31, so 0 and 32 lie just outside. A 16-bit slot keeps 70000 - 65536 =
// 4464, and -1 comes back as -1, so the word is read as signed. The text "7" is not converted: it
// stores 0. 2.9 is cut to 2 and not rounded to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MDataSlots,
    testing::Values(SlotCase{"slot 0 is outside", {integer(0), integer(5)}, -999},
                    SlotCase{"slot 32 is outside", {integer(32), integer(5)}, -999},
                    SlotCase{"a negative slot is outside", {integer(-1), integer(5)}, -999},
                    SlotCase{"slot 19 starts at -999", {integer(19)}, -999},
                    SlotCase{"16-bit slots keep the low word", {integer(5), integer(70000)}, 4464},
                    SlotCase{"slot 31 keeps 32 bits", {integer(31), integer(70000)}, 70000},
                    SlotCase{"negative values", {integer(3), integer(-1)}, -1},
                    SlotCase{"a non-number stores 0", {integer(4), Value::character("7")}, 0},
                    SlotCase{"a fraction is cut off", {integer(6), Value::number(2.9, 1)}, 2}));

TEST(MTitle, KeepsAtMostSeventyCharacters) {
    LibraryOnMachine library;
    library.start();
    const std::string long_title(100, 'T');
    EXPECT_EQ(text_of(library.call_function("M_TITLE", {Value::character(long_title)})),
              std::string(70, 'T'));
    EXPECT_EQ(
        text_of(library.call_function("M_TITLE", {Value::character(std::string("Ab\0c", 4))})),
        "Ab");
    EXPECT_EQ(text_of(library.call_function("M_TITLE")), "Ab");
}

TEST(MFrame, ReplacesOnlyTheCharactersGiven) {
    LibraryOnMachine library;
    library.start();
    // The frame is eight characters, replaced from the first on: four given leave the last four at
    // their defaults. The calls build on one another, so their order matters.
    EXPECT_EQ(text_of(library.call_function("M_FRAME", {Value::character("1234")})),
              "1234\xBE\xCD\xD4\xB3");
    // Eleven characters are given and the first eight kept; the surplus is dropped.
    EXPECT_EQ(text_of(library.call_function("M_FRAME", {Value::character("abcdefghijk")})),
              "abcdefgh");
    EXPECT_EQ(text_of(library.call_function("M_FRAME", {Value::character("")})), "abcdefgh");
}

} // namespace
} // namespace menulib
