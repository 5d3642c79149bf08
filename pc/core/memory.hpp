#pragma once
// The real-mode address space as bytes. Raw access, with no cost: devices and services use it
// directly; programs go through the Cpu, which charges for each access.
#include "pc/core/far_pointer.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

static_assert(std::endian::native == std::endian::little, "the guest's words are little-endian");

class Memory {
  public:
    static constexpr std::uint32_t size = address_mask + 1;

    Memory() : bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1))) {
        if (!bytes_) {
            throw std::bad_alloc();
        }
    }

    std::uint8_t read8(std::uint32_t linear) const { return bytes_[linear & address_mask]; }
    void write8(std::uint32_t linear, std::uint8_t value) { bytes_[linear & address_mask] = value; }
    std::uint16_t read16(std::uint32_t linear) const {
        linear &= address_mask;
        if (linear + 1 < size) {
            // Little-endian host and guest: one load where the word does not wrap.
            std::uint16_t word;
            std::memcpy(&word, bytes_.get() + linear, sizeof word);
            return word;
        }
        return std::uint16_t(read8(linear) | (read8(linear + 1) << 8));
    }
    void write16(std::uint32_t linear, std::uint16_t value) {
        linear &= address_mask;
        if (linear + 1 < size) {
            std::memcpy(bytes_.get() + linear, &value, sizeof value);
            return;
        }
        write8(linear, std::uint8_t(value));
        write8(linear + 1, std::uint8_t(value >> 8));
    }

    std::uint32_t read32(std::uint32_t linear) const {
        linear &= address_mask;
        if (linear + 3 < size) {
            std::uint32_t words;
            std::memcpy(&words, bytes_.get() + linear, sizeof words);
            return words;
        }
        return read16(linear) | (std::uint32_t(read16(linear + 2)) << 16);
    }

    std::uint8_t read8(FarPtr at) const { return read8(at.linear()); }
    void write8(FarPtr at, std::uint8_t value) { write8(at.linear(), value); }
    // A word at offset FFFFh takes its high byte from offset 0 of the same segment, as on the
    // 8086; so do the words of a doubleword.
    std::uint16_t read16(FarPtr at) const {
        const std::uint32_t linear = at.linear();
        if (at.offset == last_offset || linear == address_mask) [[unlikely]] {
            return read16_wrapping(at);
        }
        std::uint16_t word;
        std::memcpy(&word, bytes_.get() + linear, sizeof word);
        return word;
    }
    void write16(FarPtr at, std::uint16_t value) {
        const std::uint32_t linear = at.linear();
        if (at.offset == last_offset || linear == address_mask) [[unlikely]] {
            write16_wrapping(at, value);
            return;
        }
        std::memcpy(bytes_.get() + linear, &value, sizeof value);
    }
    std::uint32_t read32(FarPtr at) const {
        // One load where neither word wraps (a far pointer, the keyboard buffer's head and
        // tail).
        if (at.offset <= last_offset - 3 && at.linear() + 3 <= address_mask) [[likely]] {
            std::uint32_t words;
            std::memcpy(&words, bytes_.get() + at.linear(), sizeof words);
            return words;
        }
        return read16(at) | (std::uint32_t(read16(at.plus(2))) << 16);
    }
    void write32(FarPtr at, std::uint32_t value) {
        write16(at, std::uint16_t(value));
        write16(at.plus(2), std::uint16_t(value >> 16));
    }
    FarPtr read_far(FarPtr at) const { return FarPtr::unpack(read32(at)); }
    void write_far(FarPtr at, FarPtr value) { write32(at, value.packed()); }

    // Block copies follow the offset within the segment, as string instructions do.
    void read_block(FarPtr from, std::span<std::uint8_t> into) const;
    // The `count` bytes from `from` where they lie in one run, wrapping nowhere; empty otherwise.
    // Lets a block go to the host without a copy of its own.
    std::span<const std::uint8_t> run_at(FarPtr from, std::size_t count) const;
    void write_block(FarPtr to, std::span<const std::uint8_t> from);
    void fill(FarPtr to, std::uint8_t value, std::size_t count);
    // Bytes from one linear address to another, as a copy made through a buffer would leave them.
    void move_block(std::uint32_t from, std::uint32_t to, std::size_t count);
    // A zero-terminated string of at most max_length characters.
    std::string read_asciiz(FarPtr from, std::size_t max_length = 255) const;
    void write_asciiz(FarPtr to, std::string_view text);

    // The bytes at a linear address, for the processor's own fast paths (vectors, stubs).
    const std::uint8_t* at(std::uint32_t linear) const {
        return bytes_.get() + (linear & address_mask);
    }
    // The bytes themselves, for the processor core, which runs x86 code on them in place.
    std::uint8_t* host_bytes() { return bytes_.get(); }

    // Where block writes (a program loaded, a file read into memory, a handler stub) have gone
    // since the last look: code may have changed there, and the core translates it again.
    struct WrittenRange {
        std::uint32_t first = 0;
        std::uint32_t end = 0; // past the last byte; first == end: nothing written
    };
    void note_written(std::uint32_t first, std::size_t count) {
        const auto end = std::uint32_t(std::min<std::size_t>(first + count, size));
        if (written_.first == written_.end) {
            written_ = {first, end};
            return;
        }
        written_ = {std::min(written_.first, first), std::max(written_.end, end)};
    }
    bool has_written() const { return written_.first != written_.end; }
    WrittenRange take_written() { return std::exchange(written_, WrittenRange{}); }

  private:
    static constexpr std::uint16_t last_offset = 0xFFFF;

    // Byte by byte, out of the way of the words that do not wrap.
    std::uint16_t read16_wrapping(FarPtr at) const;
    void write16_wrapping(FarPtr at, std::uint16_t value);

    // Zeroed by calloc, not filled: a block this large comes as fresh pages that the host
    // clears only where the machine touches them, so a machine costs little to make.
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    WrittenRange written_;
};

} // namespace pc
