/*
 * Maps key codes to other numbers by walking small rule tables. Two tables give a key's class, one
 * of them for editing modes, and a third gives the code reported for a key. translate interprets
 * all three the same way: the first rule that matches decides, and a key without a match gets the
 * table's default or, without one, stays as it is. A caller picks a table with
 * class_table_for_mode or code_table and passes it to translate.
 */
#include "menulib/terminal/key_translation.hpp"

#include <array>

namespace menulib {

namespace {
using enum RuleOperation;

// Extended keys are 256 + their scan code.
constexpr std::uint16_t extended(std::uint16_t scan_code) {
    return std::uint16_t(0x100 + scan_code);
}

// Negative numbers are stored modulo 65536, and the 16-bit sums in translate wrap back: -0xB2 is
// 0xFF4E, and 0x13B + 0xFF4E cut to 16 bits is 0x89.
constexpr std::uint16_t minus(int value) {
    return std::uint16_t(value);
}

// The keys both kinds of table name, as the run time reads them.
namespace key {
constexpr std::uint16_t ctrl_s = 0x13;
constexpr std::uint16_t backspace = 0x08;
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t enter = 0x0D;
constexpr std::uint16_t escape = 0x1B;
constexpr std::uint16_t alt_d = extended(0x20);
constexpr std::uint16_t alt_c = extended(0x2E);
constexpr std::uint16_t f1 = extended(0x3B);
constexpr std::uint16_t f2 = extended(0x3C);
constexpr std::uint16_t f10 = extended(0x44);
constexpr std::uint16_t home = extended(0x47);
constexpr std::uint16_t up = extended(0x48);
constexpr std::uint16_t page_up = extended(0x49);
constexpr std::uint16_t left = extended(0x4B);
constexpr std::uint16_t right = extended(0x4D);
// Not to be confused with the bare end in the tables, which is the rule operation that closes
// them.
constexpr std::uint16_t end = extended(0x4F);
constexpr std::uint16_t down = extended(0x50);
constexpr std::uint16_t page_down = extended(0x51);
constexpr std::uint16_t insert = extended(0x52);
constexpr std::uint16_t del = extended(0x53);
constexpr std::uint16_t shift_f1 = extended(0x54); // then Ctrl and Alt with F1 to F10
constexpr std::uint16_t alt_f10 = extended(0x71);
constexpr std::uint16_t ctrl_left = extended(0x73);
constexpr std::uint16_t ctrl_right = extended(0x74);
constexpr std::uint16_t ctrl_end = extended(0x75);
constexpr std::uint16_t ctrl_page_down = extended(0x76);
constexpr std::uint16_t ctrl_home = extended(0x77);
constexpr std::uint16_t alt_equals = extended(0x83);
constexpr std::uint16_t ctrl_page_up = extended(0x84);
constexpr std::uint16_t f11 = extended(0x85); // then F12 and their shifted, Ctrl and Alt forms
constexpr std::uint16_t alt_f12 = extended(0x8C);
} // namespace key

// The default must stand before the end rule but does not stop the search, so keys not listed give
// 0x02. Alt-D and Alt-C have the same classes here as in the editing table; Ctrl-S does not.
constexpr std::array plain_classes{
    TranslationRule{set_default, 0x02},
    TranslationRule{single, key::ctrl_s, 0x81},
    TranslationRule{single, key::alt_d, 0x83},
    TranslationRule{single, key::alt_c, 0x80},
    TranslationRule{end, 0},
};

// Several keys may share a class: 0x05 and the up key both give 0x0F. Codes 0x20 to 0xFF give
// 0x02, and keys without a rule 0x01. The three offset rules join into one unbroken run: F1 to F10
// give 0x89 to 0x92, Shift-F1 to Alt-F10 0x93 to 0xB0, and F11 to Alt-F12 0xB1 to 0xB8. Changing
// one offset would open a gap or make two keys share a class.
constexpr std::array editing_classes{
    TranslationRule{set_default, 0x01},
    TranslationRule{single, 0x01, 0x0C},
    TranslationRule{single, 0x02, 0x24},
    TranslationRule{single, 0x03, 0x21},
    TranslationRule{single, 0x04, 0x08},
    TranslationRule{single, 0x05, 0x0F},
    TranslationRule{single, 0x06, 0x0D},
    TranslationRule{single, 0x07, 0x04},
    TranslationRule{single, key::backspace, 0x03},
    TranslationRule{single, key::tab, 0x25},
    TranslationRule{single, 0x0A, 0x10},
    TranslationRule{single, key::enter, 0x06},
    TranslationRule{single, 0x12, 0x20},
    TranslationRule{single, 0x13, 0x07},
    TranslationRule{single, 0x14, 0x0B},
    TranslationRule{single, 0x15, 0x05},
    TranslationRule{single, 0x16, 0x15},
    TranslationRule{single, 0x17, 0x13},
    TranslationRule{single, 0x18, 0x10},
    TranslationRule{single, 0x19, 0x0E},
    TranslationRule{single, key::escape, 0x14},
    TranslationRule{range, 0x20, 0xFF, 0x02},
    TranslationRule{single, key::alt_d, 0x83},
    TranslationRule{single, key::alt_c, 0x80},
    TranslationRule{offset, key::f1, key::f10, minus(-0xB2)},
    TranslationRule{offset, key::shift_f1, key::alt_f10, minus(-0xC1)},
    TranslationRule{offset, key::f11, key::alt_f12, minus(-0xD4)},
    TranslationRule{single, key::home, 0x09},
    TranslationRule{single, key::up, 0x0F},
    TranslationRule{single, key::page_up, 0x20},
    TranslationRule{single, key::left, 0x07},
    TranslationRule{single, key::right, 0x08},
    TranslationRule{single, key::end, 0x0A},
    TranslationRule{single, key::down, 0x10},
    TranslationRule{single, key::page_down, 0x21},
    TranslationRule{single, key::insert, 0x15},
    TranslationRule{single, key::del, 0x04},
    TranslationRule{single, key::ctrl_left, 0x0C},
    TranslationRule{single, key::ctrl_right, 0x0D},
    TranslationRule{single, key::alt_equals, 0x0D},
    TranslationRule{single, key::ctrl_end, 0x12},
    TranslationRule{single, key::ctrl_page_down, 0x23},
    TranslationRule{single, key::ctrl_home, 0x11},
    TranslationRule{single, key::ctrl_page_up, 0x22},
    TranslationRule{end, 0},
};

// Has no default, so ordinary characters, Enter and Alt-D come back unchanged. The function keys
// other than F1 count down without a gap: F2 to F10 give -1 to -9, Shift-F1 to Alt-F10 -10 to -39,
// and F11 to Alt-F12 -40 to -47.
constexpr std::array codes{
    TranslationRule{single, key::f1, 28},
    TranslationRule{countdown, key::f2, key::f10, minus(-1)},
    TranslationRule{countdown, key::shift_f1, key::alt_f10, minus(-10)},
    TranslationRule{countdown, key::f11, key::alt_f12, minus(-40)},
    TranslationRule{single, key::home, 1},
    TranslationRule{single, key::up, 5},
    TranslationRule{single, key::page_up, 18},
    TranslationRule{single, key::left, 19},
    TranslationRule{single, key::right, 4},
    TranslationRule{single, key::end, 6},
    TranslationRule{single, key::down, 24},
    TranslationRule{single, key::page_down, 3},
    TranslationRule{single, key::insert, 22},
    TranslationRule{single, key::del, 7},
    TranslationRule{single, key::ctrl_left, 26},
    TranslationRule{single, key::ctrl_right, 2},
    TranslationRule{single, key::ctrl_end, 23},
    TranslationRule{single, key::ctrl_page_down, 30},
    TranslationRule{single, key::ctrl_home, 29},
    TranslationRule{single, key::ctrl_page_up, 31},
    TranslationRule{end, 0},
};

constexpr std::uint8_t last_editing_mode = 6;
} // namespace

// Takes the rules in order, so where two cover the same key the earlier one wins.
std::uint16_t translate(TranslationTable table, std::uint16_t key) {
    std::uint16_t result = key;
    for (const TranslationRule& rule : table) {
        // Means something only for the operations that use first and second as bounds, both
        // inclusive; for a single rule, second is the result.
        const bool in_range = key >= rule.first && key <= rule.second;
        switch (rule.operation) {
        // Sets the fallback and goes on, so a later rule can still match.
        case set_default: result = rule.first; break;
        case single:
            if (key == rule.first) {
                return rule.second;
            }
            break;
        case range:
            if (in_range) {
                return rule.third;
            }
            break;
        case offset:
            if (in_range) {
                return std::uint16_t(key + rule.third);
            }
            break;
        case countdown:
            if (in_range) {
                // The first key of the range gets the third value itself and each following key
                // one less: F4 gives -1 - 2 = -3, returned as 0xFFFD.
                return std::uint16_t(rule.third - (key - rule.first));
            }
            break;
        // The end rule arrives here and returns the default or the unchanged key.
        default: return result;
        }
    }
    return result;
}

// Modes 1 to 6 edit; 0 and anything above 6 use the plain table. The arrays have static storage
// and last as long as the program.
TranslationTable class_table_for_mode(std::uint8_t mode) {
    if (mode >= 1 && mode <= last_editing_mode) {
        return editing_classes;
    }
    return plain_classes;
}

TranslationTable code_table() {
    return codes;
}

} // namespace menulib
