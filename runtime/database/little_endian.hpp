#pragma once
// The byte order of the DBF, DBT and NTX files: numbers low byte first, as the PC stores them.
#include <cstdint>

namespace runtime::database {

inline constexpr std::uint32_t byte_bits = 8;
inline constexpr std::uint32_t byte_mask = 0xFF;

inline std::uint32_t read16(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << byte_bits;
}

inline std::uint32_t read32(const std::uint8_t* at) {
    return read16(at) | read16(at + 2) << (2 * byte_bits);
}

inline void write16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value & byte_mask);
    at[1] = std::uint8_t((value >> byte_bits) & byte_mask);
}

inline void write32(std::uint8_t* at, std::uint32_t value) {
    write16(at, value & 0xFFFF);
    write16(at + 2, value >> (2 * byte_bits));
}

} // namespace runtime::database
