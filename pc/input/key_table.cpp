/*
 * Translates keys, given by make code, by name or as a character to be typed, into the BIOS's scan
 * and character bytes together with the shift flags that go with them. Two constant tables hold
 * the keys: one for keys with names, the other for keys that type characters, whose Ctrl and Alt
 * words are worked out on demand. When modifiers are given, one of a key's four words is picked by
 * them and split into a KeyStroke, or into nothing where the combination gives no key. In the
 * other direction, make_code_of takes a key word's scan byte back to the physical key, and the
 * lookup by make code depends on it to recognise F11 and F12. Nothing here keeps state between
 * calls.
 */
#include "pc/input/key_table.hpp"

#include "pc/core/bios_data_area.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace pc {

namespace {

// A key word of 0000h is never given by the BIOS; in these tables it marks a combination that
// gives no key.
constexpr std::uint16_t no_key = 0;

// One key's four BIOS words, scan code in the high byte and character in the low byte. The rows
// below are filled by position, so the order of these fields matters.
struct NamedKey {
    std::string_view name;
    std::uint16_t plain;
    std::uint16_t shifted;
    std::uint16_t ctrl;
    std::uint16_t alt;
};

// The low byte is what later tells a grey cursor key from the other named keys, so it must stay in
// the plain word of each such key.
constexpr std::uint16_t grey(std::uint8_t scan) {
    return std::uint16_t((scan << 8) | grey_key_character);
}
// A word with character 00h: F1's scan 3Bh becomes 3B00h. It differs from no_key as long as the
// scan is not zero.
constexpr std::uint16_t extended(std::uint8_t scan) {
    return std::uint16_t(scan << 8);
}

// The plain word does double duty: key_for_make_code takes the key's make code from its high byte
// through make_code_of, and skips the key if its low byte is grey_key_character. F11's 8500h is
// found under make code 57h that way.
constexpr std::array named_keys{
    NamedKey{"F1", extended(0x3B), extended(0x54), extended(0x5E), extended(0x68)},
    NamedKey{"F2", extended(0x3C), extended(0x55), extended(0x5F), extended(0x69)},
    NamedKey{"F3", extended(0x3D), extended(0x56), extended(0x60), extended(0x6A)},
    NamedKey{"F4", extended(0x3E), extended(0x57), extended(0x61), extended(0x6B)},
    NamedKey{"F5", extended(0x3F), extended(0x58), extended(0x62), extended(0x6C)},
    NamedKey{"F6", extended(0x40), extended(0x59), extended(0x63), extended(0x6D)},
    NamedKey{"F7", extended(0x41), extended(0x5A), extended(0x64), extended(0x6E)},
    NamedKey{"F8", extended(0x42), extended(0x5B), extended(0x65), extended(0x6F)},
    NamedKey{"F9", extended(0x43), extended(0x5C), extended(0x66), extended(0x70)},
    NamedKey{"F10", extended(0x44), extended(0x5D), extended(0x67), extended(0x71)},
    NamedKey{"F11", extended(0x85), extended(0x87), extended(0x89), extended(0x8B)},
    NamedKey{"F12", extended(0x86), extended(0x88), extended(0x8A), extended(0x8C)},
    NamedKey{"Up", grey(0x48), grey(0x48), grey(0x8D), extended(0x98)},
    NamedKey{"Down", grey(0x50), grey(0x50), grey(0x91), extended(0xA0)},
    NamedKey{"Left", grey(0x4B), grey(0x4B), grey(0x73), extended(0x9B)},
    NamedKey{"Right", grey(0x4D), grey(0x4D), grey(0x74), extended(0x9D)},
    NamedKey{"Home", grey(0x47), grey(0x47), grey(0x77), extended(0x97)},
    NamedKey{"End", grey(0x4F), grey(0x4F), grey(0x75), extended(0x9F)},
    NamedKey{"PgUp", grey(0x49), grey(0x49), grey(0x84), extended(0x99)},
    NamedKey{"PgDn", grey(0x51), grey(0x51), grey(0x76), extended(0xA1)},
    NamedKey{"Ins", grey(0x52), grey(0x52), grey(0x92), extended(0xA2)},
    NamedKey{"Del", grey(0x53), grey(0x53), grey(0x93), extended(0xA3)},
    NamedKey{"Esc", 0x011B, 0x011B, 0x011B, extended(0x01)},
    NamedKey{"Tab", 0x0F09, extended(0x0F), extended(0x94), extended(0xA5)},
    NamedKey{"BS", 0x0E08, 0x0E08, 0x0E7F, extended(0x0E)},
    NamedKey{"Enter", 0x1C0D, 0x1C0D, 0x1C0A, extended(0x1C)},
    NamedKey{"Space", 0x3920, 0x3920, 0x3920, 0x3920},
};

// The keys that type characters, with the US layout's unshifted and shifted character.
struct CharacterKey {
    std::uint8_t scan;
    char plain;
    char shifted;
};

// Letters are stored with their small form as plain, which is_letter_key and the search by name
// rely on. Space, Tab, Enter, BS and Esc are not here but among the named keys, so a search of
// this table alone misses them.
constexpr std::array character_keys{
    CharacterKey{0x02, '1', '!'},  CharacterKey{0x03, '2', '@'},  CharacterKey{0x04, '3', '#'},
    CharacterKey{0x05, '4', '$'},  CharacterKey{0x06, '5', '%'},  CharacterKey{0x07, '6', '^'},
    CharacterKey{0x08, '7', '&'},  CharacterKey{0x09, '8', '*'},  CharacterKey{0x0A, '9', '('},
    CharacterKey{0x0B, '0', ')'},  CharacterKey{0x0C, '-', '_'},  CharacterKey{0x0D, '=', '+'},
    CharacterKey{0x10, 'q', 'Q'},  CharacterKey{0x11, 'w', 'W'},  CharacterKey{0x12, 'e', 'E'},
    CharacterKey{0x13, 'r', 'R'},  CharacterKey{0x14, 't', 'T'},  CharacterKey{0x15, 'y', 'Y'},
    CharacterKey{0x16, 'u', 'U'},  CharacterKey{0x17, 'i', 'I'},  CharacterKey{0x18, 'o', 'O'},
    CharacterKey{0x19, 'p', 'P'},  CharacterKey{0x1A, '[', '{'},  CharacterKey{0x1B, ']', '}'},
    CharacterKey{0x1E, 'a', 'A'},  CharacterKey{0x1F, 's', 'S'},  CharacterKey{0x20, 'd', 'D'},
    CharacterKey{0x21, 'f', 'F'},  CharacterKey{0x22, 'g', 'G'},  CharacterKey{0x23, 'h', 'H'},
    CharacterKey{0x24, 'j', 'J'},  CharacterKey{0x25, 'k', 'K'},  CharacterKey{0x26, 'l', 'L'},
    CharacterKey{0x27, ';', ':'},  CharacterKey{0x28, '\'', '"'}, CharacterKey{0x29, '`', '~'},
    CharacterKey{0x2B, '\\', '|'}, CharacterKey{0x2C, 'z', 'Z'},  CharacterKey{0x2D, 'x', 'X'},
    CharacterKey{0x2E, 'c', 'C'},  CharacterKey{0x2F, 'v', 'V'},  CharacterKey{0x30, 'b', 'B'},
    CharacterKey{0x31, 'n', 'N'},  CharacterKey{0x32, 'm', 'M'},  CharacterKey{0x33, ',', '<'},
    CharacterKey{0x34, '.', '>'},  CharacterKey{0x35, '/', '?'},
};

// Control characters that their own keys type.
constexpr char carriage_return = '\r';
constexpr char tab = '\t';
constexpr char backspace = '\b';
constexpr char escape = '\x1B';
constexpr char space = ' ';

// Ctrl with a letter gives the letter's control character (Ctrl-A 01h); Ctrl-2 gives NUL and
// Ctrl-6 gives RS, the only digits with a control form.
constexpr std::uint8_t control_character_offset = '@';
// The character byte is NUL but the whole word is not zero, so stroke does not mistake it for
// no_key.
constexpr std::uint16_t ctrl_2 = 0x0300;
constexpr std::uint16_t ctrl_6 = 0x071E;
// Alt with a digit: scan codes 78h (Alt-1) to 81h (Alt-0), character 00h.
constexpr std::uint8_t alt_digit_first_scan = 0x78;
constexpr std::uint8_t first_digit_key_scan = 0x02;

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // The casts matter: std::tolower is undefined for a negative value other than EOF, which a
        // plain char above 7Fh may be.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A held Shift is reported as the left one, since KeyModifiers is read here for a single shift
// state.
std::uint8_t held_shift_flags(KeyModifiers modifiers) {
    std::uint8_t flags = 0;
    if (modifiers.shift) {
        flags |= bda::keyboard_flag::left_shift;
    }
    if (modifiers.ctrl) {
        flags |= bda::keyboard_flag::ctrl;
    }
    if (modifiers.alt) {
        flags |= bda::keyboard_flag::alt;
    }
    return flags;
}

// Alt takes precedence over Ctrl, Ctrl over Shift, as in the BIOS's own translation.
std::uint16_t word_for(const NamedKey& key, KeyModifiers modifiers) {
    // There is no falling back to a weaker modifier: Ctrl and Shift with the = key pick the Ctrl
    // word, which is no_key, and so give no key at all.
    if (modifiers.alt) {
        return key.alt;
    }
    if (modifiers.ctrl) {
        return key.ctrl;
    }
    return modifiers.shift ? key.shifted : key.plain;
}

// Splits a word into its bytes: 1C0Dh becomes scan 1Ch and character 0Dh. The test is on the whole
// word, so a zero character with a real scan code still counts as a key.
std::optional<KeyStroke> stroke(std::uint16_t word, std::uint8_t shift_flags) {
    if (word == no_key) {
        return std::nullopt;
    }
    return KeyStroke{std::uint8_t(word >> 8), std::uint8_t(word), shift_flags};
}

bool is_digit_key(const CharacterKey& key) {
    return key.plain >= '0' && key.plain <= '9';
}
bool is_letter_key(const CharacterKey& key) {
    return key.plain >= 'a' && key.plain <= 'z';
}

// Builds the four words of a letter or digit key, so that word_for can treat it like a named key.
// A punctuation key would be left without Ctrl and Alt forms here, so callers send those to
// punctuation_form instead.
NamedKey named_form(const CharacterKey& key) {
    const auto scan_high = std::uint16_t(key.scan << 8);
    NamedKey named{{},
                   std::uint16_t(scan_high | std::uint8_t(key.plain)),
                   std::uint16_t(scan_high | std::uint8_t(key.shifted)),
                   no_key,
                   no_key};
    if (is_letter_key(key)) {
        // The capital is used because it lies a fixed distance above its control character: for
        // the A key, 41h - 40h = 01h, which with scan 1Eh gives 1E01h.
        named.ctrl =
            std::uint16_t(scan_high | std::uint8_t(key.shifted - control_character_offset));
        named.alt = scan_high;
    } else if (is_digit_key(key)) {
        named.ctrl = key.plain == '2' ? ctrl_2 : key.plain == '6' ? ctrl_6 : no_key;
        // Digit keys have consecutive scan codes with 0 last: the 1 key gives 78h + 02h - 02h =
        // 78h, and the 0 key gives 78h + 0Bh - 02h = 81h.
        named.alt = extended(std::uint8_t(alt_digit_first_scan + key.scan - first_digit_key_scan));
    }
    return named;
}

// Finds a letter or digit key by a name of one character, in either case. Punctuation is refused
// even though the table holds it. The pointer leads into the constant table, so it stays valid.
const CharacterKey* character_key_named(std::string_view name) {
    if (name.size() != 1) {
        return nullptr;
    }
    const char wanted = char(std::tolower(static_cast<unsigned char>(name.front())));
    const auto found = std::ranges::find_if(character_keys, [wanted](const CharacterKey& key) {
        return key.plain == wanted && (is_letter_key(key) || is_digit_key(key));
    });
    return found != character_keys.end() ? &*found : nullptr;
}

std::optional<KeyStroke> named_key_stroke(std::string_view name, KeyModifiers modifiers) {
    const auto found = std::ranges::find_if(
        named_keys, [name](const NamedKey& key) { return same_name(key.name, name); });
    if (found == named_keys.end()) {
        return std::nullopt;
    }
    return stroke(word_for(*found, modifiers), held_shift_flags(modifiers));
}

// Scan codes that the BIOS gives Ctrl and Alt forms of the cursor keys and of Tab, against the
// key's own make code.
struct ScanAlias {
    std::uint8_t key_scan;
    std::uint8_t make_code;
};
// These codes follow no regular step, hence a table. Two codes may lead to one key: Ctrl-Left 73h
// and Alt-Left 9Bh both give 4Bh.
constexpr std::array scan_aliases{
    ScanAlias{0x73, 0x4B}, ScanAlias{0x74, 0x4D}, ScanAlias{0x75, 0x4F}, ScanAlias{0x76, 0x51},
    ScanAlias{0x77, 0x47}, ScanAlias{0x84, 0x49}, ScanAlias{0x8D, 0x48}, ScanAlias{0x91, 0x50},
    ScanAlias{0x92, 0x52}, ScanAlias{0x93, 0x53}, ScanAlias{0x94, 0x0F}, ScanAlias{0x97, 0x47},
    ScanAlias{0x98, 0x48}, ScanAlias{0x99, 0x49}, ScanAlias{0x9B, 0x4B}, ScanAlias{0x9D, 0x4D},
    ScanAlias{0x9F, 0x4F}, ScanAlias{0xA0, 0x50}, ScanAlias{0xA1, 0x51}, ScanAlias{0xA2, 0x52},
    ScanAlias{0xA3, 0x53}, ScanAlias{0xA5, 0x0F},
};
constexpr std::uint8_t f1_make_code = 0x3B;
constexpr std::uint8_t f11_make_code = 0x57;
constexpr std::uint8_t f12_make_code = 0x58;
constexpr std::uint8_t shifted_f1_scan = 0x54; // Shift, Ctrl and Alt F1-F10 follow: 54h-71h
constexpr std::uint8_t alt_f10_scan = 0x71;
constexpr std::uint8_t function_keys_per_group = 10;
constexpr std::uint8_t f11_scan = 0x85; // F11, F12 and their forms alternate: 85h-8Ch
constexpr std::uint8_t alt_f12_scan = 0x8C;
constexpr std::uint8_t alt_equals_scan = 0x83;

// Ctrl and Alt with the punctuation keys, as the enhanced keyboard's BIOS gives them; Ctrl with
// the others gives no key.
struct PunctuationForms {
    std::uint8_t scan;
    std::uint16_t ctrl;
    std::uint16_t alt;
};
// A punctuation key added to character_keys needs a row here too, or Ctrl and Alt with it give no
// key.
constexpr std::array punctuation_forms{
    PunctuationForms{0x0C, 0x0C1F, extended(0x82)}, PunctuationForms{0x0D, no_key, extended(0x83)},
    PunctuationForms{0x1A, 0x1A1B, extended(0x1A)}, PunctuationForms{0x1B, 0x1B1D, extended(0x1B)},
    PunctuationForms{0x27, no_key, extended(0x27)}, PunctuationForms{0x28, no_key, extended(0x28)},
    PunctuationForms{0x29, no_key, extended(0x29)}, PunctuationForms{0x2B, 0x2B1C, extended(0x2B)},
    PunctuationForms{0x33, no_key, extended(0x33)}, PunctuationForms{0x34, no_key, extended(0x34)},
    PunctuationForms{0x35, no_key, extended(0x35)},
};

NamedKey punctuation_form(const CharacterKey& key) {
    const auto scan_high = std::uint16_t(key.scan << 8);
    NamedKey named{{},
                   std::uint16_t(scan_high | std::uint8_t(key.plain)),
                   std::uint16_t(scan_high | std::uint8_t(key.shifted)),
                   no_key,
                   no_key};
    const auto forms =
        std::ranges::find_if(punctuation_forms, [&key](const PunctuationForms& entry) {
            return entry.scan == key.scan;
        });
    if (forms != punctuation_forms.end()) {
        named.ctrl = forms->ctrl;
        named.alt = forms->alt;
    }
    return named;
}

std::optional<KeyStroke> character_key_stroke(const CharacterKey& key, KeyModifiers modifiers,
                                              CapsLock caps_lock) {
    if (!is_letter_key(key) && !is_digit_key(key)) {
        return stroke(word_for(punctuation_form(key), modifiers), held_shift_flags(modifiers));
    }
    // Caps Lock inverts Shift for letters only, in a copy used just to choose the word. With Ctrl
    // or Alt held it changes nothing, as word_for looks at those first.
    KeyModifiers typed = modifiers;
    if (is_letter_key(key) && caps_lock == CapsLock::on) {
        typed.shift = !typed.shift;
    }
    // The flags come from the modifiers really held, not from the copy: A under Caps Lock gives
    // 'A' with no shift flag set.
    return stroke(word_for(named_form(key), typed), held_shift_flags(modifiers));
}

// The grey cursor keys share their make codes with the keypad's: they are not main keys.
bool is_main_named_key(const NamedKey& key) {
    return std::uint8_t(key.plain) != grey_key_character;
}

} // namespace

// Character keys are tried first, then the named keys outside the grey group. A code that belongs
// to neither gives nothing: 48h is carried only by Up, which is grey, so it is left out.
std::optional<KeyStroke> key_for_make_code(std::uint8_t make_code, KeyModifiers modifiers,
                                           CapsLock caps_lock) {
    const auto character = std::ranges::find_if(
        character_keys, [make_code](const CharacterKey& key) { return key.scan == make_code; });
    if (character != character_keys.end()) {
        return character_key_stroke(*character, modifiers, caps_lock);
    }
    const auto named = std::ranges::find_if(named_keys, [make_code](const NamedKey& key) {
        return is_main_named_key(key) && make_code_of(std::uint8_t(key.plain >> 8)) == make_code;
    });
    if (named == named_keys.end()) {
        return std::nullopt;
    }
    return stroke(word_for(*named, modifiers), held_shift_flags(modifiers));
}

// The case of a one-letter name does not matter: "A" without Shift types 'a'. Caps Lock plays no
// part here, and a punctuation character used as a name gives nothing.
std::optional<KeyStroke> key_for(std::string_view name, KeyModifiers modifiers) {
    if (const CharacterKey* key = character_key_named(name)) {
        return stroke(word_for(named_form(*key), modifiers), held_shift_flags(modifiers));
    }
    return named_key_stroke(name, modifiers);
}

std::optional<KeyStroke> key_for_character(char character) {
    switch (character) {
    // These must be handled before the search below, because character_keys has no entry for them.
    // A tab or backspace thus always comes from its own key, not from Ctrl with a letter.
    case carriage_return: return key_for("Enter");
    case tab: return key_for("Tab");
    case backspace: return key_for("BS");
    case escape: return key_for("Esc");
    case space: return key_for("Space");
    default: break;
    }
    for (const CharacterKey& key : character_keys) {
        if (key.plain == character) {
            return KeyStroke{key.scan, std::uint8_t(character), 0};
        }
        if (key.shifted == character) {
            // The shift flag is made up to match the character, as if Shift had been held: 'A'
            // gives scan 1Eh, character 41h and left_shift.
            return KeyStroke{key.scan, std::uint8_t(character), bda::keyboard_flag::left_shift};
        }
    }
    // Other control characters, NUL and characters outside the US layout end here.
    return std::nullopt;
}

// Expects the scan byte of a key word, not a make code: F11's make code 57h passed in would be
// read as Shift-F4 and give 3Eh. The three ranges and the alias table do not overlap, so the order
// of the tests is free.
std::uint8_t make_code_of(std::uint8_t key_scan) {
    if (key_scan >= shifted_f1_scan && key_scan <= alt_f10_scan) {
        // The remainder drops the Shift, Ctrl or Alt group: Ctrl-F1 is 5Eh - 54h = 10, remainder
        // 0, so 3Bh; Alt-F10 is 71h - 54h = 29, remainder 9, so 44h.
        return std::uint8_t(f1_make_code + (key_scan - shifted_f1_scan) % function_keys_per_group);
    }
    if (key_scan >= f11_scan && key_scan <= alt_f12_scan) {
        // An even distance from 85h means F11: Alt-F11 is 8Bh - 85h = 6, giving 57h, while Alt-F12
        // at 8Ch is 7 away and gives 58h.
        return (key_scan - f11_scan) % 2 == 0 ? f11_make_code : f12_make_code;
    }
    if (key_scan >= alt_digit_first_scan && key_scan <= alt_equals_scan) {
        // The run goes on past the digits to the - and = keys, whose scans follow that of 0:
        // Alt-minus 82h gives 0Ch and Alt-= 83h gives 0Dh.
        return std::uint8_t(first_digit_key_scan + key_scan - alt_digit_first_scan);
    }
    const auto alias = std::ranges::find_if(
        scan_aliases, [key_scan](const ScanAlias& entry) { return entry.key_scan == key_scan; });
    // A scan code found nowhere above is taken to be the make code already, as with Enter's 1Ch.
    return alias != scan_aliases.end() ? alias->make_code : key_scan;
}

} // namespace pc
