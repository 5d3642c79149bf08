#pragma once
// Addresses every PC program may rely on (IBM PC/AT Technical Reference).
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area
//   A000:0000  video memory (B000h monochrome text, B800h colour text)
//   F000:0000  BIOS ROM, the model byte at F000:FFFE, the reset entry at FFFF:0000
#include <cstdint>

namespace guest::memory_map {

inline constexpr std::uint16_t vector_table_segment = 0x0000;
inline constexpr std::uint16_t bios_data_segment = 0x0040;
inline constexpr std::uint16_t graphics_video_segment = 0xA000;
inline constexpr std::uint16_t monochrome_video_segment = 0xB000;
inline constexpr std::uint16_t colour_video_segment = 0xB800;
inline constexpr std::uint16_t bios_rom_segment = 0xF000;
inline constexpr std::uint16_t model_byte_offset = 0xFFFE;
inline constexpr std::uint16_t reset_segment = 0xFFFF;
inline constexpr std::uint16_t reset_offset = 0x0000;

inline constexpr std::uint32_t vector_address(std::uint8_t number) {
    return std::uint32_t(number) * 4;
}

} // namespace guest::memory_map
