#pragma once
// Where the emulated machine keeps its own things, beside the addresses every program knows.
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area
//   0050:0000  DOS data (kernel tables, the console device)
//   0080:0000  resident drivers: mouse driver, expanded memory manager (device header with
//              its name)
//   0100:0000  first memory control block of the DOS arena, up to the top of conventional
//              memory
//   A000:0000  video memory (B000h monochrome text, B800h colour text)
//   F000:0000  BIOS ROM: the BIOS's own handlers, the model byte at F000:FFFE, reset at
//              FFFF:0000
#include "guest/memory_map.hpp"

#include <cstdint>

namespace pc::memory_map {

using namespace guest::memory_map;

inline constexpr std::uint16_t dos_data_segment = 0x0050;
// The resident drivers share 0000:0800-08FF, 128 bytes each, below DOS's handler stubs, which
// start at 0050:0400 (0000:0900).
inline constexpr std::uint16_t mouse_driver_segment = 0x0080;
inline constexpr std::uint16_t expanded_memory_driver_segment = 0x0088;
inline constexpr std::uint16_t first_arena_segment = 0x0100;

// Handler stubs of the BIOS and of DOS inside the ROM segment and the DOS data segment.
inline constexpr std::uint16_t bios_handler_area_offset = 0xE000;
inline constexpr std::uint16_t dos_handler_area_offset = 0x0400;

} // namespace pc::memory_map
