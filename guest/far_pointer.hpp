#pragma once
// A real-mode segment:offset address.
#include <cstdint>

namespace guest {

// Real mode with the A20 gate closed: addresses wrap at 1 MiB.
inline constexpr std::uint32_t address_mask = 0xFFFFF;

struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    constexpr std::uint32_t linear() const {
        return ((std::uint32_t(segment) << 4) + offset) & address_mask;
    }
    constexpr FarPtr plus(std::uint16_t bytes) const {
        return {segment, std::uint16_t(offset + bytes)};
    }
    // The doubleword as a vector or a far pointer variable stores it: offset low, segment high.
    constexpr std::uint32_t packed() const { return (std::uint32_t(segment) << 16) | offset; }
    static constexpr FarPtr unpack(std::uint32_t value) {
        return {std::uint16_t(value >> 16), std::uint16_t(value)};
    }
    constexpr bool is_null() const { return segment == 0 && offset == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

} // namespace guest
