#pragma once
// The 8042 keyboard controller as the BIOS and programs see it: the output buffer at port 60h
// holding the make code of the last key, the status register at port 64h, and interrupt
// request 1 raised when a code arrives. Keys pressed while the buffer is still full wait in the
// keyboard's own queue; the next one follows about a millisecond after the buffer is read, the
// time the keyboard takes to send a byte.
//
// A key arrives in one of two ways. As the codes a keyboard sends (scan code set 1, as the
// controller translates them for the BIOS: make and break codes, E0h before a grey key), which
// the BIOS translates itself, from a window that sees the host keyboard's keys go down and up.
// Or as the stroke that the BIOS is to store (key word and shift keys held), from a key script
// or a terminal, which know only the keys typed: port 60h then shows that key's make code, and
// no prefix bytes or break codes are sent. (IBM PC/AT Technical Reference, keyboard controller;
// Intel 8042 data sheet.)
#include "pc/board/board.hpp"
#include "pc/input/key_table.hpp"

#include <deque>
#include <optional>

namespace pc {

namespace keyboard_port {
inline constexpr std::uint16_t data = 0x60;
inline constexpr std::uint16_t status = 0x64; // read: status; write: controller command
} // namespace keyboard_port

namespace keyboard_status {
inline constexpr std::uint8_t output_buffer_full = 0x01;
inline constexpr std::uint8_t system_flag = 0x04;      // set once the self test has passed
inline constexpr std::uint8_t keyboard_enabled = 0x10; // the keyboard lock is not engaged
} // namespace keyboard_status

namespace keyboard_command {
// Pulses the processor's reset line: the usual way to restart an AT from a program.
inline constexpr std::uint8_t pulse_reset = 0xFE;
} // namespace keyboard_command

class KeyboardController : public IoDevice {
  public:
    explicit KeyboardController(Board& board);
    ~KeyboardController() override;
    KeyboardController(const KeyboardController&) = delete;
    KeyboardController& operator=(const KeyboardController&) = delete;

    // A key pressed on the keyboard.
    void press(const KeyStroke& stroke);
    // A code the keyboard sends.
    void send(std::uint8_t code);
    // The stroke whose make code is in the output buffer, if that is the code given; none for a
    // code the keyboard sent.
    std::optional<KeyStroke> stroke_for(std::uint8_t make_code) const;

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;

  private:
    struct Arrival {
        std::uint8_t code;
        std::optional<KeyStroke> stroke; // none for a code the keyboard sent
    };
    void arrive(const Arrival& arrival);
    void load(const Arrival& arrival);
    void send_next_later();

    Board& board_;
    std::optional<KeyStroke> latched_;
    std::uint8_t output_ = 0;
    bool output_full_ = false;
    std::deque<Arrival> waiting_;
    std::optional<Scheduler::EventId> sending_;
};

} // namespace pc
