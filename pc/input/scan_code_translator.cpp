/*
 * Turns the bytes a keyboard sends into the key words and shift flags that the BIOS stores, one
 * byte per call. Shift, Ctrl, Alt and lock keys change flags and give no stroke; other keys are
 * looked up by group: grey keys, the keypad, then the rest. What must be remembered between bytes,
 * such as a prefix just seen or a number being typed with Alt, is kept in the BIOS data area,
 * where programs can read and change it too. So bytes must be passed in the order they were sent,
 * breaks included.
 */
#include "pc/input/scan_code_translator.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace pc {

namespace {

constexpr std::uint8_t grey_prefix = 0xE0;
constexpr std::uint8_t break_bit = 0x80;

// 0040:0018: the keys down at the moment.
namespace flags_2 {
constexpr std::uint8_t left_ctrl = 0x01;
constexpr std::uint8_t left_alt = 0x02;
constexpr std::uint8_t scroll_lock_down = 0x10;
constexpr std::uint8_t num_lock_down = 0x20;
constexpr std::uint8_t caps_lock_down = 0x40;
} // namespace flags_2

// 0040:0096.
namespace flags_3 {
constexpr std::uint8_t last_code_grey = 0x02;
constexpr std::uint8_t right_ctrl = 0x04;
constexpr std::uint8_t right_alt = 0x08;
} // namespace flags_3

// 0040:0019: the number typed on the keypad with Alt held.
constexpr std::uint16_t alt_keypad_number = 0x19;

namespace make {
constexpr std::uint8_t ctrl = 0x1D;
constexpr std::uint8_t left_shift = 0x2A;
constexpr std::uint8_t right_shift = 0x36;
constexpr std::uint8_t alt = 0x38;
constexpr std::uint8_t caps_lock = 0x3A;
constexpr std::uint8_t num_lock = 0x45;
constexpr std::uint8_t scroll_lock = 0x46;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t slash = 0x35;
} // namespace make

// The keypad's keys with the cursor key each stands for without Num Lock (the 5 has none).
struct KeypadKey {
    std::uint8_t make_code;
    char digit;
    std::string_view cursor_key;
};
// These codes serve two sets of keys: sent alone they are the keypad, and after E0h the grey
// cursor keys, which grey_key finds here as well.
constexpr std::array keypad_keys{
    KeypadKey{0x47, '7', "Home"}, KeypadKey{0x48, '8', "Up"},   KeypadKey{0x49, '9', "PgUp"},
    KeypadKey{0x4B, '4', "Left"}, KeypadKey{0x4C, '5', ""},     KeypadKey{0x4D, '6', "Right"},
    KeypadKey{0x4F, '1', "End"},  KeypadKey{0x50, '2', "Down"}, KeypadKey{0x51, '3', "PgDn"},
    KeypadKey{0x52, '0', "Ins"},  KeypadKey{0x53, '.', "Del"},
};

// The keypad's operators: plain (and with Shift), Ctrl, Alt.
struct KeypadOperator {
    std::uint8_t make_code;
    std::uint16_t plain;
    std::uint16_t ctrl;
    std::uint16_t alt;
};
// The high byte of a word is the scan code and the low byte the character: 372Ah is code 37h with
// an asterisk.
constexpr std::array keypad_operators{
    KeypadOperator{0x37, 0x372A, 0x9600, 0x3700},
    KeypadOperator{0x4A, 0x4A2D, 0x8E00, 0x4A00},
    KeypadOperator{0x4E, 0x4E2B, 0x9000, 0x4E00},
};
constexpr std::uint16_t ctrl_keypad_5 = 0x8F00;

// The grey Enter and slash: plain, Ctrl, Alt.
constexpr std::uint16_t grey_enter[] = {0xE00D, 0xE00A, 0xA600};
constexpr std::uint16_t grey_slash[] = {0xE02F, 0x9500, 0xA400};

constexpr int decimal = 10;

// Alt wins when Ctrl is held as well.
std::uint16_t form(const std::uint16_t (&forms)[3], KeyModifiers modifiers) {
    return modifiers.alt ? forms[2] : modifiers.ctrl ? forms[1] : forms[0];
}

const KeypadKey* keypad_key_of(std::uint8_t make_code) {
    const auto found = std::ranges::find_if(
        keypad_keys, [make_code](const KeypadKey& key) { return key.make_code == make_code; });
    return found != keypad_keys.end() ? &*found : nullptr;
}

const KeypadOperator* keypad_operator_of(std::uint8_t make_code) {
    const auto found = std::ranges::find_if(
        keypad_operators, [make_code](const auto& key) { return key.make_code == make_code; });
    return found != keypad_operators.end() ? &*found : nullptr;
}

} // namespace

std::optional<KeyStroke> ScanCodeTranslator::translate(std::uint8_t code) {
    // The prefix is only noted, and the next byte uses it up. E0h 48h is the grey Up key: the
    // first call gives nothing, the second finds the flag, clears it and goes to grey_key.
    if (code == grey_prefix) {
        set_flag(bda::keyboard_flags_3, flags_3::last_code_grey, true);
        return std::nullopt;
    }
    const bool grey = (flags(bda::keyboard_flags_3) & flags_3::last_code_grey) != 0;
    set_flag(bda::keyboard_flags_3, flags_3::last_code_grey, false);
    const auto make_code = std::uint8_t(code & ~break_bit);
    const bool released = (code & break_bit) != 0;
    // Left Alt is taken before the general test because its release can itself yield a character.
    // shift_key runs first, so the flags stored with that character no longer count this key as
    // held.
    if (make_code == make::alt && released && !grey) {
        shift_key(make_code, grey, released);
        return alt_released();
    }
    // shift_key must stand on the left: it has to see break codes too, or a shift key once pressed
    // would stay down. Releases of other keys end here.
    if (shift_key(make_code, grey, released) || released) {
        return std::nullopt;
    }
    if (grey) {
        return grey_key(make_code);
    }
    // Taken before the general lookup, since what these keys mean depends on Num Lock and on a
    // number being typed with Alt.
    if (keypad_key_of(make_code) || keypad_operator_of(make_code)) {
        return keypad_key(make_code);
    }
    const bool caps = (flags(bda::keyboard_flags) & bda::keyboard_flag::caps_lock) != 0;
    if (auto stroke = key_for_make_code(make_code, held(), caps ? CapsLock::on : CapsLock::off)) {
        stroke->shift_flags = flags(bda::keyboard_flags);
        return stroke;
    }
    return std::nullopt;
}

// True when the code is one of a shift, Ctrl, Alt or lock key, whose flags it has set.
bool ScanCodeTranslator::shift_key(std::uint8_t make_code, bool grey, bool released) {
    switch (make_code) {
    case make::left_shift:
    case make::right_shift:
        // E0h before a shift code: the enhanced keyboard's own shift around a grey key, which
        // the BIOS ignores.
        if (!grey) {
            set_flag(bda::keyboard_flags,
                     make_code == make::left_shift ? bda::keyboard_flag::left_shift
                                                   : bda::keyboard_flag::right_shift,
                     !released);
        }
        // True even for the prefixed shift that was ignored, so that translate does not go on to
        // look it up as a key.
        return true;
    case make::ctrl:
        grey ? set_flag(bda::keyboard_flags_3, flags_3::right_ctrl, !released)
             : set_flag(bda::keyboard_flags_2, flags_2::left_ctrl, !released);
        // Left and right have a bit each, and the common flag is set while either is down. With
        // both held, releasing the left one leaves the flag set because of the right. The common
        // flag is worked out after the single bits are updated.
        set_flag(bda::keyboard_flags, bda::keyboard_flag::ctrl,
                 (flags(bda::keyboard_flags_2) & flags_2::left_ctrl) != 0 ||
                     (flags(bda::keyboard_flags_3) & flags_3::right_ctrl) != 0);
        return true;
    case make::alt:
        grey ? set_flag(bda::keyboard_flags_3, flags_3::right_alt, !released)
             : set_flag(bda::keyboard_flags_2, flags_2::left_alt, !released);
        set_flag(bda::keyboard_flags, bda::keyboard_flag::alt,
                 (flags(bda::keyboard_flags_2) & flags_2::left_alt) != 0 ||
                     (flags(bda::keyboard_flags_3) & flags_3::right_alt) != 0);
        return true;
    case make::caps_lock:
        lock_key(bda::keyboard_flag::caps_lock, flags_2::caps_lock_down, released);
        return true;
    case make::num_lock:
        lock_key(bda::keyboard_flag::num_lock, flags_2::num_lock_down, released);
        return true;
    case make::scroll_lock:
        lock_key(bda::keyboard_flag::scroll_lock, flags_2::scroll_lock_down, released);
        return true;
    default: return false;
    }
}

// A lock key toggles its state when pressed, not again while it is held and repeats.
void ScanCodeTranslator::lock_key(std::uint8_t flag, std::uint8_t down_flag, bool released) {
    const bool down = (flags(bda::keyboard_flags_2) & down_flag) != 0;
    // A held Caps Lock sends 3Ah again and again, then BAh. The first 3Ah toggles the state and
    // marks the key down, the repeats find it down and change nothing, and BAh clears the mark.
    if (!released && !down) {
        set_flag(bda::keyboard_flags, flag, (flags(bda::keyboard_flags) & flag) == 0);
    }
    set_flag(bda::keyboard_flags_2, down_flag, !released);
}

std::optional<KeyStroke> ScanCodeTranslator::alt_released() {
    const std::uint8_t number = flags(alt_keypad_number);
    // 0 stands for no number typed, so Alt pressed and released alone gives no stroke, and neither
    // does Alt with 0.
    if (number == 0) {
        return std::nullopt;
    }
    // Cleared so that the next number starts afresh. The stroke has the number as its character
    // and 0 as its scan code: 65 gives the word 0041h.
    memory_.write8(FarPtr{memory_map::bios_data_segment, alt_keypad_number}, 0);
    return with_flags(number);
}

// The code must be in one of the two keypad tables, as translate has checked; the lookup below is
// used without a null test.
std::optional<KeyStroke> ScanCodeTranslator::keypad_key(std::uint8_t make_code) {
    const KeyModifiers modifiers = held();
    if (const KeypadOperator* key = keypad_operator_of(make_code)) {
        return with_flags(modifiers.alt ? key->alt : modifiers.ctrl ? key->ctrl : key->plain);
    }
    const KeypadKey& key = *keypad_key_of(make_code);
    const bool digit = key.digit >= '0' && key.digit <= '9';
    if (modifiers.alt) {
        if (digit) {
            // Each digit shifts the number one decimal place: 6 then 5 gives 6, then 65. It is
            // kept in a byte and so wraps at 256: 3, 0, 0 ends as 300 - 256 = 44. The digits give
            // no stroke of their own; the character comes when Alt is released.
            const auto number =
                std::uint8_t(flags(alt_keypad_number) * decimal + (key.digit - '0'));
            memory_.write8(FarPtr{memory_map::bios_data_segment, alt_keypad_number}, number);
        }
        return std::nullopt;
    }
    const bool num_lock = (flags(bda::keyboard_flags) & bda::keyboard_flag::num_lock) != 0;
    // Shift reverses Num Lock for the time it is held, so a digit results when just one of the two
    // is on. The 7 then gives 4737h. With Ctrl the key is a cursor key whatever Num Lock says.
    if (!modifiers.ctrl && num_lock != modifiers.shift) {
        return with_flags(std::uint16_t((make_code << 8) | std::uint8_t(key.digit)));
    }
    if (key.cursor_key.empty()) {
        return modifiers.ctrl ? with_flags(ctrl_keypad_5) : std::nullopt;
    }
    // Shift is not passed on: without Ctrl, it can be down here only with Num Lock on, where it
    // has done its work by turning the digit into a cursor key.
    std::optional<KeyStroke> cursor = key_for(key.cursor_key, {.ctrl = modifiers.ctrl});
    if (cursor) {
        // The keypad's own cursor keys have character 00h, the grey ones E0h.
        cursor->character = 0;
        cursor->shift_flags = flags(bda::keyboard_flags);
    }
    return cursor;
}

// Num Lock plays no part for the grey keys, and all the held modifiers go into the lookup. The
// character that key_for gives is kept, where keypad_key replaces it with 0.
std::optional<KeyStroke> ScanCodeTranslator::grey_key(std::uint8_t make_code) const {
    const KeyModifiers modifiers = held();
    if (make_code == make::enter) {
        return with_flags(form(grey_enter, modifiers));
    }
    if (make_code == make::slash) {
        return with_flags(form(grey_slash, modifiers));
    }
    const KeypadKey* key = keypad_key_of(make_code);
    if (key == nullptr || key->cursor_key.empty()) {
        return std::nullopt; // Print Screen, the system keys
    }
    std::optional<KeyStroke> cursor = key_for(key->cursor_key, modifiers);
    if (cursor) {
        cursor->shift_flags = flags(bda::keyboard_flags);
    }
    return cursor;
}

// Read from the data area at each call, so a program that changes the shift flags there changes
// how the next key is translated.
KeyModifiers ScanCodeTranslator::held() const {
    const std::uint8_t shift = flags(bda::keyboard_flags);
    return {.shift =
                (shift & (bda::keyboard_flag::left_shift | bda::keyboard_flag::right_shift)) != 0,
            .ctrl = (shift & bda::keyboard_flag::ctrl) != 0,
            .alt = (shift & bda::keyboard_flag::alt) != 0};
}

// Splits a key word into its scan code and character, 4737h into 47h and 37h, and adds the shift
// flags as they are now. A stroke is always returned; the optional type lets callers pass it
// straight on.
std::optional<KeyStroke> ScanCodeTranslator::with_flags(std::uint16_t word) const {
    return KeyStroke{std::uint8_t(word >> 8), std::uint8_t(word), flags(bda::keyboard_flags)};
}

std::uint8_t ScanCodeTranslator::flags(std::uint16_t offset) const {
    return memory_.read8(FarPtr{memory_map::bios_data_segment, offset});
}

// Reads the byte and writes it back with one flag changed, because other keys' flags share it and
// must survive.
void ScanCodeTranslator::set_flag(std::uint16_t offset, std::uint8_t flag, bool on) {
    const std::uint8_t value = flags(offset);
    memory_.write8(FarPtr{memory_map::bios_data_segment, offset},
                   std::uint8_t(on ? value | flag : value & ~flag));
}

} // namespace pc
