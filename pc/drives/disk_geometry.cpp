/*
 * Turns byte counts into the four 16-bit figures of a DOS disk and makes up the boot sector that
 * goes with them. Each public figures function first caps its input or limits its cluster count,
 * then picks a cluster size and divides, so casts to 16 bits lose nothing. BootImage chooses a
 * layout, a fixed one for a diskette or one derived from the figures for a fixed disk, and fills
 * its boot sector once in the constructor. After that sector() answers from the stored fields
 * without changing anything.
 */
#include "pc/drives/disk_geometry.hpp"

#include "pc/drives/boot_sector.hpp"

#include <algorithm>
#include <cstring>

namespace pc::drives {

namespace {

// The largest 16-bit value. It bounds cluster counts and sector sizes, and it is also the point
// past which a sector total needs the 32-bit field.
constexpr std::uint32_t max_count = 0xFFFF;
constexpr std::uint32_t max_sectors_per_cluster = 128;
constexpr std::uint32_t max_host_sectors_per_cluster = 64;

// Gives the most clusters that stay within the reportable size, but never fewer than are free.
// With 512-byte clusters 4,194,303 would fit, so the 16-bit limit gives 65,535; with 65,536-byte
// clusters the size limit gives 32,767.
std::uint16_t total_for(std::uint32_t cluster_bytes, std::uint16_t free_clusters) {
    const std::uint64_t fitting = largest_reported_bytes / cluster_bytes;
    return std::uint16_t(
        std::max<std::uint64_t>(free_clusters, std::min<std::uint64_t>(max_count, fitting)));
}

// The arguments are cut to 16 bits here, so callers must have brought each of them down to 65,535
// or less.
DiskFigures make_figures(std::uint32_t sectors_per_cluster, std::uint32_t bytes_per_sector,
                         std::uint64_t free_clusters) {
    DiskFigures figures{std::uint16_t(sectors_per_cluster), std::uint16_t(free_clusters),
                        std::uint16_t(bytes_per_sector), 0};
    // The total depends on the cluster size, so it can be worked out only once the other figures
    // are in place.
    figures.total_clusters = total_for(figures.cluster_bytes(), figures.free_clusters);
    return figures;
}

// Tries 1, 2, 4 and so on up to 128 sectors and takes the first exact fit. For 67,108,864 bytes, 1
// and 2 sectors give 131,072 and 65,536 clusters, both too many; 4 sectors give 32,768. A figure
// that is no multiple of 512 fails at every size.
std::optional<DiskFigures> as_standard_clusters(std::uint64_t bytes) {
    for (std::uint32_t sectors = 1; sectors <= max_sectors_per_cluster; sectors *= 2) {
        const std::uint64_t cluster = std::uint64_t(sectors) * sector_bytes;
        if (bytes % cluster == 0 && bytes / cluster <= max_count) {
            return make_figures(sectors, sector_bytes, bytes / cluster);
        }
    }
    return std::nullopt;
}

std::optional<DiskFigures> as_single_sector_clusters(std::uint64_t bytes) {
    // Rounded up, this is the smallest sector that keeps the count within 65,535. For 999,999
    // bytes it is 16, and the search passes 17 to 20 before 21 divides evenly.
    const std::uint64_t smallest = (bytes + max_count - 1) / max_count;
    // Starting at 1 or more keeps the remainder below from dividing by zero.
    for (std::uint64_t sector = std::max<std::uint64_t>(smallest, 1); sector <= max_count;
         ++sector) {
        if (bytes % sector == 0) {
            return make_figures(1, std::uint32_t(sector), bytes / sector);
        }
    }
    return std::nullopt;
}

// The smallest cluster, in 512-byte sectors, that divides `bytes` into at most `most_clusters`.
std::uint32_t smallest_cluster_sectors(std::uint64_t bytes, std::uint32_t most_clusters,
                                       std::uint32_t most_sectors) {
    std::uint32_t sectors = 1;
    // Stops at most_sectors even if the clusters are still too many, so callers have to cap the
    // bytes or the resulting count themselves.
    while (sectors < most_sectors &&
           bytes / (std::uint64_t(sectors) * sector_bytes) > most_clusters) {
        sectors *= 2;
    }
    return sectors;
}

// The last resort, for figures that no allowed size divides. 2,147,483,647 is prime: it becomes
// 65,535 clusters of 64 sectors, 2,147,450,880 bytes, which drops 32,767.
DiskFigures rounded_down(std::uint64_t bytes) {
    const std::uint32_t sectors =
        smallest_cluster_sectors(bytes, max_count, max_sectors_per_cluster);
    const std::uint64_t cluster = std::uint64_t(sectors) * sector_bytes;
    return make_figures(sectors, sector_bytes, std::min<std::uint64_t>(bytes / cluster, max_count));
}

// The boot sector's fields, and the values a made-up boot sector gives them.
namespace boot {
using namespace boot_sector;
constexpr std::uint8_t jump_bytes[] = {0xEB, 0x3C, 0x90};
constexpr std::string_view oem_name_value = "MSDOS5.0";
constexpr std::size_t oem_name_length = 8;
constexpr std::size_t file_system_length = 8;
constexpr std::uint32_t serial_number_value = 0x1994'0315;
constexpr std::uint8_t fat_count_value = 2;
constexpr std::uint16_t reserved_sectors_value = 1;
// A FAT begins with the media byte and end-of-chain marks: 3 bytes in FAT12, 4 in FAT16.
constexpr std::size_t fat12_head_bytes = 3;
constexpr std::size_t fat16_head_bytes = 4;
constexpr std::uint8_t end_of_chain = 0xFF;
// Written low byte first, so the sector ends in 55h, AAh.
constexpr std::uint16_t signature_value = 0xAA55;
constexpr std::size_t label_length = 11;
} // namespace boot

// The values in which a diskette and a fixed disk differ. Both layouts are filled in by position,
// so the order of the fields must not change without them.
struct Layout {
    std::uint32_t total_sectors;
    std::uint16_t sectors_per_cluster;
    std::uint16_t root_entries;
    std::uint16_t sectors_per_fat;
    std::uint16_t sectors_per_track;
    std::uint16_t heads;
    std::uint32_t hidden_sectors;
    std::uint8_t media_byte;
    std::uint8_t drive_number;
    bool sixteen_bit_fat;
};

// 80 tracks of 2 heads and 18 sectors make 2,880. Less 1 reserved sector, two FATs of 9 and 14
// sectors for 224 root entries of 32 bytes, 2,847 are left, which is diskette_clusters.
constexpr Layout floppy_layout{2880, 1, 224, 9, 18, 2, 0, 0xF0, 0x00, false};
constexpr std::uint8_t fixed_media_byte = 0xF8;
constexpr std::uint8_t first_fixed_disk = 0x80;
constexpr std::uint16_t fixed_sectors_per_track = 63;
constexpr std::uint16_t fixed_heads = 16;
constexpr std::uint16_t fixed_root_entries = 512;
constexpr std::uint32_t fat16_entry_bytes = 2;

Layout fixed_layout(const DiskFigures& figures) {
    // Exact free-space figures may use sectors smaller than 512 bytes, for which the division
    // gives 0; such a cluster counts as one sector here.
    const std::uint16_t sectors_per_cluster =
        std::uint16_t(std::max<std::uint32_t>(1, figures.cluster_bytes() / sector_bytes));
    const std::uint32_t clusters = std::max<std::uint32_t>(figures.total_clusters, 1);
    // Clusters are numbered from 2, so the table has two more entries than there are clusters.
    const std::uint32_t fat_bytes = (clusters + 2) * fat16_entry_bytes;
    // The table is rounded up to whole sectors: 65,524 clusters need 131,052 bytes, or 256
    // sectors. Sectors per cluster must fit the single byte the boot sector has for them. One
    // whole track counts as hidden sectors.
    return Layout{
        clusters * sectors_per_cluster,
        std::uint16_t(std::min<std::uint32_t>(sectors_per_cluster, max_sectors_per_cluster)),
        fixed_root_entries,
        std::uint16_t((fat_bytes + sector_bytes - 1) / sector_bytes),
        fixed_sectors_per_track,
        fixed_heads,
        fixed_sectors_per_track,
        fixed_media_byte,
        first_fixed_disk,
        true};
}

// Stores the low byte first whatever the host's byte order, and drops bits above the lower 16.
void put16(std::array<std::uint8_t, sector_bytes>& sector, std::size_t at, std::uint32_t value) {
    sector[at] = std::uint8_t(value);
    sector[at + 1] = std::uint8_t(value >> 8);
}

void put32(std::array<std::uint8_t, sector_bytes>& sector, std::size_t at, std::uint32_t value) {
    put16(sector, at, value & 0xFFFF);
    put16(sector, at + 2, value >> 16);
}

// Fills exactly `length` bytes: short text is padded with spaces, long text is cut, and no zero
// ends it. "FAT16" in 8 bytes gets three spaces.
void put_text(std::array<std::uint8_t, sector_bytes>& sector, std::size_t at, std::string_view text,
              std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        sector[at + i] = std::uint8_t(i < text.size() ? text[i] : ' ');
    }
}

} // namespace

// Exact forms are tried before the rounded one. Figures above the cap are treated as the cap
// itself, so 3,000,000,000 ends up in rounded_down.
DiskFigures figures_for_free_bytes(std::uint64_t free_bytes) {
    const std::uint64_t bytes = std::min(free_bytes, largest_reported_bytes);
    // A full disk still reports 65,535 clusters in total, with none free.
    if (bytes == 0) {
        return make_figures(1, sector_bytes, 0);
    }
    if (auto figures = as_standard_clusters(bytes)) {
        return *figures;
    }
    if (auto figures = as_single_sector_clusters(bytes)) {
        return *figures;
    }
    return rounded_down(bytes);
}

DiskFigures figures_from_host(std::uint64_t free_bytes, std::uint64_t total_bytes) {
    // 65,524 clusters of 32,768 bytes, or 2,147,090,432 bytes, which stays below 2^31.
    const std::uint64_t cap =
        std::uint64_t(largest_fat16_clusters) * max_host_sectors_per_cluster * sector_bytes;
    // Taking the larger of the two keeps the total from falling below the free space.
    const std::uint64_t total = std::min(std::max(total_bytes, free_bytes), cap);
    const std::uint32_t sectors =
        smallest_cluster_sectors(total, largest_fat16_clusters, max_host_sectors_per_cluster);
    const std::uint64_t cluster = std::uint64_t(sectors) * sector_bytes;
    // Both counts use the same cluster and cap. A large host with 500,000,000 bytes free gives 64
    // sectors, 15,258 free clusters and 65,524 in all.
    return DiskFigures{std::uint16_t(sectors), std::uint16_t(std::min(free_bytes, cap) / cluster),
                       sector_bytes, std::uint16_t(total / cluster)};
}

DiskFigures figures_for_disk_size(std::uint64_t size_bytes, std::uint64_t free_bytes) {
    const std::uint64_t size = std::min(size_bytes, largest_reported_bytes);
    // A size of 100,000,000 bytes gives 195,312 clusters of one sector and 97,656 of two, so it
    // settles on four sectors and 48,828 clusters.
    const std::uint32_t sectors =
        smallest_cluster_sectors(size, max_count, max_sectors_per_cluster);
    const std::uint64_t cluster = std::uint64_t(sectors) * sector_bytes;
    const std::uint64_t total = std::min<std::uint64_t>(size / cluster, max_count);
    // Free space larger than the disk itself is cut to the whole disk.
    return DiskFigures{std::uint16_t(sectors), std::uint16_t(std::min(free_bytes / cluster, total)),
                       sector_bytes, std::uint16_t(total)};
}

DiskFigures figures_for_diskette(std::uint64_t used_clusters, std::uint64_t free_bytes) {
    // The count in use is limited first, since the unsigned subtraction would wrap if the files
    // took more than a diskette holds.
    const std::uint64_t left =
        diskette_clusters - std::min<std::uint64_t>(used_clusters, diskette_clusters);
    // The host's room counts too: with 100 clusters used 2,747 are left, but 1,000,000 free host
    // bytes allow just 1,953.
    return DiskFigures{1, std::uint16_t(std::min(left, free_bytes / sector_bytes)), sector_bytes,
                       diskette_clusters};
}

BootImage::BootImage(MediaKind kind, const DiskFigures& figures,
                     const std::optional<std::string>& label) {
    // For a floppy the figures are ignored, so its boot sector describes a full-size diskette
    // however much is free.
    const Layout layout = kind == MediaKind::floppy ? floppy_layout : fixed_layout(figures);
    total_sectors_ = layout.total_sectors;
    reserved_sectors_ = boot::reserved_sectors_value;
    sectors_per_fat_ = layout.sectors_per_fat;
    fat_count_ = boot::fat_count_value;
    media_byte_ = layout.media_byte;
    sixteen_bit_fat_ = layout.sixteen_bit_fat;

    auto& sector = boot_sector_;
    std::copy(std::begin(boot::jump_bytes), std::end(boot::jump_bytes),
              sector.begin() + boot::jump);
    put_text(sector, boot::oem_name, boot::oem_name_value, boot::oem_name_length);
    put16(sector, boot::bytes_per_sector, sector_bytes);
    sector[boot::sectors_per_cluster] = std::uint8_t(layout.sectors_per_cluster);
    put16(sector, boot::reserved_sectors, reserved_sectors_);
    sector[boot::fat_count] = fat_count_;
    put16(sector, boot::root_entries, layout.root_entries);
    // Just one of the two total fields is filled. The other keeps its initial zero, and a zero in
    // the 16-bit field sends readers to the 32-bit one: 195,312 sectors go there.
    if (total_sectors_ <= max_count) {
        put16(sector, boot::total_sectors_16, total_sectors_);
    } else {
        put32(sector, boot::total_sectors_32, total_sectors_);
    }
    sector[boot::media_byte] = media_byte_;
    put16(sector, boot::sectors_per_fat, sectors_per_fat_);
    put16(sector, boot::sectors_per_track, layout.sectors_per_track);
    put16(sector, boot::heads, layout.heads);
    put32(sector, boot::hidden_sectors, layout.hidden_sectors);
    sector[boot::drive_number] = layout.drive_number;
    sector[boot::extended_signature] = boot::extended_signature_value;
    put32(sector, boot::serial_number, boot::serial_number_value);
    put_text(sector, boot::volume_label, label.value_or("NO NAME"), boot::label_length);
    put_text(sector, boot::file_system, sixteen_bit_fat_ ? "FAT16" : "FAT12",
             boot::file_system_length);
    put16(sector, boot::signature, boot::signature_value);
}

std::array<std::uint8_t, sector_bytes> BootImage::sector(std::uint32_t number) const {
    if (number == 0) {
        return boot_sector_;
    }
    std::array<std::uint8_t, sector_bytes> bytes{};
    const std::uint32_t first_fat = reserved_sectors_;
    // With one reserved sector and 9 sectors a FAT, sectors 1 and 10 of a diskette match.
    const bool starts_a_fat = number >= first_fat &&
                              number < first_fat + std::uint32_t(fat_count_) * sectors_per_fat_ &&
                              (number - first_fat) % sectors_per_fat_ == 0;
    if (starts_a_fat) {
        std::fill_n(bytes.begin(),
                    sixteen_bit_fat_ ? boot::fat16_head_bytes : boot::fat12_head_bytes,
                    boot::end_of_chain);
        // Replaces the first of the end marks just filled in, so a diskette's FAT begins F0 FF FF
        // and a fixed disk's F8 FF FF FF.
        bytes[0] = media_byte_;
    }
    return bytes;
}

} // namespace pc::drives
