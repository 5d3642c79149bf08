/*
 * Presents a host folder as a DOS drive. open_beneath turns a path relative to the drive root into
 * a descriptor, refusing links and steps out of the root, and lookups and changes then work on
 * names inside such a folder descriptor. Lookups share listings_, a listing kept per folder that
 * counts as current only while the folder's stamp is unchanged; even const methods alter it. A
 * change must learn whether the listing was current before it touches the host, because
 * follow_change afterwards patches the listing or drops it on that answer. Host failures come back
 * through errno and are translated to DOS errors.
 */
#include "pc/drives/host_tree.hpp"

#include "pc/drives/dos_name.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc::drives {

namespace {

// closedir also closes the descriptor under the stream, which is why each user of fdopendir
// releases its Descriptor once the stream exists; otherwise the number would be closed twice.
struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

bool is_dot_entry(std::string_view name) {
    return name == "." || name == "..";
}

// Both creation modes are upper bounds: the process's umask takes bits away when the file or
// folder is made.
constexpr mode_t new_file_mode = 0666;
constexpr mode_t new_folder_mode = 0777;
constexpr mode_t write_permissions = S_IWUSR | S_IWGRP | S_IWOTH;

// What DOS answers for a host refusal. A link met on the way (ELOOP) or a way out of the drive
// (EXDEV) means that what DOS looked up is no longer there.
DosError error_of(int host_error, DosError missing) {
    // `missing` lets the caller choose between a missing file and a missing path. Whatever has no
    // case of its own, such as EACCES, ENOSPC or ENOTEMPTY, reads as access_denied.
    switch (host_error) {
    case 0: return DosError::none;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EXDEV: return missing;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    default: return DosError::access_denied;
    }
}

// Reads errno itself, so it must wrap the host call directly, with nothing in between that could
// set errno again.
DosError result_of(int status, DosError missing) {
    return status == 0 ? DosError::none : error_of(errno, missing);
}

// Never blocks on a FIFO, never takes a terminal; the type is checked on what was opened.
constexpr int safe_open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// O_DIRECTORY and O_NOFOLLOW together make the open fail on a file or a link instead of handing
// back a descriptor that is no folder.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Write access is asked for as O_RDWR, so a handle opened for writing can also be read.
int open_flags(Access access) {
    return (access == Access::read_write ? O_RDWR : O_RDONLY) | safe_open_flags;
}

// openat2 refuses a nonzero mode when no file is to be created, so the mode is passed on only with
// O_CREAT. The resolve flags make the kernel fail the open with EXDEV on a way out of `root` and
// with ELOOP on a link, the two codes error_of counts as missing.
int open_beneath_by_kernel(int root, const VolumePath& place, int flags, mode_t mode) {
    open_how how{};
    how.flags = std::uint64_t(flags);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, root, place.c_str(), &how, sizeof how));
}

// Whether openat2 works here: an old kernel lacks it, and some sandboxes refuse it outright.
bool kernel_walks_beneath(int root) {
    // Opening the root itself with O_PATH needs no rights on its contents, so a failure here says
    // something about the call and not about the folder's permissions.
    const int probe = open_beneath_by_kernel(root, ".", O_PATH | O_CLOEXEC, 0);
    if (probe >= 0) {
        ::close(probe);
        return true;
    }
    return false;
}

// A plain file just opened, with how many host links it has.
struct PlainFile {
    // Holds a bare descriptor number that nothing closes by itself: whoever receives a PlainFile
    // must close it or pass it to HostFile::adopt.
    HostFile::Opened opened;
    nlink_t links = 0;
    blkcnt_t blocks = 0;
};

// A descriptor of a plain file, or the refusal.
Expected<PlainFile> plain_file(Descriptor descriptor, bool writable, DosError missing) {
    // The open happened in the caller's argument, so errno still holds its reason here.
    if (!descriptor) {
        return error_of(errno, missing);
    }
    struct stat status {};
    // The test looks at the opened file, not at the name, so a name exchanged in the meantime
    // cannot pass a device or a folder off as a plain file. On refusal the Descriptor still owns
    // the number and closes it.
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return DosError::access_denied;
    }
    const FileIdentity identity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
    // Ownership leaves the Descriptor only at this point, when nothing can fail any more.
    return PlainFile{{descriptor.release(), identity, std::uint64_t(status.st_size), writable},
                     status.st_nlink,
                     status.st_blocks};
}

// The identity travels beside the body so that a caller can compare files by device and inode.
OpenedFile opened_file(const HostFile::Opened& opened) {
    return {HostFile::adopt(opened), opened.identity};
}

// A new file of that name, or file_exists when the name is taken: a file made here is plain,
// unshared and empty, so it needs no look at the name before nor a truncate after.
Expected<HostFile::Opened> create_new(const Descriptor& folder, const std::string& name) {
    Descriptor descriptor(::openat(folder.get(), name.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | safe_open_flags, new_file_mode));
    // error_of would turn EEXIST into access_denied, but create_file needs to tell a taken name
    // apart to go on to replace, so it is answered here first.
    if (!descriptor && errno == EEXIST) {
        return DosError::file_exists;
    }
    const auto created = plain_file(std::move(descriptor), true, DosError::path_not_found);
    if (!created) {
        return created.error();
    }
    return created->opened;
}

// A name taken on the host although DOS did not see it, made an empty file: anything but a
// plain file there is refused, and a file that other host links share is unlinked first, so
// that the new file is its own.
Expected<HostFile::Opened> replace(const Descriptor& folder, const std::string& name) {
    struct stat status {};
    // A failed look is no refusal: if the name has vanished since, the open below simply creates
    // it.
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return DosError::access_denied;
        }
        // Truncating a file with several links would empty it under its other names too. Removing
        // this one name leaves the others their bytes, and the open below makes a new file.
        if (status.st_nlink > 1 && ::unlinkat(folder.get(), name.c_str(), 0) != 0) {
            return error_of(errno, DosError::path_not_found);
        }
    }
    // There is no O_EXCL here, unlike in create_new: the same call opens the file that is still
    // there or creates the one just unlinked.
    const auto opened =
        plain_file(Descriptor(::openat(folder.get(), name.c_str(),
                                       O_RDWR | O_CREAT | safe_open_flags, new_file_mode)),
                   true, DosError::path_not_found);
    if (!opened) {
        return opened.error();
    }
    HostFile::Opened emptied = opened->opened;
    // An empty file is not truncated: on some file systems that costs a forced write-back.
    if (emptied.size > 0 && ::ftruncate(emptied.descriptor, 0) != 0) {
        ::close(emptied.descriptor);
        return DosError::access_denied;
    }
    // The size was taken before the truncation, and adopt relies on it without asking the host
    // again.
    emptied.size = 0;
    return emptied;
}

// Copies the bytes of `from` into `to` where `from` holds data, leaving its holes as holes.
bool copy_keeping_holes(int from, int to, off_t size) {
    // Each round finds the next stretch of data and its end, copies it to the same offset and goes
    // on from there. For a file of 1048576 bytes with data only in the first 4096, the first round
    // copies 0 to 4096, the second finds no more data and stops, and the final ftruncate gives the
    // copy its full length as a hole.
    off_t position = 0;
    while (position < size) {
        const off_t data = ::lseek(from, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break; // nothing but a hole to the end
        }
        if (data < 0) {
            return false;
        }
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            return false;
        }
        off_t in = data;
        off_t out = data;
        // copy_file_range may copy less than asked and advances both offsets by what it did, so
        // the loop repeats until the stretch is done.
        while (in < hole) {
            const ssize_t copied =
                ::copy_file_range(from, &in, to, &out, std::size_t(hole - in), 0);
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the source ended early, for example because it was shortened meanwhile;
            // going on would loop for ever.
            if (copied <= 0) {
                return false;
            }
        }
        position = hole;
    }
    // Sets the length even when the file ends in a hole, where no write has reached the end.
    return ::ftruncate(to, size) == 0;
}

// A name in `folder` for a copy in the making, which DOS cannot see (it is no 8.3 name).
Descriptor temporary_file(const Descriptor& folder, const std::string& name, std::string& made) {
    // Process number and attempt keep two copies apart: GAME.DAT in process 1234 first tries
    // GAME.DAT.copy-1234-0, then GAME.DAT.copy-1234-1. Only a taken name leads to another try; any
    // other failure returns at once with errno intact.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        made = name + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        Descriptor descriptor(::openat(folder.get(), made.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | safe_open_flags, 0600));
        if (descriptor || errno != EEXIST) {
            return descriptor;
        }
    }
    // The caller translates errno, so it is set to a definite reason when all names were taken.
    errno = EEXIST;
    return {};
}

// Gives `name` in `folder` a copy of its own in place of the file it shares with other host
// links, if the copy's blocks fit in `room` and on the host; `copied` is what they take.
DosError unshare(const Descriptor& folder, const std::string& name, std::uint64_t room,
                 std::uint64_t& copied) {
    // Opened for reading alone, since the shared bytes must stay as they are for the other links.
    const Descriptor source(::openat(folder.get(), name.c_str(), O_RDONLY | safe_open_flags));
    struct stat status {};
    if (!source || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return DosError::access_denied;
    }
    // st_blocks counts units of 512 bytes and leaves holes out, so a file of 1 MiB with 8 blocks
    // in use needs 4096 bytes of room, not 1048576.
    const std::uint64_t blocks = std::uint64_t(status.st_blocks) * 512;
    struct statvfs host {};
    // Both limits are checked before anything is written: the room the caller grants and the space
    // the host leaves to ordinary users.
    if (blocks > room || ::fstatvfs(folder.get(), &host) != 0 ||
        blocks > std::uint64_t(host.f_bavail) * host.f_frsize) {
        return DosError::access_denied;
    }
    std::string temporary;
    const Descriptor copy = temporary_file(folder, name, temporary);
    if (!copy) {
        return error_of(errno, DosError::access_denied);
    }
    // The order matters: the copy is complete and has the original's permissions before renameat
    // puts it under the name in one step, so the name never shows a half-made file. Until then it
    // is open to its owner alone.
    if (copy_keeping_holes(source.get(), copy.get(), status.st_size) &&
        ::fchmod(copy.get(), status.st_mode & 07777) == 0 &&
        ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0) {
        // Set only on success, so a refused copy leaves the caller's count as it was.
        copied = blocks;
        return DosError::none;
    }
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return DosError::access_denied;
}

// Anything but a plain file or a folder, such as a device, a FIFO or a link left unresolved, has
// no kind and stays out of the DOS view.
std::optional<EntryKind> kind_of(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return EntryKind::file;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::folder;
    }
    return std::nullopt;
}

// Gives an empty string for the drive root, which has no name of its own.
std::string name_of(const VolumePath& place) {
    return place.filename().string();
}

// Rounds up to whole clusters. With clusters of 512 bytes, 0 bytes take 0 clusters, 1 and 512 take
// 1, and 513 take 2. `cluster_bytes` must not be zero.
constexpr std::uint64_t clusters_of(std::uint64_t bytes, std::uint64_t cluster_bytes) {
    return (bytes + cluster_bytes - 1) / cluster_bytes;
}

// A walk through a disk's folders looks at no more entries than this, so that a floppy drive
// mapped to a large folder still answers at once; it has counted a full diskette long before.
constexpr std::uint32_t most_entries_counted = 0x10000;

} // namespace

// Throws when the root cannot be resolved or opened, so a HostTree that exists has a valid root
// descriptor. The path is made canonical first, because folder_flags refuses a root whose last
// name is a link and link_target compares against canonical paths.
HostTree::HostTree(const std::filesystem::path& root, PathWalk walk) : walk_(walk) {
    std::error_code error;
    host_root_ = std::filesystem::canonical(root, error);
    if (!error) {
        root_ = Descriptor(::open(host_root_.c_str(), folder_flags));
    }
    if (error || !root_) {
        throw std::invalid_argument("drive folder " + root.string() + " is not a folder");
    }
    host_root_prefix_ = host_root_.string();
    // The closing slash makes the prefix end at a name boundary. A root of "/" already has one,
    // and a second would match nothing.
    if (host_root_prefix_.back() != '/') {
        host_root_prefix_ += '/';
    }
    // The probe runs once and its result lasts for the object's life, so later opens do not try a
    // call that fails here.
    if (walk_ == PathWalk::kernel_where_available && !kernel_walks_beneath(root_.get())) {
        walk_ = PathWalk::name_by_name;
    }
}

// The empty path is the drive root. It is opened anew as ".", so the caller gets a descriptor of
// its own with its own position.
Descriptor HostTree::open_beneath(const VolumePath& place, int flags, mode_t mode) const {
    if (place.empty()) {
        return Descriptor(::openat(root_.get(), ".", flags, mode));
    }
    if (walk_ == PathWalk::kernel_where_available) {
        return Descriptor(open_beneath_by_kernel(root_.get(), place, flags, mode));
    }
    return walk_name_by_name(place, flags, mode);
}

Descriptor HostTree::walk_name_by_name(const VolumePath& place, int flags, mode_t mode) const {
    // The walk starts from a lent root, so moving on to the next folder closes each folder passed
    // but not root_.
    Descriptor folder = Descriptor::lent(root_.get());
    const std::string last = name_of(place);
    for (const auto& part : place.parent_path()) {
        // A ".." would climb out of the folder reached. Dot names are refused with EXDEV, which
        // error_of treats as missing, as it does for the kernel's walk.
        if (is_dot_entry(part.native())) {
            errno = EXDEV;
            return {};
        }
        // A closing that succeeds leaves errno as the failed open set it.
        Descriptor next(
            ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            return {};
        }
        folder = std::move(next);
    }
    if (is_dot_entry(last)) {
        errno = EXDEV;
        return {};
    }
    // O_NOFOLLOW is added whatever the caller asked. Together with O_PATH it does not fail on a
    // link but opens the link itself, so callers using O_PATH must look at the type they got.
    return Descriptor(::openat(folder.get(), last.c_str(), flags | O_NOFOLLOW, mode));
}

// The root is lent rather than opened again, which saves a host call. The result must not outlive
// this HostTree.
Descriptor HostTree::open_folder(const VolumePath& folder) const {
    if (folder.empty()) {
        return Descriptor::lent(root_.get());
    }
    return open_beneath(folder, folder_flags);
}

std::optional<FolderStamp> HostTree::stamp_of(const Descriptor& folder) {
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // The times show names added or removed; inode and device show that another folder now stands
    // at the same path, even if its times happen to agree.
    return FolderStamp{status.st_mtim.tv_sec,         status.st_mtim.tv_nsec,
                       status.st_ctim.tv_sec,         status.st_ctim.tv_nsec,
                       std::uint64_t(status.st_size), std::uint64_t(status.st_ino),
                       std::uint64_t(status.st_dev)};
}

// Keeps both views of a listing in step: host_names sorted and without duplicates, by_dos_name
// holding just the names DOS can see. Adding a known name changes nothing, as happens when
// create_file empties a file already listed.
void HostTree::add_name(FolderListing& listing, const std::string& host_name) {
    auto& names = listing.host_names;
    const auto place = std::lower_bound(names.begin(), names.end(), host_name);
    if (place != names.end() && *place == host_name) {
        return;
    }
    names.insert(place, host_name);
    if (auto dos_name = visible_name(host_name)) {
        // Host names of one DOS name stay in byte order.
        auto [next, end] = listing.by_dos_name.equal_range(*dos_name);
        while (next != end && next->second < host_name) {
            ++next;
        }
        listing.by_dos_name.emplace_hint(next, std::move(*dos_name), host_name);
    }
}

void HostTree::remove_name(FolderListing& listing, const std::string& host_name) {
    auto& names = listing.host_names;
    const auto place = std::lower_bound(names.begin(), names.end(), host_name);
    if (place == names.end() || *place != host_name) {
        return;
    }
    names.erase(place);
    if (const auto dos_name = visible_name(host_name)) {
        // Several host names may share the DOS name, so the one entry with this exact host name is
        // sought; erasing by key would hide the others too.
        auto [next, end] = listing.by_dos_name.equal_range(*dos_name);
        while (next != end && next->second != host_name) {
            ++next;
        }
        if (next != end) {
            listing.by_dos_name.erase(next);
        }
    }
}

const HostTree::FolderListing* HostTree::listing(const VolumePath& folder,
                                                 const Descriptor& descriptor) const {
    // The stamp is taken before the folder is read, so a change made while it is read shows as
    // a newer stamp next time.
    const auto stamp = stamp_of(descriptor);
    // Listings are keyed by the folder's path in the drive, so a folder that is removed or moved
    // must have its entry dropped by the method that does so.
    const auto kept = listings_.find(folder.string());
    if (!stamp) {
        if (kept != listings_.end()) {
            listings_.erase(kept);
        }
        return nullptr;
    }
    // An unchanged stamp saves reading the folder. The returned pointer leads into listings_ and
    // holds only until that entry is replaced or erased.
    if (kept != listings_.end() && kept->second.stamp == *stamp) {
        return &kept->second;
    }
    // A descriptor of its own: reading moves its position.
    Descriptor reading(::openat(descriptor.get(), ".", folder_flags));
    if (!reading) {
        return nullptr;
    }
    const std::unique_ptr<DIR, DirectoryCloser> directory(fdopendir(reading.get()));
    if (!directory) {
        return nullptr;
    }
    // The stream owns the descriptor from here on. Had fdopendir failed, `reading` would still
    // have closed it.
    reading.release();
    FolderListing fresh{*stamp, {}, {}};
    while (const dirent* entry = readdir(directory.get())) {
        if (!is_dot_entry(entry->d_name)) {
            fresh.host_names.emplace_back(entry->d_name);
        }
    }
    // Sorting first means that host names sharing a DOS name enter by_dos_name in byte order, the
    // order add_name keeps and find relies on.
    std::sort(fresh.host_names.begin(), fresh.host_names.end());
    for (const auto& host_name : fresh.host_names) {
        if (auto dos_name = visible_name(host_name)) {
            fresh.by_dos_name.emplace(std::move(*dos_name), host_name);
        }
    }
    return &(listings_.insert_or_assign(folder.string(), std::move(fresh)).first->second);
}

// Compares with the kept stamp without asking the host; a folder with no kept listing is not
// current.
bool HostTree::kept_stamp_is(const VolumePath& folder, const FolderStamp& stamp) const {
    const auto kept = listings_.find(folder.string());
    return kept != listings_.end() && kept->second.stamp == stamp;
}

bool HostTree::listing_is_current(const VolumePath& folder, const Descriptor& descriptor) const {
    const auto stamp = stamp_of(descriptor);
    return stamp && kept_stamp_is(folder, *stamp);
}

// With `seen` given, the host is not asked again: the caller's stamp has only to match the one
// kept. If the listing was read afresh since, the two differ and the answer is false.
bool HostTree::was_current_before_change(const VolumePath& folder, const Descriptor& descriptor,
                                         const std::optional<FolderStamp>& seen) const {
    return seen ? kept_stamp_is(folder, *seen) : listing_is_current(folder, descriptor);
}

// Gives the stamp under which the listing was last kept, without a look at the host. create_file
// and make_folder accept such a stamp as `seen`.
std::optional<FolderStamp> HostTree::checked_stamp(const VolumePath& folder) const {
    const auto kept = listings_.find(folder.string());
    if (kept == listings_.end()) {
        return std::nullopt;
    }
    return kept->second.stamp;
}

void HostTree::follow_change(const VolumePath& folder, const Descriptor& descriptor,
                             bool was_current, NameChange change,
                             const std::string& host_name) const {
    const auto kept = listings_.find(folder.string());
    if (kept == listings_.end()) {
        return;
    }
    const auto stamp = stamp_of(descriptor);
    // If the listing was out of date before the change, patching one name would leave other
    // differences in it, and the new stamp would then make it pass as current. It is dropped
    // instead and read again when next needed.
    if (!was_current || !stamp) {
        listings_.erase(kept);
        return;
    }
    change(kept->second, host_name);
    // The change itself altered the folder's stamp, so the new one is stored; otherwise the next
    // lookup would read the whole folder again.
    kept->second.stamp = *stamp;
}

// Resolves the whole chain of links and gives the target as a path within the drive, or nothing
// when it is broken or leads outside. With the root /srv/dos, the target /srv/dos/GAMES/A becomes
// GAMES/A, while /srv/dos2/A fails the prefix test because of the slash.
std::optional<VolumePath> HostTree::link_target(const VolumePath& folder,
                                                const std::string& host_name) const {
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::canonical(host_root_ / folder / host_name, error);
    if (error) {
        return std::nullopt;
    }
    const std::string text = target.string();
    // The prefix ends in a slash, so a link to the root itself would not match it and is answered
    // separately.
    if (text == host_root_.string()) {
        return root();
    }
    if (!text.starts_with(host_root_prefix_)) {
        return std::nullopt;
    }
    return VolumePath(text.substr(host_root_prefix_.size()));
}

std::optional<VolumeEntry> HostTree::examine(const VolumePath& folder, const Descriptor& descriptor,
                                             const std::string& host_name) const {
    auto dos_name = visible_name(host_name);
    if (!dos_name) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstatat(descriptor.get(), host_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    // An entry carries two places: `name_place`, where the name stands, and `place`, where its
    // contents are. They differ only for a link, where removing acts on the first and opening on
    // the second.
    const VolumePath name_place = folder / host_name;
    VolumePath place = name_place;
    if (S_ISLNK(status.st_mode)) {
        auto target = link_target(folder, host_name);
        if (!target) {
            return std::nullopt;
        }
        place = std::move(*target);
        // link_target gave only a path, which may have changed since. Opening it beneath the root
        // checks it again, and the status now describes the target instead of the link.
        const Descriptor reached = open_beneath(place, O_PATH | O_CLOEXEC);
        if (!reached || ::fstat(reached.get(), &status) != 0) {
            return std::nullopt;
        }
    }
    const auto kind = kind_of(status);
    if (!kind) {
        return std::nullopt;
    }
    // Folders report a size of 0. Read-only follows the owner's write bit alone, the bit
    // set_read_only gives back.
    return VolumeEntry{std::move(*dos_name),
                       std::move(place),
                       name_place,
                       *kind,
                       *kind == EntryKind::file ? std::uint64_t(status.st_size) : 0,
                       status.st_mtime,
                       (status.st_mode & S_IWUSR) == 0,
                       std::nullopt};
}

std::vector<VolumeEntry> HostTree::list(const VolumePath& folder) const {
    const Descriptor descriptor = open_folder(folder);
    const FolderListing* names = descriptor ? listing(folder, descriptor) : nullptr;
    if (!names) {
        return {};
    }
    // The map yields one entry per DOS name, sorted by that name. Host names come in byte order
    // and try_emplace keeps the first, so the winner is the spelling find would return.
    std::map<std::string, VolumeEntry> seen;
    for (const auto& host_name : names->host_names) {
        if (auto entry = examine(folder, descriptor, host_name)) {
            seen.try_emplace(entry->dos_name, std::move(*entry));
        }
    }
    std::vector<VolumeEntry> entries;
    entries.reserve(seen.size());
    for (auto& [name, entry] : seen) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<VolumeEntry> HostTree::find(const VolumePath& folder,
                                          std::string_view dos_name) const {
    // The kept names answer, once the folder's state shows them current: a name that is not
    // there costs that one look, and a name that is, one more.
    const Descriptor descriptor = open_folder(folder);
    const FolderListing* names = descriptor ? listing(folder, descriptor) : nullptr;
    if (!names) {
        return std::nullopt;
    }
    const auto [first, end] = names->by_dos_name.equal_range(std::string(dos_name));
    // A spelling that cannot be shown, such as a broken link, is passed over and the next one gets
    // its turn, so it does not hide a usable file of the same DOS name.
    for (auto spelling = first; spelling != end; ++spelling) {
        if (auto entry = examine(folder, descriptor, spelling->second)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<VolumePath> HostTree::folder(std::span<const std::string> names) const {
    VolumePath current = root();
    for (const auto& name : names) {
        // A folder of the very DOS name sorts before every other spelling of it, so that when
        // it opens as a folder beneath, through no link, it is the one DOS sees, with no look
        // at its state.
        if (visible_name(name) == name && open_beneath(current / name, folder_flags)) {
            current /= name;
            continue;
        }
        const auto entry = find(current, name);
        if (!entry || entry->kind != EntryKind::folder) {
            return std::nullopt;
        }
        // Goes on from the target when the name is a link, so that the next name is looked up in
        // the real folder and the returned path contains no link.
        current = entry->place;
    }
    return current;
}

bool HostTree::holds_anything(const VolumePath& folder) const {
    const Descriptor descriptor = open_folder(folder);
    const FolderListing* names = descriptor ? listing(folder, descriptor) : nullptr;
    // Counts every host name, including those DOS cannot see, since the host refuses to remove a
    // folder that still holds one.
    return names && !names->host_names.empty();
}

std::optional<std::time_t> HostTree::modified_time(const VolumePath& place) const {
    // O_PATH reaches the file without opening its contents, so the time can be had even of a file
    // that may not be read.
    const Descriptor reached = open_beneath(place, O_PATH | O_CLOEXEC);
    struct stat status {};
    if (!reached || ::fstat(reached.get(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_mtime;
}

// Gives the same device and inode pair that plain_file records, so a place can be matched with a
// file already open.
std::optional<FileIdentity> HostTree::identity(const VolumePath& place) const {
    const Descriptor reached = open_beneath(place, O_PATH | O_CLOEXEC);
    struct stat status {};
    if (!reached || ::fstat(reached.get(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

Expected<OpenedFile> HostTree::create_file(const VolumePath& folder, std::string_view dos_name,
                                           std::optional<FolderStamp> seen) const {
    const std::string name(dos_name);
    const Descriptor descriptor = open_folder(folder);
    if (!descriptor) {
        return error_of(errno, DosError::path_not_found);
    }
    // Must come before the file is made: afterwards the stamp has changed and the listing would
    // always look out of date.
    const bool was_current = was_current_before_change(folder, descriptor, seen);
    auto created = create_new(descriptor, name);
    // Creating exclusively first settles the common case in one call; only a taken name costs the
    // looks and the truncation in replace.
    if (!created && created.error() == DosError::file_exists) {
        created = replace(descriptor, name);
    }
    if (!created) {
        return created.error();
    }
    follow_change(folder, descriptor, was_current, add_name, name);
    return opened_file(*created);
}

namespace {
// The descriptor may be -1 from a failed open; plain_file then translates the errno that open
// left.
Expected<OpenedFile> adopt(int descriptor, Access access, DosError missing) {
    const auto opened = plain_file(Descriptor(descriptor), access == Access::read_write, missing);
    if (!opened) {
        return opened.error();
    }
    return opened_file(opened->opened);
}
} // namespace

Expected<OpenedFile> HostTree::open_file(const VolumePath& place, Access access, std::uint64_t room,
                                         std::uint64_t& copied) const {
    // Cleared first so that the caller reads 0 on every path that makes no copy.
    copied = 0;
    auto opened = plain_file(open_beneath(place, open_flags(access)), access == Access::read_write,
                             DosError::file_not_found);
    if (!opened) {
        return opened.error();
    }
    // Writing through a shared link would change the file under its other host names too, so this
    // name gets its own copy first. The descriptor already open belongs to the shared file and is
    // closed; reading leaves the sharing as it is.
    if (access == Access::read_write && opened->links > 1) {
        ::close(opened->opened.descriptor);
        const Descriptor folder = open_folder(place.parent_path());
        if (!folder) {
            return error_of(errno, DosError::file_not_found);
        }
        if (const DosError refused = unshare(folder, name_of(place), room, copied);
            refused != DosError::none) {
            return refused;
        }
        // Opened again by name, because after unshare the name stands for the copy.
        return adopt(::openat(folder.get(), name_of(place).c_str(), open_flags(access)), access,
                     DosError::file_not_found);
    }
    return opened_file(opened->opened);
}

Expected<OpenedFile> HostTree::open_file(const VolumePath& place, Access access) const {
    std::uint64_t copied = 0;
    // No limit on room is set here, but unshare still holds the copy to the free space of the
    // host.
    return open_file(place, access, UINT64_MAX, copied);
}

std::string HostTree::read_start(const VolumePath& place, std::size_t longest) const {
    const auto opened = open_file(place, Access::read);
    if (!opened) {
        return {};
    }
    std::vector<std::uint8_t> bytes(longest);
    const Transfer read = opened->body->read(0, bytes);
    // Cut to the bytes actually read, so a file shorter than `longest` gives a shorter string with
    // no padding. A file that cannot be opened gives an empty one.
    return std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(read.count));
}

DosError HostTree::make_folder(const VolumePath& folder, std::string_view dos_name,
                               std::optional<FolderStamp> seen) const {
    const std::string name(dos_name);
    const Descriptor descriptor = open_folder(folder);
    if (!descriptor) {
        return error_of(errno, DosError::path_not_found);
    }
    const bool was_current = was_current_before_change(folder, descriptor, seen);
    // A name already taken is not replaced here as create_file does: EEXIST comes out as
    // access_denied, and the listing stays untouched.
    const DosError made = result_of(::mkdirat(descriptor.get(), name.c_str(), new_folder_mode),
                                    DosError::path_not_found);
    if (made == DosError::none) {
        follow_change(folder, descriptor, was_current, add_name, name);
    }
    return made;
}

DosError HostTree::remove_folder(const VolumePath& name_place) const {
    // The empty path is the drive root, which has no parent in the drive to remove it from.
    if (name_place.empty()) {
        return DosError::access_denied;
    }
    const VolumePath parent = name_place.parent_path();
    const std::string name = name_of(name_place);
    const Descriptor descriptor = open_folder(parent);
    if (!descriptor) {
        return error_of(errno, DosError::path_not_found);
    }
    const bool was_current = listing_is_current(parent, descriptor);
    // A link to a folder goes as a link: its target stays.
    struct stat status {};
    // If this look fails, the name is treated as a folder and the unlinkat below reports the
    // reason.
    const bool is_link =
        ::fstatat(descriptor.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode);
    const DosError removed =
        result_of(::unlinkat(descriptor.get(), name.c_str(), is_link ? 0 : AT_REMOVEDIR),
                  DosError::path_not_found);
    if (removed == DosError::none) {
        follow_change(parent, descriptor, was_current, remove_name, name);
        // Besides the name in the parent, the removed folder's own listing goes, so that it does
        // not linger under a path that is gone.
        listings_.erase(name_place.string());
    }
    return removed;
}

DosError HostTree::remove_file(const VolumePath& name_place) const {
    const VolumePath parent = name_place.parent_path();
    const std::string name = name_of(name_place);
    const Descriptor descriptor = open_folder(parent);
    if (!descriptor) {
        return error_of(errno, DosError::file_not_found);
    }
    const bool was_current = listing_is_current(parent, descriptor);
    const DosError removed =
        result_of(::unlinkat(descriptor.get(), name.c_str(), 0), DosError::file_not_found);
    if (removed == DosError::none) {
        follow_change(parent, descriptor, was_current, remove_name, name);
    }
    return removed;
}

DosError HostTree::rename(const VolumePath& name_place, const VolumePath& to_folder,
                          std::string_view dos_name) const {
    const std::string name(dos_name);
    const VolumePath from_folder = name_place.parent_path();
    const Descriptor from = open_folder(from_folder);
    const Descriptor to = open_folder(to_folder);
    if (!from || !to) {
        return error_of(errno, DosError::path_not_found);
    }
    // Both answers are taken before renameat. For a rename within one folder they concern the same
    // listing: the first follow_change removes the old name, the second adds the new one, and both
    // still count it as current although the stamp has moved on.
    const bool from_was_current = listing_is_current(from_folder, from);
    const bool to_was_current = listing_is_current(to_folder, to);
    const DosError renamed =
        result_of(::renameat(from.get(), name_of(name_place).c_str(), to.get(), name.c_str()),
                  DosError::path_not_found);
    if (renamed == DosError::none) {
        follow_change(from_folder, from, from_was_current, remove_name, name_of(name_place));
        follow_change(to_folder, to, to_was_current, add_name, name);
        // A folder moved: listings kept under its old place now name nothing.
        listings_.erase(name_place.string());
    }
    return renamed;
}

DosError HostTree::set_read_only(const VolumePath& place, bool read_only) const {
    // Changed through a descriptor of the file itself, so that no link swapped in is followed.
    const Descriptor reached = open_beneath(place, O_PATH | O_CLOEXEC);
    struct stat status {};
    if (!reached || ::fstat(reached.get(), &status) != 0) {
        return error_of(errno, DosError::file_not_found);
    }
    // The walk name by name can reach a link itself through O_PATH; changing the mode through it
    // is ruled out here.
    if (S_ISLNK(status.st_mode)) {
        return DosError::file_not_found;
    }
    // Setting read-only clears all three write bits, and clearing it gives back the owner's alone:
    // 0664 becomes 0444 and then 0644.
    const mode_t mode =
        read_only ? (status.st_mode & ~write_permissions) : (status.st_mode | S_IWUSR);
    // fchmod does not accept an O_PATH descriptor, so the mode is changed through the descriptor's
    // name under /proc, which leads to the very file opened.
    const std::string through = "/proc/self/fd/" + std::to_string(reached.get());
    return result_of(::chmod(through.c_str(), mode & 07777), DosError::file_not_found);
}

void HostTree::set_modified(const VolumePath& place, std::time_t when) const {
    // The access time is left alone and the modification time is set to a whole second. Failures
    // are not reported, as the method returns nothing.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (place.empty()) {
        ::futimens(root_.get(), times);
        return;
    }
    const Descriptor descriptor = open_folder(place.parent_path());
    if (descriptor) {
        ::utimensat(descriptor.get(), name_of(place).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

VolumeSpace HostTree::space() const {
    struct statvfs status {};
    if (::fstatvfs(root_.get(), &status) != 0) {
        return {};
    }
    // The first figure is the space ordinary users may still fill, without the blocks reserved for
    // the superuser; the second is the whole file system.
    return {std::uint64_t(status.f_bavail) * status.f_frsize,
            std::uint64_t(status.f_blocks) * status.f_frsize};
}

std::uint64_t HostTree::clusters_in_use(std::uint64_t cluster_bytes, std::uint64_t most) const {
    std::uint64_t used = 0;
    std::uint32_t visited = 0;
    // Folders still to be visited wait as open descriptors, and the last one found is visited
    // first. One that could not be opened waits as an empty Descriptor and is skipped when its
    // turn comes.
    std::vector<Descriptor> waiting;
    waiting.push_back(Descriptor(::openat(root_.get(), ".", folder_flags)));
    while (!waiting.empty() && used < most && visited < most_entries_counted) {
        Descriptor folder = std::move(waiting.back());
        waiting.pop_back();
        const std::unique_ptr<DIR, DirectoryCloser> directory(folder ? fdopendir(folder.get())
                                                                     : nullptr);
        if (!directory) {
            continue;
        }
        // The stream now owns the descriptor; the bare number stays usable for fstatat and openat
        // as long as `directory` lives.
        const int descriptor = folder.release();
        while (const dirent* entry = readdir(directory.get())) {
            // Once the limit is reached, the remaining names of this folder are read but no longer
            // examined, and the outer loop then ends.
            if (is_dot_entry(entry->d_name) || ++visited >= most_entries_counted) {
                continue;
            }
            struct stat status {};
            if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                // Each folder below the root counts as one cluster, however many names it holds.
                // Links are not followed and count nothing, so a link cannot lead the walk in
                // circles.
                ++used;
                waiting.push_back(Descriptor(::openat(descriptor, entry->d_name, folder_flags)));
            } else if (S_ISREG(status.st_mode)) {
                used += clusters_of(std::uint64_t(status.st_size), cluster_bytes);
            }
        }
    }
    // A single folder may carry the count past `most` before the outer loop looks at it again.
    return std::min(used, most);
}

std::optional<std::filesystem::path> HostTree::host_path(const VolumePath& place) const {
    // Only joins the paths: the host is not asked whether anything is there, and links are left
    // unresolved.
    return host_root_ / place;
}

} // namespace pc::drives
