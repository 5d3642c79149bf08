#pragma once
// The host folder behind a drive, as DOS may see it. Every lookup goes one folder at a time, by
// DOS name, through what the host folder holds: a host name that is not a valid 8.3 name once
// in upper case, or that names a device, is invisible; so is anything but a plain file or
// folder, and a symbolic link whose target lies outside the drive's folder. Whatever DOS sees of
// the host thus lies inside the drive's folder.
//
// The names in each folder are kept from one lookup to the next, and kept up to date with what
// DOS itself creates, removes and renames there; a folder whose host state (times, size, inode)
// has moved since is read again, so that changes made on the host are seen. Entries themselves
// are always examined afresh.
#include "pc/drives/dos_error.hpp"
#include "pc/drives/file_body.hpp"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc::drives {

enum class EntryKind { file, folder };

struct HostEntry {
    std::string dos_name;
    // Where the entry really is: its folder's path and host name, or a link's resolved target.
    std::filesystem::path host_path;
    // The entry's own name on the host, which removing and renaming change: for a link, the
    // link and not its target.
    std::filesystem::path name_path;
    EntryKind kind = EntryKind::file;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool read_only = false; // the owner may not write it
};

class HostTree {
  public:
    // What tells whether a host folder may have changed.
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

    // Throws std::invalid_argument when root is not an existing folder.
    explicit HostTree(const std::filesystem::path& root);

    // The drive's folder, with every link resolved.
    const std::filesystem::path& root() const { return root_; }

    // What DOS sees in a host folder of the tree, in order of DOS name. Of several host names
    // that read the same in upper case, the first in the host's byte order is seen.
    std::vector<HostEntry> list(const std::filesystem::path& folder) const;
    std::optional<HostEntry> find(const std::filesystem::path& folder,
                                  std::string_view dos_name) const;
    // The state in which a folder's kept listing was last checked against the host; a find that
    // found nothing has just checked it, so that a change DOS makes there at once, in the same
    // call, may take it as the folder's state before the change rather than look again.
    std::optional<FolderStamp> checked_stamp(const std::filesystem::path& folder) const;
    // The host folder reached from the root through folders of these DOS names.
    std::optional<std::filesystem::path> folder(std::span<const std::string> names) const;
    // Whether a host folder holds anything at all, seen by DOS or not.
    bool holds_anything(const std::filesystem::path& folder) const;

    // Changes to the host. `folder` and `path` are host paths that list, find or folder gave;
    // new entries are named by their canonical DOS name. Files come back as open descriptors,
    // of plain files only: a name that a device, a FIFO or a socket holds is refused, and a file
    // with more than one host link is first replaced by a copy of its own, so that writing it
    // never reaches another name, perhaps outside the drive. A created file is empty; `seen` is
    // the folder's checked_stamp from a lookup just before, if there was one.
    Expected<HostFile::Opened> create_file(const std::filesystem::path& folder,
                                           std::string_view dos_name,
                                           std::optional<FolderStamp> seen = std::nullopt) const;
    Expected<HostFile::Opened> open_file(const std::filesystem::path& path, bool writable) const;
    DosError make_folder(const std::filesystem::path& folder, std::string_view dos_name,
                         std::optional<FolderStamp> seen = std::nullopt) const;
    // These take an entry's name_path.
    DosError remove_folder(const std::filesystem::path& path) const;
    DosError remove_file(const std::filesystem::path& path) const;
    DosError rename(const std::filesystem::path& path, const std::filesystem::path& to_folder,
                    std::string_view dos_name) const;
    DosError set_read_only(const std::filesystem::path& path, bool read_only) const;
    void set_modified(const std::filesystem::path& path, std::time_t when) const;

    // Facts of a host path that list, find or folder gave, or that an open file keeps (the
    // disk may have left the drive since); nothing when the host cannot tell.
    static std::optional<std::time_t> modified_time(const std::filesystem::path& path);
    static std::optional<HostFile::Identity> identity(const std::filesystem::path& path);
    // Up to `longest` bytes from the start of a file; "" when it cannot be read.
    std::string read_start(const std::filesystem::path& path, std::size_t longest) const;

  private:
    // A host folder's names as last read: all of them in byte order, and those DOS can see by
    // their DOS name (host names in byte order for each).
    struct FolderListing {
        FolderStamp stamp;
        std::vector<std::string> host_names;
        std::multimap<std::string, std::string> by_dos_name;
    };

    static std::optional<FolderStamp> stamp_of(const std::filesystem::path& folder);
    static void add_name(FolderListing& listing, const std::string& host_name);
    static void remove_name(FolderListing& listing, const std::string& host_name);

    std::optional<HostEntry> examine(const std::filesystem::path& folder,
                                     const std::string& host_name) const;
    bool inside(const std::filesystem::path& resolved) const;
    // Nothing when the folder cannot be read.
    const FolderListing* listing(const std::filesystem::path& folder) const;
    bool listing_is_current(const std::filesystem::path& folder) const;
    bool kept_stamp_is(const std::filesystem::path& folder, const FolderStamp& stamp) const;
    // Whether the kept listing matched the folder just before a change DOS makes: by what the
    // caller's lookup saw, else by a look now.
    bool was_current_before_change(const std::filesystem::path& folder,
                                   const std::optional<FolderStamp>& seen) const;
    using NameChange = void (*)(FolderListing&, const std::string&);
    // After DOS changed a folder's names: `was_current` tells whether the kept listing matched
    // the folder just before, so that it may follow the change rather than be dropped.
    void follow_change(const std::filesystem::path& folder, bool was_current, NameChange change,
                       const std::string& host_name) const;

    std::filesystem::path root_;
    std::string root_prefix_;                                         // root_ and a separator
    mutable std::unordered_map<std::string, FolderListing> listings_; // by host folder
};

} // namespace pc::drives
