/*
 * Moves words, blocks and zero-terminated strings between guest memory and the host, where an
 * offset can wrap within its segment and a linear address can wrap at the top of memory. Block
 * reads and writes take one memcpy when contiguous() finds a single run, and otherwise step byte
 * by byte through FarPtr::plus. write_block and move_block also record their destination with
 * note_written, which has_written and take_written then report.
 */
#include "pc/core/memory.hpp"

#include <cstring>

namespace pc {

namespace {
// A block that neither wraps within its segment nor at the top of memory is one run of bytes.
bool contiguous(FarPtr at, std::size_t count) {
    // Summed as size_t, so the additions cannot themselves wrap at 16 or 32 bits. Offset FFF0h
    // with 16 bytes gives 10000h and passes; 17 bytes do not.
    return std::size_t(at.offset) + count <= 0x10000 &&
           std::size_t(at.linear()) + count <= Memory::size;
}
} // namespace

std::uint16_t Memory::read16_wrapping(FarPtr at) const {
    return std::uint16_t(read8(at) | (read8(at.plus(1)) << 8));
}

void Memory::write16_wrapping(FarPtr at, std::uint16_t value) {
    write8(at, std::uint8_t(value));
    write8(at.plus(1), std::uint8_t(value >> 8));
}

void Memory::read_block(FarPtr from, std::span<std::uint8_t> into) const {
    if (into.empty()) {
        return;
    }
    if (contiguous(from, into.size())) {
        std::memcpy(into.data(), bytes_.get() + from.linear(), into.size());
        return;
    }
    for (std::size_t i = 0; i < into.size(); ++i) {
        into[i] = read8(from.plus(std::uint16_t(i)));
    }
}

std::span<const std::uint8_t> Memory::run_at(FarPtr from, std::size_t count) const {
    // An empty result for a nonzero count means the block wraps, and the caller has to copy it
    // with read_block instead.
    if (!contiguous(from, count)) {
        return {};
    }
    return std::span(bytes_.get() + from.linear(), count);
}

void Memory::write_block(FarPtr to, std::span<const std::uint8_t> from) {
    note_written(to.linear(), from.size());
    if (from.size() <= 1) {
        // A line reader's one-byte reads come here: no library call for them.
        if (!from.empty()) {
            write8(to, from.front());
        }
        return;
    }
    if (contiguous(to, from.size())) {
        std::memcpy(bytes_.get() + to.linear(), from.data(), from.size());
        return;
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        write8(to.plus(std::uint16_t(i)), from[i]);
    }
}

void Memory::move_block(std::uint32_t from, std::uint32_t to, std::size_t count) {
    note_written(to & address_mask, count);
    if (std::size_t(from) + count <= size && std::size_t(to) + count <= size) {
        std::memmove(bytes_.get() + to, bytes_.get() + from, count);
        return;
    }
    // Across the top of memory, byte by byte in the order that reads each byte before it is
    // written over.
    for (std::size_t i = 0; i < count; ++i) {
        // Moving up, from 100 to 102 with count 4, the steps run 3, 2, 1, 0, so bytes 102 and 103
        // are read before they are overwritten.
        const std::size_t step = to < from ? i : count - 1 - i;
        write8(std::uint32_t(to + step), read8(std::uint32_t(from + step)));
    }
}

void Memory::fill(FarPtr to, std::uint8_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        write8(to.plus(std::uint16_t(i)), value);
    }
}

std::string Memory::read_asciiz(FarPtr from, std::size_t max_length) const {
    std::string text;
    for (std::size_t i = 0; i < max_length; ++i) {
        const auto byte = read8(from.plus(std::uint16_t(i)));
        if (byte == 0) {
            break;
        }
        text.push_back(char(byte));
    }
    return text;
}

void Memory::write_asciiz(FarPtr to, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        write8(to.plus(std::uint16_t(i)), std::uint8_t(text[i]));
    }
    // The terminator comes on top of the text, so the destination needs text.size() + 1 bytes.
    write8(to.plus(std::uint16_t(text.size())), 0);
}

} // namespace pc
