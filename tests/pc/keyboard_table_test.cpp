// The key table that the key script and the terminal driver turn keys into BIOS key words by.
#include "pc/core/bios_data_area.hpp"
#include "pc/input/key_table.hpp"

#include <gtest/gtest.h>

namespace pc {
namespace {

// Checks the key table in three directions: a key name with modifiers to a stroke, a typed
// character to a stroke, and the scan code of a key word back to the make code of the physical
// key. A stroke's word has the scan code in its high byte and the character in its low byte, with
// the shift keys kept beside it. Both lookups return an optional, which is empty when the key or
// the combination does not exist.
constexpr KeyModifiers plain{};
constexpr KeyModifiers shift{.shift = true};
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers alt{.alt = true};

struct NamedCase {
    const char* name;
    KeyModifiers modifiers;
    std::uint16_t word;
};

class NamedKeyTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeyTest, GivesTheIbmKeyWord) {
    const auto stroke = key_for(GetParam().name, GetParam().modifiers);
    // Ends the test here on an unknown name, since the lines below dereference the optional.
    ASSERT_TRUE(stroke.has_value());
    EXPECT_EQ(stroke->word(), GetParam().word);
}

// Shift, Ctrl and Alt each move the function keys to a block of their own: F1 is 3Bh, 54h, 5Eh or
// 68h, and Alt-F10 is 68h + 9 = 71h. Ctrl with a letter gives its place in the alphabet, so z ends
// in 1Ah. Alt-0 follows Alt-9, at 78h + 9 = 81h. Names match in either case.
INSTANTIATE_TEST_SUITE_P(
    Keys, NamedKeyTest,
    ::testing::Values(NamedCase{"F1", plain, 0x3B00}, NamedCase{"F10", plain, 0x4400},
                      NamedCase{"F11", plain, 0x8500}, NamedCase{"F12", alt, 0x8C00},
                      NamedCase{"F1", shift, 0x5400}, NamedCase{"F1", ctrl, 0x5E00},
                      NamedCase{"F1", alt, 0x6800}, NamedCase{"F10", alt, 0x7100},
                      NamedCase{"Up", plain, 0x48E0}, NamedCase{"Down", shift, 0x50E0},
                      NamedCase{"Right", ctrl, 0x74E0}, NamedCase{"Left", ctrl, 0x73E0},
                      NamedCase{"PgUp", ctrl, 0x84E0}, NamedCase{"PgDn", ctrl, 0x76E0},
                      NamedCase{"Home", ctrl, 0x77E0}, NamedCase{"End", ctrl, 0x75E0},
                      NamedCase{"Ins", plain, 0x52E0}, NamedCase{"Del", plain, 0x53E0},
                      NamedCase{"Enter", plain, 0x1C0D}, NamedCase{"Esc", plain, 0x011B},
                      NamedCase{"Tab", plain, 0x0F09}, NamedCase{"Tab", shift, 0x0F00},
                      NamedCase{"BS", plain, 0x0E08}, NamedCase{"C", alt, 0x2E00},
                      NamedCase{"X", alt, 0x2D00}, NamedCase{"A", ctrl, 0x1E01},
                      NamedCase{"z", ctrl, 0x2C1A}, NamedCase{"a", plain, 0x1E61},
                      NamedCase{"A", shift, 0x1E41}, NamedCase{"1", alt, 0x7800},
                      NamedCase{"0", alt, 0x8100}, NamedCase{"2", ctrl, 0x0300},
                      NamedCase{"enter", plain, 0x1C0D}, NamedCase{"pgdn", plain, 0x51E0}));

TEST(NamedKeyTest, HoldsTheShiftKeysGiven) {
    const auto stroke = key_for("F1", KeyModifiers{.shift = true, .ctrl = true, .alt = false});
    ASSERT_TRUE(stroke.has_value());
    // One word can show only one modifier, and Ctrl wins: 5E00h, not the 5400h of Shift. The flags
    // still report both keys.
    EXPECT_EQ(stroke->word(), 0x5E00) << "Ctrl before Shift";
    EXPECT_EQ(stroke->shift_flags, bda::keyboard_flag::left_shift | bda::keyboard_flag::ctrl);
}

TEST(NamedKeyTest, UnknownNamesAndImpossibleCombinationsGiveNothing) {
    EXPECT_FALSE(key_for("F13").has_value());
    EXPECT_FALSE(key_for("").has_value());
    EXPECT_FALSE(key_for("Upp").has_value());
    // Ctrl-2 has a key word, 0300h, but Ctrl-1 has none, so a known name alone is not enough.
    EXPECT_FALSE(key_for("1", ctrl).has_value());
    EXPECT_FALSE(key_for("-").has_value()) << "punctuation is typed, not named";
}

TEST(TypedCharacterTest, CharactersComeWithTheirKeyAndShift) {
    struct Case {
        char character;
        std::uint16_t word;
        std::uint8_t shift_flags;
    };
    // The scan code belongs to the key that types the character: '!' has 02h, the code of the 1
    // key, and 02h in the flags for left Shift.
    for (const Case& given :
         {Case{'a', 0x1E61, 0}, Case{'A', 0x1E41, 0x02}, Case{'!', 0x0221, 0x02},
          Case{'0', 0x0B30, 0}, Case{'\\', 0x2B5C, 0}, Case{'~', 0x297E, 0x02},
          Case{' ', 0x3920, 0}, Case{'\r', 0x1C0D, 0}, Case{'\x1B', 0x011B, 0},
          Case{'\t', 0x0F09, 0}, Case{'\b', 0x0E08, 0}}) {
        const auto stroke = key_for_character(given.character);
        ASSERT_TRUE(stroke.has_value()) << given.character;
        EXPECT_EQ(stroke->word(), given.word) << given.character;
        EXPECT_EQ(stroke->shift_flags, given.shift_flags) << given.character;
    }
    // 01h is refused here although Ctrl-A gives a word ending in it; that stroke has to be asked
    // for by name.
    EXPECT_FALSE(key_for_character('\x7F').has_value());
    EXPECT_FALSE(key_for_character('\x01').has_value());
}

TEST(MakeCodeTest, ShiftedFormsComeFromTheKeysOwnCode) {
    struct Case {
        std::uint8_t key_scan;
        std::uint8_t make_code;
    };
    // 54h and 5Eh, F1 with Shift and with Ctrl, both lead back to 3Bh, and 71h, Alt-F10, to 44h.
    // 1Eh is already a key's own code and comes back unchanged.
    for (const Case& given :
         {Case{0x3B, 0x3B}, Case{0x54, 0x3B}, Case{0x5E, 0x3B}, Case{0x71, 0x44}, Case{0x85, 0x57},
          Case{0x8A, 0x58}, Case{0x74, 0x4D}, Case{0x84, 0x49}, Case{0xA3, 0x53}, Case{0x78, 0x02},
          Case{0x83, 0x0D}, Case{0x94, 0x0F}, Case{0x1E, 0x1E}}) {
        EXPECT_EQ(make_code_of(given.key_scan), given.make_code) << int(given.key_scan);
    }
}

} // namespace
} // namespace pc
