#include "pc/input/keyboard_buffer.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"

namespace pc {

namespace {
// The smallest ring that can hold a key: two words.
constexpr std::uint16_t smallest_ring_bytes = 4;
} // namespace

void KeyboardBuffer::reset() {
    write_word(bda::keyboard_buffer_start, standard_start);
    write_word(bda::keyboard_buffer_end, standard_end);
    write_word(bda::keyboard_buffer_head, standard_start);
    write_word(bda::keyboard_buffer_tail, standard_start);
}

std::optional<std::uint16_t> KeyboardBuffer::front() const {
    const Ring buffer = ring();
    const std::uint16_t head = read_word(bda::keyboard_buffer_head);
    const std::uint16_t tail = read_word(bda::keyboard_buffer_tail);
    if (head == tail || !buffer.holds(head) || !buffer.holds(tail)) {
        return std::nullopt;
    }
    return read_word(head);
}

void KeyboardBuffer::pop() {
    if (!empty()) {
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
    if (next_tail == head) {
        return false;
    }
    write_word(tail, key);
    write_word(bda::keyboard_buffer_tail, next_tail);
    return true;
}

KeyboardBuffer::Ring KeyboardBuffer::ring() const {
    const Ring given{read_word(bda::keyboard_buffer_start), read_word(bda::keyboard_buffer_end)};
    const bool usable = given.start < given.end && (given.end - given.start) % 2 == 0 &&
                        given.end - given.start >= smallest_ring_bytes;
    return usable ? given : Ring{standard_start, standard_end};
}

std::uint16_t KeyboardBuffer::read_word(std::uint16_t offset) const {
    return memory_.read16(FarPtr{memory_map::bios_data_segment, offset});
}

void KeyboardBuffer::write_word(std::uint16_t offset, std::uint16_t value) {
    memory_.write16(FarPtr{memory_map::bios_data_segment, offset}, value);
}

} // namespace pc
