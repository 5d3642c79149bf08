#pragma once
// The BIOS keyboard buffer: a ring of key words in the BIOS data area, between the start and
// end offsets at 0040:0080 and 0040:0082, read at the head (0040:001A) and written at the tail
// (0040:001C). Head = tail means empty; the ring holds one key fewer than it has slots. Every
// pointer is read from the data area at each use, since programs may write them (the menu
// library stores keys itself), and checked before it is used: start and end that do not make a
// ring of at least two words are taken as the standard buffer (001Eh to 003Eh); a head or tail
// outside the ring, or not on a word of it, makes the buffer read as empty, and the next key
// stored empties it properly first.
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/memory_map.hpp"

#include <cstdint>

namespace pc {

// A key word, or none. It travels in one machine word: programs ask for keys in tight loops,
// and an optional of a 16-bit word costs a stall at every return.
class MaybeKey {
  public:
    constexpr MaybeKey() = default;
    constexpr explicit MaybeKey(std::uint16_t word) : value_(word | present) {}
    constexpr explicit operator bool() const { return (value_ & present) != 0; }
    constexpr std::uint16_t word() const { return std::uint16_t(value_); }

  private:
    static constexpr std::uint32_t present = 0x10000;
    std::uint32_t value_ = 0;
};

class KeyboardBuffer {
  public:
    // The standard buffer of 16 words at 0040:001E.
    static constexpr std::uint16_t standard_start = 0x1E;
    static constexpr std::uint16_t standard_end = 0x3E;

    explicit KeyboardBuffer(Memory& memory) : memory_(memory) {}

    // Sets up the standard buffer, empty, as the BIOS does at power-on.
    void reset();
    bool empty() const { return !front(); }
    MaybeKey front() const {
        // Head and tail are neighbours: one load gives both.
        static_assert(bda::keyboard_buffer_tail == bda::keyboard_buffer_head + 2);
        const std::uint32_t pointers = memory_.read32(linear_of(bda::keyboard_buffer_head));
        const auto head = std::uint16_t(pointers);
        const auto tail = std::uint16_t(pointers >> 16);
        // An empty buffer, the common answer to a status poll, needs no look at the ring.
        if (head == tail) [[likely]] {
            return MaybeKey{};
        }
        return key_at(head, tail);
    }
    // Removes the key at the head, if any.
    void pop();
    // Adds a key at the tail; false when the buffer is full and the key is dropped.
    bool push(std::uint16_t key);

  private:
    // The key at the head of a buffer that is not empty, if the pointers are sound; out of line,
    // so that a poll of the empty buffer stays short.
    [[gnu::noinline]] MaybeKey key_at(std::uint16_t head, std::uint16_t tail) const;

    struct Ring {
        std::uint16_t start;
        std::uint16_t end;
        bool holds(std::uint16_t pointer) const {
            return pointer >= start && pointer < end && (pointer - start) % 2 == 0;
        }
        std::uint16_t after(std::uint16_t pointer) const {
            const auto next = std::uint16_t(pointer + 2);
            return next >= end ? start : next;
        }
    };
    // The smallest ring that can hold a key: two words.
    static constexpr std::uint16_t smallest_ring_bytes = 4;

    Ring ring() const {
        const Ring given{read_word(bda::keyboard_buffer_start),
                         read_word(bda::keyboard_buffer_end)};
        const bool usable = given.start < given.end && (given.end - given.start) % 2 == 0 &&
                            given.end - given.start >= smallest_ring_bytes;
        return usable ? given : Ring{standard_start, standard_end};
    }
    // No word of the buffer straddles the end of the data segment: its fields lie low in it,
    // and a ring pointer is used only once it is known to lie on a word below the ring's end.
    // So the words are read by linear address, which every status poll can afford.
    static constexpr std::uint32_t linear_of(std::uint16_t offset) {
        return FarPtr{memory_map::bios_data_segment, offset}.linear();
    }
    std::uint16_t read_word(std::uint16_t offset) const {
        return memory_.read16(linear_of(offset));
    }
    void write_word(std::uint16_t offset, std::uint16_t value) {
        memory_.write16(linear_of(offset), value);
    }

    Memory& memory_;
};

} // namespace pc
