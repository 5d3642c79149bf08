#pragma once
// The keyboard BIOS's translation of the codes that the keyboard sends (scan code set 1, as the
// keyboard controller passes them on): the make and break codes of the shift, Ctrl and Alt keys
// and the presses of the lock keys keep the flags at 0040:0017, 0040:0018 and 0040:0096; E0h
// marks the grey keys of the enhanced keyboard; the keypad gives its digits with Num Lock or
// Shift and its cursor keys otherwise, and keypad digits typed with Alt held give the character
// of their number when Alt is let go. The other keys give the key word of their key with the
// shift keys held. A key held down sends its make code again and again (the typematic repeat),
// each one a key. (IBM PC/AT Technical Reference, keyboard BIOS; IBM enhanced keyboard's scan
// codes.)
#include "pc/core/memory.hpp"
#include "pc/input/key_table.hpp"

#include <optional>

namespace pc {

class ScanCodeTranslator {
  public:
    explicit ScanCodeTranslator(Memory& memory) : memory_(memory) {}

    // The key to store for this code, when it gives one.
    std::optional<KeyStroke> translate(std::uint8_t code);

  private:
    bool shift_key(std::uint8_t make_code, bool grey, bool released);
    std::optional<KeyStroke> alt_released();
    void lock_key(std::uint8_t flag, std::uint8_t down_flag, bool released);
    std::optional<KeyStroke> keypad_key(std::uint8_t make_code);
    std::optional<KeyStroke> grey_key(std::uint8_t make_code) const;
    KeyModifiers held() const;
    std::optional<KeyStroke> with_flags(std::uint16_t word) const;

    std::uint8_t flags(std::uint16_t offset) const;
    void set_flag(std::uint16_t offset, std::uint8_t flag, bool on);

    Memory& memory_;
};

} // namespace pc
