#pragma once
// The video BIOS's fields of the BIOS data area beyond their offsets: the bits of the EGA and
// VGA bytes and the cursor table (Ralf Brown's interrupt list, MEMORY.LST, 0040:0050-0089).
#include "pc/core/bios_data_area.hpp"

#include <cstdint>

namespace pc {

// The BIOS keeps a cursor for each of eight pages.
inline constexpr int video_pages = 8;

constexpr std::uint16_t cursor_slot(int page) {
    return std::uint16_t(bda::cursor_positions + 2 * page);
}

// 0040:0087.
namespace ega_information_bit {
inline constexpr std::uint8_t cursor_emulation_off = 0x01;
inline constexpr std::uint8_t monochrome_display = 0x02;
inline constexpr std::uint8_t memory_256k = 0x60; // bits 5-6: 64K times (value + 1)
inline constexpr int memory_shift = 5;
inline constexpr std::uint8_t memory_kept = 0x80; // the last mode set kept video memory
} // namespace ega_information_bit

// 0040:0089.
namespace vga_flag_bit {
inline constexpr std::uint8_t vga_active = 0x01;
inline constexpr std::uint8_t monochrome_display = 0x04;
inline constexpr std::uint8_t lines_400 = 0x10; // neither this nor lines_200: 350 lines
inline constexpr std::uint8_t lines_200 = 0x80;
} // namespace vga_flag_bit

} // namespace pc
