#pragma once
// A host folder as a drive's volume. Every lookup goes one folder at a time, by DOS name,
// through what the host folder holds: a host name that is not a valid 8.3 name once in upper
// case, or that names a device, is invisible; so is anything but a plain file or folder, and a
// symbolic link whose target lies outside the drive's folder. A place is the host names from
// the drive's folder down, with every link resolved.
//
// The drive's folder is held open from the start, and every place is reached beneath it, one
// name at a time, through no link at all (openat2's RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS
// where the kernel has them, else openat with O_NOFOLLOW for each name): a folder swapped for a
// link after it was looked up, or the drive's folder itself replaced, leads nowhere but into
// the folder opened at the start.
//
// The names in each folder are kept from one lookup to the next, and kept up to date with what
// DOS itself creates, removes and renames there; a folder whose host state (times, size, inode)
// has moved since is read again, so that changes made on the host are seen. Entries themselves
// are always examined afresh.
#include "pc/drives/host_descriptor.hpp"
#include "pc/drives/volume.hpp"

#include <map>
#include <unordered_map>

namespace pc::drives {

// How places are reached beneath the drive's folder: by the kernel in one call where it can,
// or name by name.
enum class PathWalk { kernel_where_available, name_by_name };

class HostTree final : public Volume {
  public:
    // Throws std::invalid_argument when root is not an existing folder.
    explicit HostTree(const std::filesystem::path& root,
                      PathWalk walk = PathWalk::kernel_where_available);

    // The drive's folder on the host, with every link resolved as it was when the drive began.
    const std::filesystem::path& host_root() const { return host_root_; }
    // The root's place.
    static VolumePath root() { return {}; }

    std::vector<VolumeEntry> list(const VolumePath& folder) const override;
    std::optional<VolumeEntry> find(const VolumePath& folder,
                                    std::string_view dos_name) const override;
    std::optional<VolumePath> folder(std::span<const std::string> names) const override;
    bool holds_anything(const VolumePath& folder) const override;
    std::optional<FolderStamp> checked_stamp(const VolumePath& folder) const override;
    std::optional<std::time_t> modified_time(const VolumePath& place) const override;
    std::optional<FileIdentity> identity(const VolumePath& place) const override;

    // Files come back open, as plain files only: a name that a device, a FIFO or a socket holds
    // is refused, and a file with more than one host link is first replaced by a copy of its
    // own (holes kept), so that writing it never reaches another name, perhaps outside the
    // drive. Creating over a name DOS did not see replaces what is there likewise.
    Expected<OpenedFile> create_file(const VolumePath& folder, std::string_view dos_name,
                                     std::optional<FolderStamp> seen = std::nullopt) const override;
    Expected<OpenedFile> open_file(const VolumePath& place, Access access, std::uint64_t room,
                                   std::uint64_t& copied) const override;
    // An open with unlimited room, for a caller that does not count the copy.
    Expected<OpenedFile> open_file(const VolumePath& place, Access access) const;
    std::string read_start(const VolumePath& place, std::size_t longest) const override;

    DosError make_folder(const VolumePath& folder, std::string_view dos_name,
                         std::optional<FolderStamp> seen = std::nullopt) const override;
    DosError remove_folder(const VolumePath& name_place) const override;
    DosError remove_file(const VolumePath& name_place) const override;
    DosError rename(const VolumePath& name_place, const VolumePath& to_folder,
                    std::string_view dos_name) const override;
    DosError set_read_only(const VolumePath& place, bool read_only) const override;
    void set_modified(const VolumePath& place, std::time_t when) const override;

    VolumeSpace space() const override;
    std::uint64_t clusters_in_use(std::uint64_t cluster_bytes, std::uint64_t most) const override;
    std::optional<DiskFigures> own_figures() const override { return std::nullopt; }
    std::optional<std::string> own_label() const override { return std::nullopt; }
    std::optional<std::filesystem::path> host_path(const VolumePath& place) const override;

  private:
    // A host folder's names as last read: all of them in byte order, and those DOS can see by
    // their DOS name (host names in byte order for each).
    struct FolderListing {
        FolderStamp stamp;
        std::vector<std::string> host_names;
        std::multimap<std::string, std::string> by_dos_name;
    };

    // A descriptor of what `place` names, reached beneath the root through no link; an
    // invalid one with errno set when there is none.
    Descriptor open_beneath(const VolumePath& place, int flags, mode_t mode = 0) const;
    Descriptor open_folder(const VolumePath& folder) const;
    Descriptor walk_name_by_name(const VolumePath& place, int flags, mode_t mode) const;

    static std::optional<FolderStamp> stamp_of(const Descriptor& folder);
    static void add_name(FolderListing& listing, const std::string& host_name);
    static void remove_name(FolderListing& listing, const std::string& host_name);

    std::optional<VolumeEntry> examine(const VolumePath& folder, const Descriptor& descriptor,
                                       const std::string& host_name) const;
    // The place within the drive that a link in `folder` leads to, if it stays inside.
    std::optional<VolumePath> link_target(const VolumePath& folder,
                                          const std::string& host_name) const;
    // Nothing when the folder cannot be read.
    const FolderListing* listing(const VolumePath& folder, const Descriptor& descriptor) const;
    bool kept_stamp_is(const VolumePath& folder, const FolderStamp& stamp) const;
    bool listing_is_current(const VolumePath& folder, const Descriptor& descriptor) const;
    // Whether the kept listing matched the folder just before a change DOS makes: by what the
    // caller's lookup saw, else by a look now.
    bool was_current_before_change(const VolumePath& folder, const Descriptor& descriptor,
                                   const std::optional<FolderStamp>& seen) const;
    using NameChange = void (*)(FolderListing&, const std::string&);
    // After DOS changed a folder's names: `was_current` tells whether the kept listing matched
    // the folder just before, so that it may follow the change rather than be dropped.
    void follow_change(const VolumePath& folder, const Descriptor& descriptor, bool was_current,
                       NameChange change, const std::string& host_name) const;

    std::filesystem::path host_root_;
    std::string host_root_prefix_; // host_root_ and a separator
    Descriptor root_;
    mutable PathWalk walk_;
    mutable std::unordered_map<std::string, FolderListing> listings_; // by folder place
};

} // namespace pc::drives
