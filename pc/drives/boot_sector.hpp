#pragma once
// Where a boot sector keeps its fields: the BIOS parameter block of DOS 2.0 and later and the
// extended block of DOS 4.0 (FAT12 and FAT16), for the boot sector a drive makes up and for the
// one a disk image holds.
#include <cstddef>
#include <cstdint>

namespace pc::drives::boot_sector {

inline constexpr std::size_t jump = 0x00;
inline constexpr std::size_t oem_name = 0x03;
inline constexpr std::size_t bytes_per_sector = 0x0B;
inline constexpr std::size_t sectors_per_cluster = 0x0D;
inline constexpr std::size_t reserved_sectors = 0x0E;
inline constexpr std::size_t fat_count = 0x10;
inline constexpr std::size_t root_entries = 0x11;
inline constexpr std::size_t total_sectors_16 = 0x13;
inline constexpr std::size_t media_byte = 0x15;
inline constexpr std::size_t sectors_per_fat = 0x16;
inline constexpr std::size_t sectors_per_track = 0x18;
inline constexpr std::size_t heads = 0x1A;
inline constexpr std::size_t hidden_sectors = 0x1C;
inline constexpr std::size_t total_sectors_32 = 0x20;
inline constexpr std::size_t drive_number = 0x24;
inline constexpr std::size_t extended_signature = 0x26;
inline constexpr std::size_t serial_number = 0x27;
inline constexpr std::size_t volume_label = 0x2B;
inline constexpr std::size_t file_system = 0x36;
inline constexpr std::size_t signature = 0x1FE;
inline constexpr std::uint8_t extended_signature_value = 0x29;

} // namespace pc::drives::boot_sector
