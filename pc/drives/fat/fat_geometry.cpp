/*
 * Works out where a FAT12 or FAT16 volume keeps its tables, folders and clusters, and produces the
 * same figures for a new volume. For an existing volume, read_geometry takes the parameter block
 * if geometry_fault finds nothing wrong, and otherwise a row of the diskette table. For a new one,
 * geometry_for_new_volume picks a row or searches for a cluster size that passes geometry_fault,
 * and make_boot_sector writes the result where parameter_block reads it. In a partitioned image,
 * fat_partition_offset gives the byte where the volume starts. The functions share no mutable
 * state.
 */
#include "pc/drives/fat/fat_geometry.hpp"

#include "pc/drives/boot_sector.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace pc::drives::fat {

namespace {

// The boot sector's fields, and where its code starts.
namespace boot {
using namespace boot_sector;
// The target of the jump in make_boot_sector: the two bytes of EB 3C plus a displacement of 3Ch
// make 3Eh.
constexpr std::size_t boot_code = 0x3E;
constexpr std::size_t smallest_sector = 512;
} // namespace boot

// The partition table of a master boot record.
namespace partition {
constexpr std::size_t table = 0x1BE;
constexpr std::size_t entry_bytes = 16;
constexpr std::size_t entries = 4;
constexpr std::size_t type = 4;
constexpr std::size_t first_sector = 8;
// FAT12 (01h) and the FAT16 types; FAT32 partitions are passed over because their types are not
// listed.
constexpr std::array<std::uint8_t, 4> fat_types{0x01, 0x04, 0x06, 0x0E};
} // namespace partition

// Clusters are then numbered 2 to 65,525 (FFF5h), which stays below the FAT16 values for a bad
// cluster (FFF7h) and a chain's end (FFF8h and up).
constexpr std::uint32_t largest_fat16_clusters = 65'524;
constexpr std::uint8_t fixed_disk_media = 0xF8;
constexpr std::uint16_t fixed_disk_root_entries = 512;
constexpr std::uint16_t fixed_disk_sectors_per_track = 63;
constexpr std::uint16_t fixed_disk_heads = 16;
constexpr std::uint8_t largest_cluster_sectors = 64;

// Little-endian, whatever the host's order. There is no bounds check, so callers test the sector's
// size first.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t dword_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The upper half is widened before the shift: as a plain int, a value of 8000h or more would
    // run into the sign bit.
    return word_at(bytes, at) | std::uint32_t(word_at(bytes, at + 2)) << 16;
}

void put_word(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void put_dword(std::string& bytes, std::size_t at, std::uint32_t value) {
    put_word(bytes, at, std::uint16_t(value & 0xFFFF));
    put_word(bytes, at + 2, std::uint16_t(value >> 16));
}

// A row's figures follow the order of FatGeometry's fields, so reordering those changes every row.
// The DOS 1.x media list refers to rows by position, so new rows belong at the end.
struct Diskette {
    std::uint64_t bytes;
    FatGeometry geometry;
};

// The standard diskettes of the PC, from 160 KB single-sided to 2.88 MB.
constexpr std::array<Diskette, 8> diskettes{{
    {163'840, {512, 1, 1, 2, 64, 320, 0xFE, 1, 8, 1, 0}},
    {184'320, {512, 1, 1, 2, 64, 360, 0xFC, 2, 9, 1, 0}},
    {327'680, {512, 2, 1, 2, 112, 640, 0xFF, 1, 8, 2, 0}},
    {368'640, {512, 2, 1, 2, 112, 720, 0xFD, 2, 9, 2, 0}},
    {737'280, {512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2, 0}},
    {1'228'800, {512, 1, 1, 2, 224, 2400, 0xF9, 7, 15, 2, 0}},
    {1'474'560, {512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2, 0}},
    {2'949'120, {512, 2, 1, 2, 240, 5760, 0xF0, 9, 36, 2, 0}},
}};

// DOS 1.x disks have no parameter block: the media byte alone tells the format.
constexpr std::array<std::pair<std::uint8_t, std::size_t>, 4> dos1_media{
    {{0xFE, 0}, {0xFC, 1}, {0xFF, 2}, {0xFD, 3}}};

// Copies the fields without judging them; geometry_fault must pass the result before its figures
// are used.
std::optional<FatGeometry> parameter_block(std::span<const std::uint8_t> sector) {
    if (sector.size() < boot::smallest_sector) {
        return std::nullopt;
    }
    FatGeometry geometry;
    geometry.bytes_per_sector = word_at(sector, boot::bytes_per_sector);
    geometry.sectors_per_cluster = sector[boot::sectors_per_cluster];
    geometry.reserved_sectors = word_at(sector, boot::reserved_sectors);
    geometry.fat_count = sector[boot::fat_count];
    geometry.root_entries = word_at(sector, boot::root_entries);
    geometry.total_sectors = word_at(sector, boot::total_sectors_16);
    if (geometry.total_sectors == 0) {
        geometry.total_sectors = dword_at(sector, boot::total_sectors_32);
    }
    geometry.media_byte = sector[boot::media_byte];
    geometry.sectors_per_fat = word_at(sector, boot::sectors_per_fat);
    geometry.sectors_per_track = word_at(sector, boot::sectors_per_track);
    geometry.heads = word_at(sector, boot::heads);
    geometry.hidden_sectors = dword_at(sector, boot::hidden_sectors);
    return geometry;
}

// FAT12 packs two entries into three bytes, FAT16 takes two bytes for each. A 1.44 MB diskette has
// 2847 clusters, so 2849 entries with the two reserved ones: 4274 bytes, rounded up to 9 sectors.
std::uint32_t fat_sectors_needed(const FatGeometry& geometry, std::uint32_t clusters) {
    const std::uint64_t entries = clusters + first_data_cluster;
    const std::uint64_t bytes =
        clusters <= largest_fat12_clusters ? (entries * 3 + 1) / 2 : entries * 2;
    return std::uint32_t((bytes + geometry.bytes_per_sector - 1) / geometry.bytes_per_sector);
}

} // namespace

std::optional<FatGeometry> diskette_geometry(std::uint64_t image_bytes) {
    for (const Diskette& diskette : diskettes) {
        if (diskette.bytes == image_bytes) {
            return diskette.geometry;
        }
    }
    return std::nullopt;
}

// Only the DOS 1.x bytes are looked up. Later ones are ambiguous: F9h stands in the table for both
// 720 KB and 1.2 MB.
std::optional<FatGeometry> media_byte_geometry(std::uint8_t media_byte) {
    for (const auto& [media, index] : dos1_media) {
        if (media == media_byte) {
            return diskettes[index].geometry;
        }
    }
    return std::nullopt;
}

// The order of the tests matters: sector and cluster size are found to be nonzero before
// cluster_count() divides by them.
std::string geometry_fault(const FatGeometry& geometry, std::uint64_t volume_bytes) {
    const unsigned sector = geometry.bytes_per_sector;
    if (sector < boot::smallest_sector || sector > 4096 || !std::has_single_bit(sector)) {
        // read_geometry searches for the words "sector size" to recognise a disk without a block,
        // so keep them in this message and out of the others.
        return "the sector size " + std::to_string(sector) + " is not one DOS uses";
    }
    if (geometry.sectors_per_cluster == 0 ||
        !std::has_single_bit(unsigned(geometry.sectors_per_cluster))) {
        return "the cluster size of " + std::to_string(geometry.sectors_per_cluster) +
               " sectors is not a power of two";
    }
    // This also turns away FAT32 volumes, which hold zero for both the 16-bit FAT size and the
    // root entries.
    if (geometry.reserved_sectors == 0 || geometry.fat_count == 0 ||
        geometry.sectors_per_fat == 0 || geometry.root_entries == 0) {
        return "the parameter block has no room for the boot sector, the FAT or the root folder";
    }
    if (geometry.volume_bytes() > volume_bytes) {
        return "the parameter block claims " + std::to_string(geometry.total_sectors) +
               " sectors, the image holds " + std::to_string(volume_bytes / sector);
    }
    const std::uint32_t clusters = geometry.cluster_count();
    // cluster_count() gives 0 when the FATs and root folder leave no room for data.
    if (clusters == 0 || clusters > largest_fat16_clusters) {
        return "the volume has " + std::to_string(clusters) +
               " clusters, not a FAT12 or FAT16 count";
    }
    if (geometry.sectors_per_fat < fat_sectors_needed(geometry, clusters)) {
        return "the FAT of " + std::to_string(geometry.sectors_per_fat) + " sectors cannot hold " +
               std::to_string(clusters) + " clusters";
    }
    return "";
}

std::optional<FatGeometry> read_geometry(std::span<const std::uint8_t> boot_sector,
                                         std::uint8_t first_fat_byte, std::uint64_t volume_bytes,
                                         std::string& why) {
    // Text left from an earlier call would otherwise suppress the general message at the end.
    why.clear();
    if (const auto from_block = parameter_block(boot_sector)) {
        const std::string fault = geometry_fault(*from_block, volume_bytes);
        if (fault.empty()) {
            return from_block;
        }
        // A block whose sector size is not one DOS uses is no block at all (a DOS 1.x disk);
        // one that has it but does not fit lies.
        if (geometry_fault(*from_block, UINT64_MAX).find("sector size") == std::string::npos) {
            why = "the parameter block lies: " + fault;
        }
    }
    // The media byte goes first, but its format must fit: FEh means 163,840 bytes, so a smaller
    // image falls through to the size. A larger image is accepted.
    for (const auto& guess :
         {media_byte_geometry(first_fat_byte), diskette_geometry(volume_bytes)}) {
        if (guess && guess->volume_bytes() <= volume_bytes) {
            return guess;
        }
    }
    if (why.empty()) {
        why = "no parameter block, media byte or diskette size tells the format";
    }
    return std::nullopt;
}

std::optional<std::uint64_t> fat_partition_offset(std::span<const std::uint8_t> first_sector,
                                                  std::uint64_t image_bytes) {
    if (first_sector.size() < boot::smallest_sector || first_sector[boot::signature] != 0x55 ||
        first_sector[boot::signature + 1] != 0xAA) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < partition::entries; ++index) {
        const std::size_t entry = partition::table + index * partition::entry_bytes;
        const std::uint8_t type = first_sector[entry + partition::type];
        // Counted in 512-byte sectors and widened first, as the product can exceed 32 bits. Sector
        // 63 gives byte 32,256.
        const std::uint64_t start =
            std::uint64_t(dword_at(first_sector, entry + partition::first_sector)) *
            boot::smallest_sector;
        // A start of 0 would point back at the partition table itself. The first match in table
        // order wins.
        if (std::ranges::find(partition::fat_types, type) != partition::fat_types.end() &&
            start > 0 && start < image_bytes) {
            return start;
        }
    }
    return std::nullopt;
}

std::optional<FatGeometry> geometry_for_new_volume(std::uint64_t bytes) {
    if (auto diskette = diskette_geometry(bytes)) {
        return diskette;
    }
    FatGeometry geometry;
    // An incomplete last sector is dropped. The cap keeps the cast from wrapping; a size that
    // large fails the cluster limit anyway.
    geometry.total_sectors =
        std::uint32_t(std::min<std::uint64_t>(bytes / boot::smallest_sector, UINT32_MAX));
    geometry.media_byte = fixed_disk_media;
    geometry.root_entries = fixed_disk_root_entries;
    geometry.sectors_per_track = fixed_disk_sectors_per_track;
    geometry.heads = fixed_disk_heads;
    // Doubling 64 gives 128, which still fits the byte, so the loop ends.
    for (geometry.sectors_per_cluster = 1; geometry.sectors_per_cluster <= largest_cluster_sectors;
         geometry.sectors_per_cluster = std::uint8_t(geometry.sectors_per_cluster * 2)) {
        // The FAT's size and the clusters it maps depend on each other: settle both.
        geometry.sectors_per_fat = 1;
        // For 32 MB with one-sector clusters the FAT goes from 1 to 256, then 254 and 254 again: a
        // larger FAT leaves fewer clusters to map.
        for (int round = 0; round < 4; ++round) {
            geometry.sectors_per_fat = std::uint16_t(std::min<std::uint32_t>(
                fat_sectors_needed(geometry, geometry.cluster_count()), UINT16_MAX));
        }
        // The first fit has the smallest clusters, which wastes the least space at the ends of
        // files. Beyond about 2 GB even 64 sectors give too many clusters.
        if (geometry_fault(geometry, bytes).empty()) {
            return geometry;
        }
    }
    return std::nullopt;
}

std::string make_boot_sector(const FatGeometry& geometry, std::string_view label,
                             std::uint32_t serial) {
    // Fields not set below stay zero. Each text put in is exactly as long as what it replaces, or
    // everything after it would shift.
    std::string sector(geometry.bytes_per_sector, '\0');
    // A short jump over the parameter block to code that asks the BIOS for another boot disk.
    sector.replace(0, 3, "\xEB\x3C\x90");
    sector.replace(3, 8, "WENKDISK");
    put_word(sector, boot::bytes_per_sector, geometry.bytes_per_sector);
    sector[boot::sectors_per_cluster] = char(geometry.sectors_per_cluster);
    put_word(sector, boot::reserved_sectors, geometry.reserved_sectors);
    sector[boot::fat_count] = char(geometry.fat_count);
    put_word(sector, boot::root_entries, geometry.root_entries);
    // For 65,536 sectors or more the 16-bit field stays 0, which sends parameter_block to the
    // 32-bit one.
    if (geometry.total_sectors <= UINT16_MAX) {
        put_word(sector, boot::total_sectors_16, std::uint16_t(geometry.total_sectors));
    } else {
        put_dword(sector, boot::total_sectors_32, geometry.total_sectors);
    }
    sector[boot::media_byte] = char(geometry.media_byte);
    put_word(sector, boot::sectors_per_fat, geometry.sectors_per_fat);
    put_word(sector, boot::sectors_per_track, geometry.sectors_per_track);
    put_word(sector, boot::heads, geometry.heads);
    put_dword(sector, boot::hidden_sectors, geometry.hidden_sectors);
    // The BIOS numbers hard disks from 80h and diskettes from 0.
    sector[boot::drive_number] = char(geometry.media_byte == fixed_disk_media ? 0x80 : 0x00);
    sector[boot::extended_signature] = char(boot::extended_signature_value);
    put_dword(sector, boot::serial_number, serial);
    std::string padded_label(label.substr(0, 11));
    padded_label.resize(11, ' ');
    sector.replace(boot::volume_label, 11, padded_label);
    // Informative only: read_geometry ignores this text, and twelve_bit() goes by the cluster
    // count.
    sector.replace(boot::file_system, 8, geometry.twelve_bit() ? "FAT12   " : "FAT16   ");
    sector.replace(boot::boot_code, 2, "\xCD\x18"); // INT 18h: no system on this disk
    sector[boot::signature] = char(0x55);
    sector[boot::signature + 1] = char(0xAA);
    return sector;
}

} // namespace pc::drives::fat
