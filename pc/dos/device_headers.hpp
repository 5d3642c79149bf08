#pragma once
// DOS's device chain in its data segment: the headers of NUL, CON, AUX, PRN and CLOCK$ and of the
// block device that holds the drives. The critical-error handler gets the header of the device
// that failed in BP:SI, and reads a character device's name at offset 0Ah of it.
#include "pc/core/memory.hpp"
#include "pc/drives/dos_name.hpp"

namespace pc::dos {

namespace device_header {
inline constexpr std::uint16_t next = 0x00;
inline constexpr std::uint16_t attributes = 0x04;
inline constexpr std::uint16_t strategy = 0x06;
inline constexpr std::uint16_t interrupt = 0x08;
inline constexpr std::uint16_t name = 0x0A; // 8 characters, or the unit count of a block device
inline constexpr std::uint16_t size = 0x12;
inline constexpr std::size_t name_length = 8;

inline constexpr std::uint16_t character_device = 0x8000;
} // namespace device_header

// Where each header lies in the DOS data segment.
FarPtr device_header_of(drives::CharacterDevice device);
FarPtr block_device_header();

void write_device_headers(Memory& memory, std::uint8_t drive_count);

} // namespace pc::dos
