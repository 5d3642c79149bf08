#pragma once
// One DOS drive: a letter, the disk in it (a volume, such as a host folder, or none for an empty
// floppy drive), that disk's state (unformatted, write-protected, label, an exact free-space
// figure), the drive's current folder, and what DOS sees in its folders.
#include "guest/dos.hpp"
#include "pc/board/machine_config.hpp"
#include "pc/drives/disk_geometry.hpp"
#include "pc/drives/dos_time.hpp"
#include "pc/drives/drive_timing.hpp"
#include "pc/drives/volume.hpp"

#include <map>
#include <memory>
#include <span>
#include <utility>

namespace pc::drives {

namespace attribute {
using guest::file_attribute::archive;
using guest::file_attribute::directory;
using guest::file_attribute::hidden;
using guest::file_attribute::read_only;
using guest::file_attribute::system;
using guest::file_attribute::volume_label;
// The bits a program may set with function 43h.
inline constexpr std::uint8_t changeable = read_only | hidden | system | archive;
} // namespace attribute

// A file that only the emulation holds, shown in a drive's root (the command interpreter).
struct VirtualFile {
    std::string name;
    std::span<const std::uint8_t> bytes;
    DosStamp stamp;
    std::uint8_t attributes = attribute::read_only;
};

struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::file;
    std::uint32_t size = 0;
    DosStamp stamp;
    std::uint8_t attributes = 0;
    VolumePath place;                          // empty for a virtual file
    VolumePath name_place;                     // the name itself: a link, not its target
    const VirtualFile* virtual_file = nullptr; // set for a virtual file

    bool is_folder() const { return kind == EntryKind::folder; }
    bool read_only() const { return (attributes & attribute::read_only) != 0; }
};

enum class MediaState { no_disk, unformatted, ready };

class Drive {
  public:
    Drive(char letter, MediaKind kind);

    char letter() const { return letter_; }
    // DOS's drive number, 0 for A:.
    std::uint8_t index() const { return std::uint8_t(letter_ - 'A'); }
    MediaKind kind() const { return kind_; }
    // How long the drive takes for what DOS moves.
    DriveTiming& timing() { return timing_; }

    // Puts a disk in (a description without a folder takes it out). Throws std::invalid_argument
    // for a folder that does not exist or a current folder that is not on the disk.
    void insert(const DriveSpec& disk);
    void eject();
    // Whether a disk went in or out since the last call: the diskette's change line.
    bool take_change() { return std::exchange(changed_, false); }
    MediaState media() const {
        if (!disk_) {
            return MediaState::no_disk;
        }
        return disk_->unformatted ? MediaState::unformatted : MediaState::ready;
    }
    bool write_protected() const { return disk_ && disk_->read_only; }
    // Stays the same while the same disk (host folder) is in the drive, also when it is taken
    // out and put back; open files check it.
    std::uint32_t disk_identity() const { return disk_ ? disk_->identity : 0; }
    // The disk's identity while a formatted disk is in the drive, else 0 (no identity): every
    // file read and write asks, so it is one load away.
    std::uint32_t ready_disk_identity() const { return ready_disk_identity_; }
    const std::optional<std::string>& label() const;

    const std::string& current_folder() const { return current_folder_; }
    void set_current_folder(std::string folder) { current_folder_ = std::move(folder); }

    void add_root_file(VirtualFile file) { root_files_.push_back(std::move(file)); }

    // The following need a ready disk.
    const Volume& volume() const { return *disk_->volume; }
    std::optional<VolumePath> folder_place(std::span<const std::string> folders) const;
    // What DOS sees in a folder of the disk, in order of name.
    std::vector<DirectoryEntry> entries(const VolumePath& folder) const;
    std::optional<DirectoryEntry> entry(const VolumePath& folder, std::string_view name) const;
    // Opens a file of the disk; a copy the volume makes for writing uses up free space.
    Expected<OpenedFile> open_file(const VolumePath& place, Access access);

    // Attributes DOS keeps that the host has no place for (hidden, system, archive).
    void set_attributes(const VolumePath& place, std::uint8_t attributes);
    void forget_attributes(const VolumePath& place);
    void move_attributes(const VolumePath& from, const VolumePath& to);

    // Free space, as function 36h gives it.
    DiskFigures figures() const;
    const BootImage& boot_image() const;
    // The disk's logical sectors for interrupts 25h and 26h: a disk image's own, else those the
    // drive makes up from its figures (which take no writes). A transfer must lie within
    // sector_count() and be whole sectors of the disk's size.
    std::uint32_t sector_count() const;
    bool has_own_sectors() const { return disk_->volume->sector_count() != 0; }
    // The disk as the BIOS reaches it, in 512-byte sectors: a disk image whole (a hard disk
    // with its partition table), or the sectors the drive makes up for a host folder, which take
    // no writes.
    DiskShape disk_shape() const;
    DosError read_disk(std::uint32_t first, std::span<std::uint8_t> into) const;
    DosError write_disk(std::uint32_t first, std::span<const std::uint8_t> from);
    std::uint16_t sector_size() const { return figures().bytes_per_sector; }
    DosError read_sectors(std::uint32_t first, std::span<std::uint8_t> into) const;
    DosError write_sectors(std::uint32_t first, std::span<const std::uint8_t> from);
    // How many of `growth` new bytes fit on the disk: all of them unless the disk has an exact
    // free figure, which writes use up.
    std::uint64_t room_for(std::uint64_t growth) const;
    void grew(std::uint64_t bytes);
    void shrank(std::uint64_t bytes);

  private:
    struct Disk {
        std::unique_ptr<Volume> volume;
        std::uint32_t identity;
        std::optional<std::uint64_t> free_bytes;
        std::optional<std::uint64_t> size_bytes;
        std::optional<std::string> label;
        bool read_only;
        bool unformatted;
    };

    DirectoryEntry entry_of(const VolumeEntry& found) const;
    std::uint32_t identity_of(const std::filesystem::path& folder);

    char letter_;
    MediaKind kind_;
    DriveTiming timing_;
    std::unique_ptr<Disk> disk_;
    std::uint32_t ready_disk_identity_ = 0;
    bool changed_ = true; // a drive that was never asked has seen its disk go in
    std::string current_folder_ = "\\";
    std::vector<VirtualFile> root_files_;
    std::map<std::string, std::uint8_t> kept_attributes_;
    std::map<std::string, std::uint32_t> identities_;
    mutable std::unique_ptr<BootImage> boot_image_;
};

} // namespace pc::drives
