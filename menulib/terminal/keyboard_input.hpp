#pragma once
// The keyboard side of the terminal driver: the hardware keyboard read into the run time's
// type-ahead ring, stuffed text delivered as if typed, and every key translated through the
// tables of the current key mode when it is peeked or taken.
#include "guest/processor.hpp"
#include "guest/program.hpp"
#include "menulib/terminal/machine_services.hpp"

#include <cstdint>
#include <optional>

namespace menulib {

struct KeyboardState {
    // The ring lives in the run time's memory; head and tail are byte indices into it.
    guest::FarPtr ring;
    std::uint16_t ring_size = 0;
    std::uint16_t head = 0;
    std::uint16_t tail = 0;
    guest::FarPtr stuffed_text;
    std::uint16_t stuffed_count = 0;
    std::uint8_t key_mode = 0;
    std::int16_t current_key_code = 0;
    std::int16_t last_key_code = 0;
    std::uint8_t last_character = 0;
    std::uint8_t last_scan_code = 0; // 0 when DOS delivered the key
    bool enhanced_keyboard = false;
};

class KeyboardInput {
  public:
    KeyboardInput(guest::Processor& cpu, KeyboardState& state)
        : cpu_(cpu), state_(state), dos_(cpu) {}

    KeyboardState& state() { return state_; }

    void set_type_ahead(guest::FarPtr buffer, std::uint16_t size);
    void clear_type_ahead();
    void set_stuffed_text(guest::FarPtr text, std::uint16_t count);
    // Classes of the next key; 0 when none waits.
    std::uint16_t peek_key();
    std::uint16_t get_key();
    std::uint16_t peek_key_when_typed();
    // Points interrupt 23h at a routine of the program's own that returns at once.
    void install_ctrl_c_handler(guest::ProgramContext& program);

  private:
    bool has_ring() const { return state_.ring_size != 0; }
    bool ring_empty() const { return state_.head == state_.tail; }
    std::uint16_t next_index(std::uint16_t index) const;
    void empty_ring();
    void put_in_ring(std::uint16_t key);
    std::uint16_t take_from_ring();
    std::uint8_t next_stuffed_character();
    std::uint8_t take_stuffed_character();

    std::optional<std::uint16_t> read_hardware_key();
    std::optional<std::uint16_t> read_bios_key();
    std::optional<std::uint16_t> read_dos_key();
    std::uint16_t wait_for_dos_key();
    void drain();
    std::uint16_t translate(std::uint16_t key);
    std::uint16_t peek_without_ring();
    std::uint16_t get_without_ring();

    guest::Processor& cpu_;
    KeyboardState& state_;
    guest::Dos dos_;
};

} // namespace menulib
