#pragma once
// The figures of function 36h (get disk free space) and the sectors that interrupt 25h reads.
//
// Programs multiply sectors per cluster, bytes per sector and free clusters as 32-bit numbers
// and often read the product as signed, so every figure here keeps that product below 2^31.
//
// A free-space figure that is given exactly (a drive's free=) comes out exactly whenever it can:
//  1. as 512-byte sectors in clusters of 1 to 128 sectors, with at most 65,535 clusters;
//  2. else as one sector per cluster and the smallest sector size (at most 65,535 bytes) that
//     divides the figure into at most 65,535 clusters: 1,000,000 is 62,500 clusters of one
//     16-byte sector, 999,999 is 47,619 clusters of one 21-byte sector;
//  3. else (a figure with a large prime factor) it is rounded down to whole clusters of 512-byte
//     sectors.
// The total is 65,535 clusters where that stays below 2^31 bytes, and never less than the free.
// Figures from the host's file system use 512-byte sectors and clusters of 1 to 64 sectors, at
// most 65,524 of them: the largest FAT16 partition DOS 5 makes (2 GB in 32 KiB clusters), which
// is what a host with more free space reports.
// A disk of a given size (a drive's size=) has 512-byte sectors in the smallest clusters of 1 to
// 128 sectors that keep the count at 65,535 or less; its free space is whole clusters of it.
// A floppy disk is a 1.44 MB diskette: 2,847 clusters of one sector, less what its files take.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pc::drives {

inline constexpr std::uint64_t largest_reported_bytes = 0x7FFFFFFF;
inline constexpr std::uint16_t sector_bytes = 512;

struct DiskFigures {
    std::uint16_t sectors_per_cluster = 1;
    std::uint16_t free_clusters = 0;
    std::uint16_t bytes_per_sector = sector_bytes;
    std::uint16_t total_clusters = 0;

    std::uint32_t cluster_bytes() const {
        return std::uint32_t(sectors_per_cluster) * bytes_per_sector;
    }
    std::uint64_t free_bytes() const { return std::uint64_t(cluster_bytes()) * free_clusters; }
    std::uint64_t total_bytes() const { return std::uint64_t(cluster_bytes()) * total_clusters; }
};

inline constexpr std::uint16_t largest_fat16_clusters = 65'524;
inline constexpr std::uint16_t diskette_clusters = 2'847;

DiskFigures figures_for_free_bytes(std::uint64_t free_bytes);
DiskFigures figures_from_host(std::uint64_t free_bytes, std::uint64_t total_bytes);
DiskFigures figures_for_disk_size(std::uint64_t size_bytes, std::uint64_t free_bytes);
DiskFigures figures_for_diskette(std::uint64_t used_clusters, std::uint64_t free_bytes);

enum class MediaKind { floppy, fixed };

// The logical sectors a drive shows to interrupt 25h: a boot sector whose parameter block
// matches a 1.44 MB diskette or a fixed disk of the drive's size, the first sector of each file
// allocation table holding the media byte, and zeros elsewhere.
class BootImage {
  public:
    BootImage(MediaKind kind, const DiskFigures& figures, const std::optional<std::string>& label);

    std::uint32_t total_sectors() const { return total_sectors_; }
    // The sector's 512 bytes; the sector must lie below total_sectors().
    std::array<std::uint8_t, sector_bytes> sector(std::uint32_t number) const;

  private:
    std::array<std::uint8_t, sector_bytes> boot_sector_{};
    std::uint32_t total_sectors_;
    std::uint16_t reserved_sectors_;
    std::uint16_t sectors_per_fat_;
    std::uint8_t fat_count_;
    std::uint8_t media_byte_;
    bool sixteen_bit_fat_;
};

} // namespace pc::drives
