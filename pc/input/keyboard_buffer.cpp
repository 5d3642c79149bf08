/*
 * Changes the ring of key words in emulated memory: push stores at the tail, pop advances the
 * head, and key_at checks both pointers before a key is read.
 */
#include "pc/input/keyboard_buffer.hpp"

namespace pc {

void KeyboardBuffer::reset() {
    write_word(bda::keyboard_buffer_start, standard_start);
    write_word(bda::keyboard_buffer_end, standard_end);
    write_word(bda::keyboard_buffer_head, standard_start);
    write_word(bda::keyboard_buffer_tail, standard_start);
}

MaybeKey KeyboardBuffer::key_at(std::uint16_t head, std::uint16_t tail) const {
    const Ring buffer = ring();
    if (!buffer.holds(head) || !buffer.holds(tail)) {
        return MaybeKey{};
    }
    return MaybeKey{read_word(head)};
}

void KeyboardBuffer::pop() {
    if (!empty()) {
        // empty() also answers true for unsound pointers, so the head passed to after() lies in
        // the ring.
        write_word(bda::keyboard_buffer_head, ring().after(read_word(bda::keyboard_buffer_head)));
    }
}

bool KeyboardBuffer::push(std::uint16_t key) {
    const Ring buffer = ring();
    std::uint16_t head = read_word(bda::keyboard_buffer_head);
    std::uint16_t tail = read_word(bda::keyboard_buffer_tail);
    if (!buffer.holds(head) || !buffer.holds(tail)) {
        head = tail = buffer.start;
        write_word(bda::keyboard_buffer_head, head);
    }
    const std::uint16_t next_tail = buffer.after(tail);
    // Full: with the standard ring, head 1Eh and tail 3Ch, the next tail wraps to 1Eh.
    if (next_tail == head) {
        return false;
    }
    write_word(tail, key);
    write_word(bda::keyboard_buffer_tail, next_tail);
    return true;
}

} // namespace pc
