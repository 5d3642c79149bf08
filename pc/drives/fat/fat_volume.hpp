#pragma once
// A disk image as a drive's volume: the FAT12 or FAT16 file system on a diskette image or on
// a hard disk image (the first FAT primary partition, or a bare volume), reached through the
// same interface as a host folder. A place on it is the DOS names from the root down.
#include "pc/drives/fat/fat_filesystem.hpp"
#include "pc/drives/volume.hpp"

#include <filesystem>
#include <memory>

namespace pc::drives::fat {

class FatVolume final : public Volume {
  public:
    // Mounts the image; throws std::invalid_argument naming the file and what is wrong when it
    // holds no FAT12 or FAT16 volume, or is locked by another run.
    FatVolume(const std::filesystem::path& image_file, ImageAccess access);

    bool writable() const { return fs_->writable(); }
    const FatFileSystem& file_system() const { return *fs_; }
    // What was wrong with the image although it could be mounted (a parameter block that lies,
    // the size deciding instead), or "".
    const std::string& mount_notice() const { return notice_; }

    std::vector<VolumeEntry> list(const VolumePath& folder) const override;
    std::optional<VolumeEntry> find(const VolumePath& folder,
                                    std::string_view dos_name) const override;
    std::optional<VolumePath> folder(std::span<const std::string> names) const override;
    bool holds_anything(const VolumePath& folder) const override;
    std::optional<FolderStamp> checked_stamp(const VolumePath& folder) const override;
    std::optional<std::time_t> modified_time(const VolumePath& place) const override;
    std::optional<FileIdentity> identity(const VolumePath& place) const override;

    Expected<OpenedFile> create_file(const VolumePath& folder, std::string_view dos_name,
                                     std::optional<FolderStamp> seen) const override;
    Expected<OpenedFile> open_file(const VolumePath& place, Access access, std::uint64_t room,
                                   std::uint64_t& copied) const override;
    std::string read_start(const VolumePath& place, std::size_t longest) const override;

    DosError make_folder(const VolumePath& folder, std::string_view dos_name,
                         std::optional<FolderStamp> seen) const override;
    DosError remove_folder(const VolumePath& name_place) const override;
    DosError remove_file(const VolumePath& name_place) const override;
    DosError rename(const VolumePath& name_place, const VolumePath& to_folder,
                    std::string_view dos_name) const override;
    DosError set_read_only(const VolumePath& place, bool read_only) const override;
    bool set_attributes(const VolumePath& place, std::uint8_t attributes) const override;
    void set_modified(const VolumePath& place, std::time_t when) const override;

    VolumeSpace space() const override;
    std::uint64_t clusters_in_use(std::uint64_t cluster_bytes, std::uint64_t most) const override;
    std::optional<DiskFigures> own_figures() const override;
    std::optional<std::string> own_label() const override;
    std::optional<std::filesystem::path> host_path(const VolumePath& place) const override;

    std::uint32_t sector_count() const override;
    DosError read_sectors(std::uint32_t first, std::span<std::uint8_t> into) const override;
    DosError write_sectors(std::uint32_t first, std::span<const std::uint8_t> from) const override;
    std::optional<DiskShape> disk_shape() const override;
    DosError read_disk(std::uint32_t first, std::span<std::uint8_t> into) const override;
    DosError write_disk(std::uint32_t first, std::span<const std::uint8_t> from) const override;

  private:
    // The entry a place names; nothing for the root or a place that is not there.
    std::optional<FolderEntry> entry_at(const VolumePath& place) const;
    // The first cluster of the folder a place names (0 for the root).
    std::optional<std::uint32_t> folder_cluster(const VolumePath& folder) const;
    std::optional<FolderEntry> find_entry(std::uint32_t folder, std::string_view dos_name) const;
    VolumeEntry volume_entry(const VolumePath& folder, const FolderEntry& entry) const;
    Expected<FolderEntry> new_entry(const VolumePath& folder, std::string_view dos_name,
                                    std::uint8_t attributes) const;
    OpenedFile open_entry(const FolderEntry& entry) const;

    std::string notice_;
    std::shared_ptr<FatFileSystem> fs_;
};

// Why a host path cannot be a disk (neither a folder nor an image that holds a FAT12 or FAT16
// volume), or nothing when it can.
std::optional<std::string> disk_refusal(const std::filesystem::path& path);

} // namespace pc::drives::fat
