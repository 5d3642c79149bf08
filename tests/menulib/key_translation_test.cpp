// The key tables: the class each key mode gives a raw key, and the key code the program sees.
#include "menulib/terminal/key_translation.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

// A raw key is a 16-bit number: characters lie below 0x100, and keys without a character are 0x100
// plus their scan code, as built here. The tests send raw keys through translate twice, once with
// the class table of a key mode and once with the code table. One set of cases covers named keys
// in modes 0 to 7, the other the keys at the edges of the tables' ranges.
constexpr std::uint16_t extended(std::uint16_t scan_code) {
    return std::uint16_t(0x100 + scan_code);
}

// Two classes are enough for eight modes, because modes 0 and 7 must agree with each other, and so
// must 1 to 6. The code is signed, since most function keys have negative codes.
struct KeyCase {
    const char* key;
    std::uint16_t raw;
    std::uint16_t plain_class;   // modes 0 and 7
    std::uint16_t editing_class; // modes 1 to 6
    std::int16_t code;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.key;
}

class KeyTables : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTables, TranslateTheKey) {
    const KeyCase& c = GetParam();
    // Modes 0 and 7 are not neighbours, so they are listed instead of counted through.
    for (const std::uint8_t mode : {std::uint8_t(0), std::uint8_t(7)}) {
        EXPECT_EQ(translate(class_table_for_mode(mode), c.raw), c.plain_class)
            << c.key << " in mode " << int(mode);
    }
    for (std::uint8_t mode = 1; mode <= 6; ++mode) {
        EXPECT_EQ(translate(class_table_for_mode(mode), c.raw), c.editing_class)
            << c.key << " in mode " << int(mode);
    }
    // The cast reads the code as a signed 16-bit number, so that 0xFFFF counts as -1, the code of
    // F2.
    EXPECT_EQ(std::int16_t(translate(code_table(), c.raw)), c.code) << c.key;
}

// The function keys form runs in which the class rises and the code falls by one per scan code.
// From Shift-F1 at 54h to Alt-F10 at 71h is 29 steps: class 0x93 + 29 = 0xB0 and code -10 - 29 =
// -39. F1 stands apart with code 28. Keys with no code of their own keep the raw value, such as
// Alt-X with 0x12D = 301.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTables,
    testing::Values(
        KeyCase{"A", 'A', 0x02, 0x02, 'A'}, KeyCase{"space", ' ', 0x02, 0x02, ' '},
        KeyCase{"character FFh", 0xFF, 0x02, 0x02, 0xFF}, KeyCase{"Ctrl-A", 0x01, 0x02, 0x0C, 0x01},
        KeyCase{"Ctrl-G", 0x07, 0x02, 0x04, 0x07}, KeyCase{"backspace", 0x08, 0x02, 0x03, 0x08},
        KeyCase{"Tab", 0x09, 0x02, 0x25, 0x09},
        KeyCase{"Ctrl-K is not an editing key", 0x0B, 0x02, 0x01, 0x0B},
        KeyCase{"Enter", 0x0D, 0x02, 0x06, 0x0D}, KeyCase{"Ctrl-S", 0x13, 0x81, 0x07, 0x13},
        KeyCase{"Ctrl-Y", 0x19, 0x02, 0x0E, 0x19}, KeyCase{"Esc", 0x1B, 0x02, 0x14, 0x1B},
        KeyCase{"Ctrl-\\ is not an editing key", 0x1C, 0x02, 0x01, 0x1C},
        KeyCase{"Alt-D", extended(0x20), 0x83, 0x83, 0x120},
        KeyCase{"Alt-C", extended(0x2E), 0x80, 0x80, 0x12E},
        KeyCase{"Alt-X", extended(0x2D), 0x02, 0x01, 301},
        KeyCase{"F1", extended(0x3B), 0x02, 0x89, 28},
        KeyCase{"F2", extended(0x3C), 0x02, 0x8A, -1},
        KeyCase{"F10", extended(0x44), 0x02, 0x92, -9},
        KeyCase{"Shift-F1", extended(0x54), 0x02, 0x93, -10},
        KeyCase{"Alt-F10", extended(0x71), 0x02, 0xB0, -39},
        KeyCase{"F11", extended(0x85), 0x02, 0xB1, -40},
        KeyCase{"Alt-F12", extended(0x8C), 0x02, 0xB8, -47},
        KeyCase{"Home", extended(0x47), 0x02, 0x09, 1},
        KeyCase{"Up", extended(0x48), 0x02, 0x0F, 5},
        KeyCase{"PgUp", extended(0x49), 0x02, 0x20, 18},
        KeyCase{"Left", extended(0x4B), 0x02, 0x07, 19},
        KeyCase{"Right", extended(0x4D), 0x02, 0x08, 4},
        KeyCase{"End", extended(0x4F), 0x02, 0x0A, 6},
        KeyCase{"Down", extended(0x50), 0x02, 0x10, 24},
        KeyCase{"PgDn", extended(0x51), 0x02, 0x21, 3},
        KeyCase{"Ins", extended(0x52), 0x02, 0x15, 22},
        KeyCase{"Del", extended(0x53), 0x02, 0x04, 7},
        KeyCase{"Ctrl-Left", extended(0x73), 0x02, 0x0C, 26},
        KeyCase{"Ctrl-Right", extended(0x74), 0x02, 0x0D, 2},
        KeyCase{"Ctrl-End", extended(0x75), 0x02, 0x12, 23},
        KeyCase{"Ctrl-PgDn", extended(0x76), 0x02, 0x23, 30},
        KeyCase{"Ctrl-Home", extended(0x77), 0x02, 0x11, 29},
        KeyCase{"Ctrl-PgUp", extended(0x84), 0x02, 0x22, 31},
        KeyCase{"Alt-= (scan 83h)", extended(0x83), 0x02, 0x0D, 0x183},
        KeyCase{"Ctrl-F11 has no code of its own", extended(0x89), 0x02, 0xB5, -44},
        KeyCase{"an extended key with no rule", extended(0x10), 0x02, 0x01, 0x110}));

// The ranges end where the tables say: the keys just outside keep their own codes.
TEST(KeyTableRanges, StopAtTheirEnds) {
    // F1 to F10 take scan codes 3Bh to 44h, so 3Ah and 45h lie just outside. In the same way 53h
    // and 72h enclose the run from Shift-F1 to Alt-F10, and 84h and 8Dh the run from F11 to
    // Alt-F12. Of these, 53h and 84h are Del and Ctrl-PgUp, which have rules of their own. The
    // last two rows are the highest control character and the lowest extended key.
    const struct {
        std::uint16_t raw;
        std::uint16_t editing_class;
        std::int16_t code;
    } edges[] = {
        {extended(0x3A), 0x01, 0x13A},
        {extended(0x45), 0x01, 0x145},
        {extended(0x53), 0x04, 7},
        {extended(0x72), 0x01, 0x172},
        {extended(0x84), 0x22, 31},
        {extended(0x8D), 0x01, 0x18D},
        {0x1F, 0x01, 0x1F},
        {0x100, 0x01, 0x100},
    };
    for (const auto& edge : edges) {
        // Mode 1 stands for all the editing modes here. The raw value is printed on failure
        // because these rows carry no name.
        EXPECT_EQ(translate(class_table_for_mode(1), edge.raw), edge.editing_class) << edge.raw;
        EXPECT_EQ(std::int16_t(translate(code_table(), edge.raw)), edge.code) << edge.raw;
    }
}

} // namespace
} // namespace menulib
