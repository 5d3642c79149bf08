/*
 * Holds the general, index and data segment registers and the flags as plain 16-bit words, passed
 * by value into a service call and read back from the same object afterwards. The byte halves are
 * not stored: each accessor shifts or masks the word, so AX and its halves can't disagree. The
 * flag helpers work on masks from the flag namespace.
 */
#pragma once
// The register file a program hands to a service call, as the 8086 has it.
#include <cstdint>

namespace guest {

namespace flag {
inline constexpr std::uint16_t carry = 0x0001;
inline constexpr std::uint16_t parity = 0x0004;
inline constexpr std::uint16_t zero = 0x0040;
inline constexpr std::uint16_t sign = 0x0080;
inline constexpr std::uint16_t interrupt = 0x0200;
inline constexpr std::uint16_t direction = 0x0400;
inline constexpr std::uint16_t overflow = 0x0800;
// Bit 1 reads as one on every x86.
inline constexpr std::uint16_t always_one = 0x0002;
} // namespace flag

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0;
    std::uint16_t ds = 0, es = 0;
    // A fresh set has every named condition clear, carry and zero included, and only bit 1 on.
    std::uint16_t flags = flag::always_one;

    static constexpr std::uint8_t high(std::uint16_t word) { return std::uint8_t(word >> 8); }
    static constexpr std::uint8_t low(std::uint16_t word) { return std::uint8_t(word); }
    // Keeps the other half of the word: 0x1234 with value 0xAB gives 0x0034 | 0xAB00 = 0xAB34.
    static constexpr void set_high(std::uint16_t& word, std::uint8_t value) {
        word = std::uint16_t((word & 0x00FF) | (value << 8));
    }
    static constexpr void set_low(std::uint16_t& word, std::uint8_t value) {
        word = std::uint16_t((word & 0xFF00) | value);
    }

    constexpr std::uint8_t ah() const { return high(ax); }
    constexpr std::uint8_t al() const { return low(ax); }
    constexpr std::uint8_t bh() const { return high(bx); }
    constexpr std::uint8_t bl() const { return low(bx); }
    constexpr std::uint8_t ch() const { return high(cx); }
    constexpr std::uint8_t cl() const { return low(cx); }
    constexpr std::uint8_t dh() const { return high(dx); }
    constexpr std::uint8_t dl() const { return low(dx); }
    constexpr void set_ah(std::uint8_t v) { set_high(ax, v); }
    constexpr void set_al(std::uint8_t v) { set_low(ax, v); }
    constexpr void set_bh(std::uint8_t v) { set_high(bx, v); }
    constexpr void set_bl(std::uint8_t v) { set_low(bx, v); }
    constexpr void set_ch(std::uint8_t v) { set_high(cx, v); }
    constexpr void set_cl(std::uint8_t v) { set_low(cx, v); }
    constexpr void set_dh(std::uint8_t v) { set_high(dx, v); }
    constexpr void set_dl(std::uint8_t v) { set_low(dx, v); }

    // With a mask of several bits this is true as soon as one of them is set.
    constexpr bool flag_set(std::uint16_t mask) const { return (flags & mask) != 0; }
    constexpr void set_flag(std::uint16_t mask, bool on) {
        // The complement is computed as an int, hence the cast back to 16 bits. Bits outside the
        // mask keep their value, so bit 1 stays on unless the mask names it.
        flags = on ? std::uint16_t(flags | mask) : std::uint16_t(flags & ~mask);
    }
    constexpr bool carry() const { return flag_set(flag::carry); }
    constexpr void set_carry(bool on) { set_flag(flag::carry, on); }
    constexpr bool zero() const { return flag_set(flag::zero); }
    constexpr void set_zero(bool on) { set_flag(flag::zero, on); }
};

} // namespace guest
