#pragma once
// The programmable interval timer as programs see it (Intel 8254 data sheet; IBM PC/AT
// Technical Reference): its input clock, and the ticks that channel 0 gives the BIOS.
#include <cstdint>

namespace guest::timer {

// The 14.31818 MHz crystal divided by 12.
inline constexpr std::uint64_t input_hz = 1'193'182;
// Channel 0 counts the full 65,536 between two ticks of the BIOS's clock.
inline constexpr std::uint64_t clocks_per_tick = 65'536;

} // namespace guest::timer
