/*
 * Keeps one DOS drive and turns the host folder standing for its disk into what DOS expects:
 * directory entries, free space and a boot image. A disk goes in through insert, which sets the
 * disk, its identity and the current folder together; listings, lookups and space figures then
 * read through it and need it present. Entries join the host's files, attribute bits remembered by
 * host path, and root files held in memory. Those bits, the root files and the folder numbers
 * belong to the drive, so they outlast a change of disk.
 */
#include "pc/drives/drive.hpp"

#include "pc/core/control_flow.hpp"
#include "pc/drives/dos_path.hpp"

#include <algorithm>
#include <limits>
#include <sys/statvfs.h>

namespace pc::drives {

namespace {
// Read-only is left out because entry_of takes it from the host file.
constexpr std::uint8_t kept_bits = attribute::hidden | attribute::system | attribute::archive;
constexpr std::string_view root_folder = "\\";

// A walk through a disk's folder looks at no more entries than this, so that a floppy drive
// mapped to a large folder still answers at once; it has counted a full diskette long before.
constexpr std::uint32_t most_entries_counted = 0x10000;

// Rounds up, so one byte past a full sector takes another whole cluster: with 512-byte sectors 513
// bytes give (513 + 511) / 512 = 2, and an empty file gives 0.
std::uint64_t clusters_of(std::uint64_t bytes) {
    return (bytes + sector_bytes - 1) / sector_bytes;
}

// The one-sector clusters a diskette holding the folder's files and folders would have in use.
// Links and devices take none.
std::uint64_t diskette_clusters_used(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::uint64_t used = 0;
    std::uint32_t visited = 0;
    // Errors land in `error` instead of being thrown: a root that cannot be opened counts as 0,
    // and a failure midway ends the walk with the count so far. The last file counted may carry
    // the result past diskette_clusters.
    for (fs::recursive_directory_iterator entry(root, fs::directory_options::skip_permission_denied,
                                                error);
         !error && entry != fs::recursive_directory_iterator() && used < diskette_clusters &&
         visited < most_entries_counted;
         entry.increment(error), ++visited) {
        std::error_code unreadable;
        const fs::file_status status = entry->symlink_status(unreadable);
        if (fs::is_directory(status)) {
            ++used;
        } else if (fs::is_regular_file(status)) {
            const std::uintmax_t size = entry->file_size(unreadable);
            used += unreadable ? 0 : clusters_of(size);
        }
    }
    return used;
}
} // namespace

Drive::Drive(char letter, MediaKind kind) : letter_(letter), kind_(kind), timing_(kind) {}

void Drive::insert(const DriveSpec& disk) {
    timing_.disk_changed();
    if (!disk.host_folder) {
        eject();
        return;
    }
    // The tree and the current folder are worked out in locals first, so a refusal here leaves the
    // previous disk, its identity and its folder in place.
    HostTree tree(*disk.host_folder);
    const auto folder =
        parse_path_from(disk.current_folder, letter_, root_folder, Wildcards::refused);
    if (!folder || !tree.folder(folder->components)) {
        throw MachineRefused{std::string("drive ") + letter_ + ": has no folder " +
                             disk.current_folder};
    }
    const std::uint32_t identity = identity_of(tree.root());
    disk_ = std::make_unique<Disk>(Disk{std::move(tree), identity, disk.free_bytes, disk.size_bytes,
                                        disk.label, disk.read_only, disk.unformatted});
    ready_disk_identity_ = disk.unformatted ? 0 : identity;
    current_folder_ = folder_text(folder->components);
    boot_image_.reset();
}

void Drive::eject() {
    disk_.reset();
    ready_disk_identity_ = 0;
    current_folder_ = std::string(root_folder);
    boot_image_.reset();
}

// Numbers folders in the order they are first inserted, 1 and then 2, and gives the old number
// when a folder returns. Counting from 1 keeps 0 free to mean no disk, and as entries are not
// removed, no number serves two folders.
std::uint32_t Drive::identity_of(const std::filesystem::path& folder) {
    const auto [place, added] =
        identities_.try_emplace(folder.string(), std::uint32_t(identities_.size() + 1));
    return place->second;
}

const std::optional<std::string>& Drive::label() const {
    static const std::optional<std::string> no_label;
    return disk_ ? disk_->label : no_label;
}

std::optional<std::filesystem::path>
Drive::host_folder(std::span<const std::string> folders) const {
    return disk_->tree.folder(folders);
}

DirectoryEntry Drive::entry_of(const HostEntry& host) const {
    DirectoryEntry entry;
    entry.name = host.dos_name;
    entry.kind = host.kind;
    entry.size = std::uint32_t(
        std::min<std::uint64_t>(host.size, std::numeric_limits<std::uint32_t>::max()));
    entry.stamp = stamp_of(host.modified);
    entry.host_path = host.host_path;
    entry.name_path = host.name_path;
    if (host.kind == EntryKind::folder) {
        entry.attributes = attribute::directory;
    } else {
        entry.attributes = attribute::archive;
    }
    // Kept bits replace the defaults rather than add to them: a file set to hidden alone loses
    // archive, and a kept 0 clears it too. The directory bit lies outside kept_bits and stays.
    if (const auto kept = kept_attributes_.find(host.host_path.string());
        kept != kept_attributes_.end()) {
        entry.attributes = std::uint8_t((entry.attributes & ~kept_bits) | kept->second);
    }
    if (host.read_only && host.kind == EntryKind::file) {
        entry.attributes |= attribute::read_only;
    }
    return entry;
}

namespace {
DirectoryEntry entry_of_virtual(const VirtualFile& file) {
    DirectoryEntry entry;
    entry.name = file.name;
    entry.size = std::uint32_t(file.bytes.size());
    entry.stamp = file.stamp;
    entry.attributes = file.attributes;
    // Points into root_files_, so it holds only until add_root_file next grows that vector.
    entry.virtual_file = &file;
    return entry;
}
} // namespace

std::vector<DirectoryEntry> Drive::entries(const std::filesystem::path& folder) const {
    std::vector<DirectoryEntry> result;
    for (const auto& host : disk_->tree.list(folder)) {
        result.push_back(entry_of(host));
    }
    if (folder == disk_->tree.root()) {
        for (const auto& file : root_files_) {
            const bool shadowed = std::any_of(result.begin(), result.end(),
                                              [&](const auto& e) { return e.name == file.name; });
            if (!shadowed) {
                result.push_back(entry_of_virtual(file));
            }
        }
        std::sort(result.begin(), result.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
    }
    return result;
}

// The host is asked first, so a host file hides a virtual one of the same name, just as in
// entries.
std::optional<DirectoryEntry> Drive::entry(const std::filesystem::path& folder,
                                           std::string_view name) const {
    if (auto host = disk_->tree.find(folder, name)) {
        return entry_of(*host);
    }
    if (folder == disk_->tree.root()) {
        for (const auto& file : root_files_) {
            if (file.name == name) {
                return entry_of_virtual(file);
            }
        }
    }
    return std::nullopt;
}

void Drive::set_attributes(const std::filesystem::path& host_path, std::uint8_t attributes) {
    kept_attributes_[host_path.string()] = std::uint8_t(attributes & kept_bits);
}

void Drive::forget_attributes(const std::filesystem::path& host_path) {
    kept_attributes_.erase(host_path.string());
}

void Drive::move_attributes(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto kept = kept_attributes_.find(from.string());
    if (kept != kept_attributes_.end()) {
        // Copied out first, because erasing invalidates the iterator; in this order a move onto
        // the same path also keeps the bits.
        const std::uint8_t bits = kept->second;
        kept_attributes_.erase(kept);
        kept_attributes_[to.string()] = bits;
    }
}

std::pair<std::uint64_t, std::uint64_t> Drive::host_space() const {
    struct statvfs status {};
    if (statvfs(disk_->tree.root().c_str(), &status) != 0) {
        return {0, 0};
    }
    return {std::uint64_t(status.f_bavail) * status.f_frsize,
            std::uint64_t(status.f_blocks) * status.f_frsize};
}

// A stated size wins, paired with the stated free figure or else the host's; then comes a stated
// free figure alone; then, for a floppy, a count of what its folder holds; and last the host's own
// totals.
DiskFigures Drive::figures() const {
    if (disk_->size_bytes) {
        return figures_for_disk_size(*disk_->size_bytes,
                                     disk_->free_bytes.value_or(host_space().first));
    }
    if (disk_->free_bytes) {
        return figures_for_free_bytes(*disk_->free_bytes);
    }
    const auto [free_bytes, total_bytes] = host_space();
    if (kind_ == MediaKind::floppy) {
        return figures_for_diskette(diskette_clusters_used(disk_->tree.root()), free_bytes);
    }
    return figures_from_host(free_bytes, total_bytes);
}

const BootImage& Drive::boot_image() const {
    if (!boot_image_) {
        boot_image_ = std::make_unique<BootImage>(kind_, figures(), label());
    }
    return *boot_image_;
}

std::uint64_t Drive::room_for(std::uint64_t growth) const {
    return disk_->free_bytes ? std::min(growth, *disk_->free_bytes) : growth;
}

// Stops at 0, as the unsigned figure would otherwise wrap: 300 free less 500 written leaves 0.
void Drive::grew(std::uint64_t bytes) {
    if (disk_->free_bytes) {
        *disk_->free_bytes -= std::min(bytes, *disk_->free_bytes);
    }
}

void Drive::shrank(std::uint64_t bytes) {
    if (disk_->free_bytes) {
        *disk_->free_bytes += bytes;
    }
}

} // namespace pc::drives
