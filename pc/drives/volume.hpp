#pragma once
// The disk in a drive, as DOS's services use it: folders of 8.3 names, files opened as bodies
// of bytes, and the disk's own facts (space, label, geometry). A host folder is one kind of
// volume (HostTree); everything DOS does to a disk goes through this interface.
//
// A place on the volume is a VolumePath: the names from the volume's root down, as the volume
// itself spells them (the root is the empty path). Places come from list, find and folder; a
// place that has changed since is looked up again by the volume and never leads outside it.
#include "pc/drives/disk_geometry.hpp"
#include "pc/drives/dos_error.hpp"
#include "pc/drives/file_body.hpp"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc::drives {

using VolumePath = std::filesystem::path;

enum class EntryKind { file, folder };

struct VolumeEntry {
    std::string dos_name;
    // Where the entry really is: for a link, its target.
    VolumePath place;
    // The entry's own name, which removing and renaming change: for a link, the link itself.
    VolumePath name_place;
    EntryKind kind = EntryKind::file;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool read_only = false;
    // The attribute byte, for a volume that records one of its own (a disk image); a host
    // folder has only read_only, and the drive keeps the rest.
    std::optional<std::uint8_t> attributes;
};

// What tells whether a folder may have changed since it was last read.
struct FolderStamp {
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const FolderStamp&) const = default;
};

// A file just opened: its bytes, and what tells it apart from every other file open on the
// machine, so that all DOS handles of one file share one body.
struct OpenedFile {
    std::shared_ptr<FileBody> body;
    FileIdentity identity;
};

enum class Access { read, read_write };

// A disk's geometry as the BIOS addresses it: cylinders, heads and sectors of 512 bytes.
struct DiskShape {
    std::uint32_t sectors = 0;
    std::uint16_t sectors_per_track = 18;
    std::uint16_t heads = 2;
    std::uint32_t cylinders() const { return sectors / (std::uint32_t(sectors_per_track) * heads); }
};

// What the volume's storage has room for and holds in all, in bytes.
struct VolumeSpace {
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
};

class Volume {
  public:
    virtual ~Volume() = default;

    // ---- looking up: what DOS sees, in order of DOS name
    virtual std::vector<VolumeEntry> list(const VolumePath& folder) const = 0;
    virtual std::optional<VolumeEntry> find(const VolumePath& folder,
                                            std::string_view dos_name) const = 0;
    // The folder reached from the root through folders of these DOS names.
    virtual std::optional<VolumePath> folder(std::span<const std::string> names) const = 0;
    // Whether a folder holds anything at all, seen by DOS or not.
    virtual bool holds_anything(const VolumePath& folder) const = 0;
    // The state in which a folder was last read; a find that found nothing has just read it,
    // so that a change DOS makes there at once may take it as the state before the change.
    virtual std::optional<FolderStamp> checked_stamp(const VolumePath& folder) const = 0;
    virtual std::optional<std::time_t> modified_time(const VolumePath& place) const = 0;
    virtual std::optional<FileIdentity> identity(const VolumePath& place) const = 0;

    // ---- files: created empty, by canonical DOS name; `seen` is the folder's checked_stamp
    // from a lookup just before, if there was one. Opening for writing gives the file a copy of
    // its own first where its bytes are shared with something outside, taking the room for the
    // copy from `room`, the bytes the drive may still use; `copied` tells how many it used.
    virtual Expected<OpenedFile> create_file(const VolumePath& folder, std::string_view dos_name,
                                             std::optional<FolderStamp> seen) const = 0;
    virtual Expected<OpenedFile> open_file(const VolumePath& place, Access access,
                                           std::uint64_t room, std::uint64_t& copied) const = 0;
    // Up to `longest` bytes from the start of a file; "" when it cannot be read.
    virtual std::string read_start(const VolumePath& place, std::size_t longest) const = 0;

    // ---- changing folders and names
    virtual DosError make_folder(const VolumePath& folder, std::string_view dos_name,
                                 std::optional<FolderStamp> seen) const = 0;
    // These take an entry's name_place.
    virtual DosError remove_folder(const VolumePath& name_place) const = 0;
    virtual DosError remove_file(const VolumePath& name_place) const = 0;
    virtual DosError rename(const VolumePath& name_place, const VolumePath& to_folder,
                            std::string_view dos_name) const = 0;
    virtual DosError set_read_only(const VolumePath& place, bool read_only) const = 0;
    // Records all of an entry's attributes, where the volume has room for them; false where it
    // has not (the drive then keeps them).
    virtual bool set_attributes(const VolumePath&, std::uint8_t) const { return false; }
    virtual void set_modified(const VolumePath& place, std::time_t when) const = 0;

    // ---- the disk itself
    virtual VolumeSpace space() const = 0;
    // Clusters of `cluster_bytes` that the volume's files and folders take, counting no
    // further than `most`.
    virtual std::uint64_t clusters_in_use(std::uint64_t cluster_bytes,
                                          std::uint64_t most) const = 0;
    // What the volume itself records of its geometry and label; nothing where the drive's
    // description and the storage's space decide (a host folder).
    virtual std::optional<DiskFigures> own_figures() const = 0;
    virtual std::optional<std::string> own_label() const = 0;
    // Where a program from outside the system may find the file on the host; nothing for a
    // volume whose files are not host files.
    virtual std::optional<std::filesystem::path> host_path(const VolumePath& place) const = 0;

    // ---- sectors, for a volume that has its own (a disk image): 0 where the drive makes them
    // up from its figures (a host folder). A transfer lies wholly within sector_count().
    virtual std::uint32_t sector_count() const { return 0; }
    virtual DosError read_sectors(std::uint32_t, std::span<std::uint8_t>) const {
        return DosError::sector_not_found;
    }
    virtual DosError write_sectors(std::uint32_t, std::span<const std::uint8_t>) const {
        return DosError::write_protected;
    }
    // The whole disk as the BIOS reaches it, in 512-byte sectors from its first (for a hard
    // disk image, the partition table's sector), and its geometry; nothing for a host folder.
    virtual std::optional<DiskShape> disk_shape() const { return std::nullopt; }
    virtual DosError read_disk(std::uint32_t, std::span<std::uint8_t>) const {
        return DosError::sector_not_found;
    }
    virtual DosError write_disk(std::uint32_t, std::span<const std::uint8_t>) const {
        return DosError::write_protected;
    }
};

} // namespace pc::drives
