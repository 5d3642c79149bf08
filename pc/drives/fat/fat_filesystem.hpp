#pragma once
// The allocation table, the clusters and the folders of one FAT12 or FAT16 volume in an image.
// Every cluster number read from the disk is checked before it is followed, and every chain is
// followed no further than the volume has clusters, so that a damaged disk (a loop, a link past
// the end) gives a failed read, as a bad sector would, never a read or write outside the image.
#include "pc/drives/fat/disk_image.hpp"
#include "pc/drives/fat/fat_geometry.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::drives::fat {

namespace entry_attribute {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
// Long names of later systems: four low bits at once, skipped by DOS.
inline constexpr std::uint8_t long_name = 0x0F;
} // namespace entry_attribute

using NameField = std::array<char, 11>;

// One 32-byte folder entry, with where it lies in the image.
struct FolderEntry {
    NameField name{};
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    std::uint64_t slot = 0;

    bool is_folder() const { return (attributes & entry_attribute::directory) != 0; }
    bool is_dot() const { return name[0] == '.'; }
};

// "NAME.EXT" from the 11-byte field, and back (the name must be a valid 8.3 name).
std::string dos_name_of(const NameField& field);
NameField field_of(std::string_view dos_name);

// The clusters of a chain, as far as it is sound.
struct Chain {
    std::vector<std::uint32_t> clusters;
    bool broken = false; // a link that loops, points outside the volume or at a free cluster
};

// A folder is known by its first cluster; the root folder, which has none, by 0.
inline constexpr std::uint32_t root_folder = 0;

class FatFileSystem {
  public:
    FatFileSystem(std::shared_ptr<DiskImage> image, std::uint64_t base,
                  const FatGeometry& geometry);

    const FatGeometry& geometry() const { return geometry_; }
    bool writable() const { return image_->writable(); }
    DiskImage& image() { return *image_; }
    // Counts every change, so that what was read of a folder can tell it is still current.
    std::uint64_t generation() const { return generation_; }

    // ---- the allocation table
    std::uint32_t next_of(std::uint32_t cluster) const;
    bool is_data_cluster(std::uint32_t cluster) const {
        return cluster >= first_data_cluster &&
               cluster < geometry_.cluster_count() + first_data_cluster;
    }
    bool ends_chain(std::uint32_t value) const;
    Chain chain(std::uint32_t first) const;
    // A free cluster, zeroed, marked as a chain's end and linked after `previous` (0: a new
    // chain); nothing when the disk is full or the write fails.
    std::optional<std::uint32_t> allocate(std::uint32_t previous);
    // Frees the chain from `first` on, as far as it is sound.
    void free_chain(std::uint32_t first);
    // Ends a chain at `last`, freeing what followed it.
    void cut_chain_after(std::uint32_t last);
    std::uint32_t free_clusters() const { return free_clusters_; }

    // ---- sectors and clusters
    bool read_sectors(std::uint64_t first, std::span<std::uint8_t> into) const;
    bool write_sectors(std::uint64_t first, std::span<const std::uint8_t> from);
    // Something wrote the image's sectors behind the file system's back (the BIOS): what it
    // holds in memory is read again.
    void disk_written() {
        ++generation_;
        load_table();
    }
    // Where a cluster starts in the image.
    std::uint64_t cluster_offset(std::uint32_t cluster) const {
        return sector_offset(geometry_.cluster_sector(cluster));
    }
    bool read_in_cluster(std::uint32_t cluster, std::uint32_t offset,
                         std::span<std::uint8_t> into) const;
    bool write_in_cluster(std::uint32_t cluster, std::uint32_t offset,
                          std::span<const std::uint8_t> from);

    // ---- folders
    // The live entries of a folder in disk order (no deleted slots, long names or label);
    // nothing when the folder's chain cannot be read.
    std::optional<std::vector<FolderEntry>> entries(std::uint32_t folder) const;
    // The volume label of the root folder.
    std::optional<std::string> label() const;
    // A slot for a new entry, growing a subfolder by a cluster when it is full.
    std::optional<std::uint64_t> free_slot(std::uint32_t folder);
    bool write_entry(const FolderEntry& entry);
    bool erase_entry(const FolderEntry& entry);

  private:
    std::vector<std::uint64_t> slots_of(std::uint32_t folder, bool& sound) const;
    bool write_fat_entry(std::uint32_t cluster, std::uint32_t value);
    // Reads the first FAT into memory again and counts its free clusters.
    bool load_table();
    std::uint64_t sector_offset(std::uint64_t sector) const {
        return base_ + sector * geometry_.bytes_per_sector;
    }

    std::shared_ptr<DiskImage> image_;
    std::uint64_t base_;
    FatGeometry geometry_;
    std::vector<std::uint8_t> table_; // the first copy of the FAT
    std::uint32_t free_clusters_ = 0;
    std::uint32_t search_from_ = first_data_cluster;
    std::uint64_t generation_ = 0;
};

} // namespace pc::drives::fat
