#pragma once
// The interrupt vectors programs call or take over (IBM PC/AT Technical Reference; Ralf
// Brown's interrupt list).
#include <cstdint>

namespace guest::interrupt_number {

inline constexpr std::uint8_t keyboard_hardware = 0x09; // IRQ 1
inline constexpr std::uint8_t video = 0x10;
inline constexpr std::uint8_t equipment_list = 0x11;
inline constexpr std::uint8_t memory_size = 0x12;
inline constexpr std::uint8_t disk = 0x13;
inline constexpr std::uint8_t system_services = 0x15;
inline constexpr std::uint8_t keyboard = 0x16;
inline constexpr std::uint8_t timer_tick = 0x1C; // called by the BIOS on every tick
inline constexpr std::uint8_t dos = 0x21;
inline constexpr std::uint8_t terminate_address = 0x22;
inline constexpr std::uint8_t ctrl_c = 0x23;
inline constexpr std::uint8_t critical_error = 0x24;
inline constexpr std::uint8_t absolute_disk_read = 0x25;
inline constexpr std::uint8_t multiplex = 0x2F;
inline constexpr std::uint8_t mouse = 0x33;
inline constexpr std::uint8_t expanded_memory = 0x67;

} // namespace guest::interrupt_number
