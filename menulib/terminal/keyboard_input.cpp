/*
 * Delivers key classes from three sources: stuffed text, a ring of keys kept in the guest's
 * memory, and the BIOS or DOS keyboard calls. With a ring, drain moves the hardware's keys into it
 * before a peek or a take, and stuffed characters go ahead of ringed ones; with a ring size of 0
 * DOS is asked directly. The ring holds raw keys, which are translated again when peeked or taken,
 * so a change of mode also applies to keys already waiting. Translation leaves the matching code
 * in current_key_code beside the class it returns.
 */
#include "menulib/terminal/keyboard_input.hpp"

#include "menulib/terminal/key_translation.hpp"

namespace menulib {

namespace {
constexpr std::uint16_t key_word_size = 2;
constexpr std::uint16_t extended_key_base = 0x100;
constexpr std::uint8_t extended_prefix = 0x00;
constexpr std::uint8_t enhanced_extended_prefix = 0xE0;
constexpr std::uint8_t semicolon = ';';
constexpr std::uint8_t enter = 0x0D;
constexpr std::uint8_t dos_character_waiting = 0xFF;

// A status call that no service answers leaves the flags as they were: start from "nothing
// waits" so that a missing service cannot deliver phantom keys.
guest::Registers status_call(std::uint8_t function) {
    guest::Registers registers;
    registers.set_ah(function);
    registers.set_zero(true);
    return registers;
}
} // namespace

void KeyboardInput::set_type_ahead(guest::FarPtr buffer, std::uint16_t size) {
    state_.ring = buffer;
    state_.ring_size = size;
    empty_ring();
}

void KeyboardInput::empty_ring() {
    state_.head = 0;
    state_.tail = 0;
}

// Steps by one key word and wraps: with a size of 16 the index after 14 is 0. The sum is taken in
// 32 bits so that an index near 65535 cannot overflow before the comparison.
std::uint16_t KeyboardInput::next_index(std::uint16_t index) const {
    const auto next = std::uint32_t(index) + key_word_size;
    return next >= state_.ring_size ? std::uint16_t(0) : std::uint16_t(next);
}

void KeyboardInput::put_in_ring(std::uint16_t key) {
    const std::uint16_t next_tail = next_index(state_.tail);
    // One slot stays unused, because head equal to tail has to mean empty: a 16-byte ring holds 7
    // keys.
    if (next_tail == state_.head) {
        return; // full: the key is lost, as on a full BIOS buffer
    }
    const guest::FarPtr at = state_.ring.plus(state_.tail);
    cpu_.poke16(at.segment, at.offset, key);
    state_.tail = next_tail;
}

std::uint16_t KeyboardInput::take_from_ring() {
    const guest::FarPtr at = state_.ring.plus(state_.head);
    const std::uint16_t key = cpu_.peek16(at.segment, at.offset);
    state_.head = next_index(state_.head);
    return key;
}

void KeyboardInput::clear_type_ahead() {
    // Draining first brings the keys still waiting in the hardware into the ring, so that they are
    // thrown away with the rest.
    drain();
    empty_ring();
    state_.stuffed_count = 0;
}

void KeyboardInput::set_stuffed_text(guest::FarPtr text, std::uint16_t count) {
    state_.stuffed_text = text;
    state_.stuffed_count = count;
}

std::uint8_t KeyboardInput::next_stuffed_character() {
    const std::uint8_t character =
        cpu_.peek8(state_.stuffed_text.segment, state_.stuffed_text.offset);
    // A semicolon in the text acts as Enter, so A;B arrives as 41h, 0Dh, 42h.
    return character == semicolon ? enter : character;
}

std::uint8_t KeyboardInput::take_stuffed_character() {
    const std::uint8_t character = next_stuffed_character();
    state_.stuffed_text = state_.stuffed_text.plus(1);
    // Callers check for a nonzero count first; from 0 this would wrap to 65535.
    --state_.stuffed_count;
    return character;
}

std::uint16_t KeyboardInput::translate(std::uint16_t key) {
    state_.current_key_code = std::int16_t(menulib::translate(code_table(), key));
    return menulib::translate(class_table_for_mode(state_.key_mode), key);
}

std::optional<std::uint16_t> KeyboardInput::read_bios_key() {
    // The status call comes first because the read call waits until a key is there.
    guest::Registers registers = status_call(keyboard_function::status_extended);
    cpu_.interrupt(interrupt_number::keyboard, registers);
    if (registers.zero()) {
        return std::nullopt;
    }
    registers = {};
    registers.set_ah(keyboard_function::read_extended);
    cpu_.interrupt(interrupt_number::keyboard, registers);
    state_.last_character = registers.al();
    state_.last_scan_code = registers.ah();
    if (registers.al() == extended_prefix || registers.al() == enhanced_extended_prefix) {
        // Extended keys are lifted above the character range: AL 0 with AH 48h gives 148h, while a
        // plain "a" gives 61h.
        return std::uint16_t(extended_key_base + registers.ah());
    }
    return registers.al();
}

std::optional<std::uint16_t> KeyboardInput::read_dos_key() {
    guest::Registers registers = status_call(dos_function::direct_console);
    registers.set_dl(dos_value::console_input_request);
    dos_.call(registers);
    if (registers.zero()) {
        return std::nullopt;
    }
    state_.last_character = registers.al();
    state_.last_scan_code = 0;
    if (registers.al() != extended_prefix) {
        return registers.al();
    }
    // DOS hands an extended key over as 0 and then its scan code.
    registers = {};
    registers.set_ah(dos_function::direct_console);
    registers.set_dl(dos_value::console_input_request);
    dos_.call(registers);
    return std::uint16_t(extended_key_base + registers.al());
}

std::optional<std::uint16_t> KeyboardInput::read_hardware_key() {
    return state_.enhanced_keyboard ? read_bios_key() : read_dos_key();
}

void KeyboardInput::drain() {
    if (!has_ring()) {
        return;
    }
    while (const std::optional<std::uint16_t> key = read_hardware_key()) {
        // The class is judged under the mode in force now. A flushing key empties the ring before
        // it is stored, so it is then the only key there; stuffed text is left alone.
        const std::uint16_t key_class = translate(*key);
        if (key_class >= key_class::first_flushing && key_class <= key_class::last_flushing) {
            empty_ring();
        }
        put_in_ring(*key);
    }
}

std::uint16_t KeyboardInput::peek_key() {
    if (!has_ring()) {
        return peek_without_ring();
    }
    drain();
    if (state_.stuffed_count != 0) {
        return translate(next_stuffed_character());
    }
    if (!ring_empty()) {
        const guest::FarPtr at = state_.ring.plus(state_.head);
        return translate(cpu_.peek16(at.segment, at.offset));
    }
    return key_class::none;
}

std::uint16_t KeyboardInput::get_key() {
    if (!has_ring()) {
        return get_without_ring();
    }
    std::uint16_t key_class = key_class::none;
    // Polls with no time limit: the call returns only once a key or a stuffed character is there.
    for (;;) {
        drain();
        if (state_.stuffed_count != 0) {
            key_class = translate(take_stuffed_character());
            break;
        }
        if (!ring_empty()) {
            key_class = translate(take_from_ring());
            break;
        }
    }
    // A take records its code here; a peek leaves last_key_code as it was.
    state_.last_key_code = state_.current_key_code;
    return key_class;
}

std::uint16_t KeyboardInput::peek_without_ring() {
    if (state_.stuffed_count != 0) {
        return translate(next_stuffed_character());
    }
    guest::Registers registers;
    registers.set_ah(dos_function::input_status);
    dos_.call(registers);
    if (registers.al() != dos_character_waiting) {
        return key_class::none;
    }
    // DOS tells only that a character waits, not which: the code is learnt when it is taken.
    state_.current_key_code = 0;
    return key_class::ordinary;
}

std::uint16_t KeyboardInput::wait_for_dos_key() {
    for (;;) {
        if (const std::optional<std::uint16_t> key = read_dos_key()) {
            return *key;
        }
    }
}

std::uint16_t KeyboardInput::get_without_ring() {
    const std::uint16_t key_class = state_.stuffed_count != 0 ? translate(take_stuffed_character())
                                                              : translate(wait_for_dos_key());
    state_.last_key_code = state_.current_key_code;
    return key_class;
}

std::uint16_t KeyboardInput::peek_key_when_typed() {
    guest::Registers registers = status_call(keyboard_function::status);
    cpu_.interrupt(interrupt_number::keyboard, registers);
    if (registers.zero()) {
        return key_class::none;
    }
    // A key waiting in the BIOS opens the way, but the class returned may belong to stuffed text
    // or an older ring key, which peek_key puts first.
    return peek_key();
}

void KeyboardInput::install_ctrl_c_handler(guest::ProgramContext& program) {
    const guest::FarPtr routine = program.install_handler([](guest::Registers&) {});
    dos_.set_vector(interrupt_number::ctrl_c, routine);
}

} // namespace menulib
