#pragma once
// The keyboard part of the system BIOS: the keyboard interrupt (INT 09h), which takes each key
// from the keyboard controller into the buffer in the BIOS data area and keeps the shift flags
// at 0040:0017, and the keyboard services of INT 16h (IBM PC/AT Technical Reference; Ralf
// Brown's interrupt list, INT 16h).
//
// Without an enhanced keyboard the BIOS is that of an 84-key AT: functions 05h, 10h, 11h and 12h
// do not exist (they return with the registers unchanged), keys the 84-key keyboard lacks are
// not stored, and the cursor keys are the keypad's (character 00h). With one, 05h/10h/11h/12h
// are there, and 00h/01h give the keys in the old form: the grey keys' E0h becomes 00h, and keys
// the old BIOS never gave (scan codes above 84h, such as F11 or a stored FFFFh) are taken out
// of the buffer and passed over.
//
// Every look for a key (00h, 01h, 10h, 11h) is told to the machine's observers, with whether it
// found one; the waiting functions enable interrupts and look again and again, each look costing
// the cycles of the BIOS loop, so time passes and hardware interrupts come meanwhile. The other
// functions leave the interrupt flag as the INT left it (clear): the real BIOS enables
// interrupts on every entry, which differs only for a caller that had them disabled with an
// interrupt waiting, and a status call is what programs repeat most.
#include "pc/board/board.hpp"
#include "pc/input/key_table.hpp"
#include "pc/input/keyboard_buffer.hpp"
#include "pc/input/keyboard_controller.hpp"
#include "pc/input/scan_code_translator.hpp"

namespace pc {

namespace keyboard_service {
inline constexpr std::uint8_t read = 0x00;
inline constexpr std::uint8_t status = 0x01;
inline constexpr std::uint8_t shift_flags = 0x02;
inline constexpr std::uint8_t typematic = 0x03;
inline constexpr std::uint8_t keyclick = 0x04;
inline constexpr std::uint8_t store = 0x05;
inline constexpr std::uint8_t capabilities = 0x09;
inline constexpr std::uint8_t keyboard_id = 0x0A;
inline constexpr std::uint8_t extended_read = 0x10;
inline constexpr std::uint8_t extended_status = 0x11;
inline constexpr std::uint8_t extended_shift_flags = 0x12;
} // namespace keyboard_service

inline constexpr std::uint8_t keyboard_hardware_interrupt = 0x09;
inline constexpr std::uint8_t keyboard_service_interrupt = 0x16;

class KeyboardBios {
  public:
    explicit KeyboardBios(Board& board);

    // A key pressed on the keyboard, with the shift keys given held down from now until the
    // next key arrives. It enters the buffer through INT 09h when the processor takes the
    // keyboard interrupt.
    void press(const KeyStroke& stroke);
    // A code sent by the keyboard (scan code set 1: make, break, E0h), translated by INT 09h.
    void send_scan_code(std::uint8_t code) { controller_.send(code); }
    // Puts a key word straight into the buffer, as INT 16h function 05h does; false when full.
    bool store_key(std::uint16_t key) { return buffer_.push(key); }
    bool buffer_empty() const { return buffer_.empty(); }

  private:
    // Which form of the keys a function gives.
    enum class KeyForm { compatible, extended };

    void keyboard_interrupt(Registers& registers);
    // Inlined into the vector's handler, with the status call, which programs poll.
    [[gnu::always_inline]] void service(Registers& registers);

    void read_key(Registers& registers);
    [[gnu::always_inline]] void check_key(Registers& registers);
    // A status look that reports what it finds.
    [[gnu::always_inline]] void check(KeyForm form, std::uint8_t service, Registers& registers);
    void read_shift_flags(Registers& registers);
    void store_key_service(Registers& registers);
    void capabilities(Registers& registers);
    void keyboard_id(Registers& registers);
    void unknown(Registers& registers);
    void read_extended_key(Registers& registers);
    void check_extended_key(Registers& registers);
    void read_extended_shift_flags(Registers& registers);

    void accept(const KeyStroke& stroke);
    void store(const KeyStroke& stroke);
    void hold_shift_keys(std::uint8_t shift_flags);
    std::optional<std::uint16_t> stored_form(const KeyStroke& stroke) const;
    // Inlined into the status functions, which programs poll.
    [[gnu::always_inline]] MaybeKey look(KeyForm form);
    // An enhanced keyboard's buffer read in the compatible form: keys that have none are dropped.
    [[gnu::noinline]] MaybeKey first_compatible_key(MaybeKey key);
    std::uint16_t wait_and_take(KeyForm form);
    void report(MaybeKey key, Registers& registers) const;

    std::uint8_t flags_byte(std::uint16_t offset) const;
    void set_flags_byte(std::uint16_t offset, std::uint8_t value);

    Board& board_;
    // Told of every look: held here, a load nearer than the board's.
    MachineEvents& events_;
    bool enhanced_;
    std::uint64_t look_cycles_;
    KeyboardBuffer buffer_;
    KeyboardController controller_;
    ScanCodeTranslator scan_codes_;
};

} // namespace pc
