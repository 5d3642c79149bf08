#pragma once
// Where a FAT12 or FAT16 volume keeps what: its parameter block as the boot sector gives it
// (DOS 2.0 and later), or, for disks without one (DOS 1.x), as the media byte in the first FAT
// sector or the image's size implies. Every figure is checked to lie within the image before a
// volume uses it, so that a parameter block that lies cannot lead outside it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pc::drives::fat {

inline constexpr std::uint16_t directory_entry_bytes = 32;
// Cluster numbers 0 and 1 are reserved; data clusters count from 2.
inline constexpr std::uint32_t first_data_cluster = 2;
// FAT12 holds at most this many clusters; more make FAT16.
inline constexpr std::uint32_t largest_fat12_clusters = 4084;

struct FatGeometry {
    std::uint16_t bytes_per_sector = 512;
    std::uint8_t sectors_per_cluster = 1;
    std::uint16_t reserved_sectors = 1;
    std::uint8_t fat_count = 2;
    std::uint16_t root_entries = 224;
    std::uint32_t total_sectors = 2880;
    std::uint8_t media_byte = 0xF0;
    std::uint16_t sectors_per_fat = 9;
    std::uint16_t sectors_per_track = 18;
    std::uint16_t heads = 2;
    std::uint32_t hidden_sectors = 0;

    std::uint32_t cluster_bytes() const {
        return std::uint32_t(sectors_per_cluster) * bytes_per_sector;
    }
    std::uint32_t fat_sector(unsigned copy) const {
        return reserved_sectors + copy * std::uint32_t(sectors_per_fat);
    }
    std::uint32_t root_sector() const { return fat_sector(fat_count); }
    std::uint32_t root_sectors() const {
        return (std::uint32_t(root_entries) * directory_entry_bytes + bytes_per_sector - 1) /
               bytes_per_sector;
    }
    std::uint32_t data_sector() const { return root_sector() + root_sectors(); }
    // Data clusters on the volume, numbered 2 to cluster_count() + 1.
    std::uint32_t cluster_count() const {
        return total_sectors > data_sector() ? (total_sectors - data_sector()) / sectors_per_cluster
                                             : 0;
    }
    bool twelve_bit() const { return cluster_count() <= largest_fat12_clusters; }
    std::uint32_t cluster_sector(std::uint32_t cluster) const {
        return data_sector() + (cluster - first_data_cluster) * sectors_per_cluster;
    }
    std::uint64_t volume_bytes() const { return std::uint64_t(total_sectors) * bytes_per_sector; }
};

// The geometry of one of the standard diskette sizes, by its size in bytes.
std::optional<FatGeometry> diskette_geometry(std::uint64_t image_bytes);
// The geometry of a diskette by the media byte of DOS 1.x (FEh, FFh, FCh, FDh).
std::optional<FatGeometry> media_byte_geometry(std::uint8_t media_byte);

// The geometry of the volume whose first sector is `boot_sector` in `volume_bytes` bytes:
// from the parameter block where it is sound, failing that from the media byte at the start
// of the first FAT sector (`first_fat_byte`), failing that from the size. Nothing when none
// of them gives a volume that fits. `why` says what is wrong with a parameter block that lies
// (one whose sector size is a DOS one but whose other figures do not fit), also when the media
// byte or the size stood in for it; it is empty for a sound block or a disk without one.
std::optional<FatGeometry> read_geometry(std::span<const std::uint8_t> boot_sector,
                                         std::uint8_t first_fat_byte, std::uint64_t volume_bytes,
                                         std::string& why);

// What is wrong with a geometry for a volume of `volume_bytes`, or "" when it fits.
std::string geometry_fault(const FatGeometry& geometry, std::uint64_t volume_bytes);

// The byte offset of the first FAT12 or FAT16 primary partition in a master boot record, or
// nothing when the sector holds no partition table with one.
std::optional<std::uint64_t> fat_partition_offset(std::span<const std::uint8_t> first_sector,
                                                  std::uint64_t image_bytes);

// A boot sector for a newly formatted volume of this geometry, with this label and serial.
std::string make_boot_sector(const FatGeometry& geometry, std::string_view label,
                             std::uint32_t serial);
// The geometry of a new volume of `bytes`: a standard diskette when the size is one, else a
// FAT16 (or FAT12 when small) hard disk volume.
std::optional<FatGeometry> geometry_for_new_volume(std::uint64_t bytes);

} // namespace pc::drives::fat
