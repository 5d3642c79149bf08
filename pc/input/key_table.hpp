#pragma once
// The keys of an IBM PC keyboard (US layout) as the BIOS stores them in its buffer: a scan code
// in the high byte of the key word and a character in the low byte. The headless key script and
// the terminal driver both turn what they are given into these strokes.
//
// Key table (IBM PC/AT and enhanced keyboard BIOS key words; scan code : character, hex)
//
//   key        plain   Shift   Ctrl    Alt       key        plain   Shift   Ctrl    Alt
//   F1..F10    3B..44  54..5D  5E..67  68..71    Esc        01:1B   01:1B   01:1B   01:00
//   F11        85      87      89      8B        Tab        0F:09   0F:00   94:00   A5:00
//   F12        86      88      8A      8C        BS         0E:08   0E:08   0E:7F   0E:00
//   Up         48:E0   48:E0   8D:E0   98:00     Enter      1C:0D   1C:0D   1C:0A   1C:00
//   Down       50:E0   50:E0   91:E0   A0:00     Space      39:20   39:20   39:20   39:20
//   Left       4B:E0   4B:E0   73:E0   9B:00     A..Z       1E:61.. 1E:41.. 1E:01.. 1E:00..
//   Right      4D:E0   4D:E0   74:E0   9D:00     1..9, 0    02:31.. 02:21.. (1)     78..81:00
//   Home       47:E0   47:E0   77:E0   97:00     (1) only Ctrl-2 03:00 and Ctrl-6 07:1E
//   End        4F:E0   4F:E0   75:E0   9F:00     Function and Alt keys have character 00.
//   PgUp       49:E0   49:E0   84:E0   99:00     The cursor keys are the grey keys of the
//   PgDn       51:E0   51:E0   76:E0   A1:00     enhanced keyboard, character E0: the BIOS
//   Ins        52:E0   52:E0   92:E0   A2:00     gives them so through INT 16h 10h/11h and
//   Del        53:E0   53:E0   93:E0   A3:00     as 00 through 00h/01h; on a keyboard without
//                                                them (84 keys) they are the keypad's, 00.
//
// With several shift keys held, Alt counts before Ctrl and Ctrl before Shift; every key held is
// in the stroke's shift flags (Shift as the left Shift key). Letters, digits and punctuation
// typed as characters have their key's scan code and, when the US layout needs Shift for them,
// the left Shift key held. Names are matched without regard to
// case: "F1".."F12", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
// "Enter", "Esc", "Tab", "BS", "Space", a letter "A".."Z" or a digit "0".."9". A letter or digit
// named without modifiers is the unshifted key ('a', '1').
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct KeyStroke {
    std::uint8_t scan = 0;        // high byte of the BIOS key word
    std::uint8_t character = 0;   // low byte of the BIOS key word
    std::uint8_t shift_flags = 0; // shift keys held, as in the BIOS flags at 0040:0017
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;

    constexpr std::uint16_t word() const { return std::uint16_t((scan << 8) | character); }
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The character of the grey cursor keys of an enhanced keyboard.
inline constexpr std::uint8_t grey_key_character = 0xE0;

// A named key, with the shift keys held; nothing when the name is unknown or the combination
// gives no key on a PC (Ctrl-1, for example).
std::optional<KeyStroke> key_for(std::string_view name, KeyModifiers modifiers = {});

// A printable character (20h to 7Eh) or CR, Tab, BS or Esc as typed on the keyboard.
std::optional<KeyStroke> key_for_character(char character);

// Whether Caps Lock is on: letters then come as with Shift, and with Shift as without.
enum class CapsLock { off, on };

// The key word of the main keyboard's key with this make code (scan code set 1), the shift keys
// held: the character keys, the function keys, Esc, BS, Tab, Enter and Space. Nothing for a
// combination that gives no key and for any other code (a shift or lock key, the keypad, which
// the keyboard BIOS translates itself). Ctrl and Alt with punctuation give what the enhanced
// keyboard's BIOS gives.
std::optional<KeyStroke> key_for_make_code(std::uint8_t make_code, KeyModifiers modifiers,
                                           CapsLock caps_lock = CapsLock::off);

// The make code that the keyboard sends for a key word's scan code: the BIOS gives shifted,
// Ctrl and Alt forms of some keys scan codes of their own (Ctrl-F1 5Eh is the F1 key, 3Bh).
std::uint8_t make_code_of(std::uint8_t key_scan);

} // namespace pc
