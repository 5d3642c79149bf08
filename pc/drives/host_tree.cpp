/*
 * Turns DOS names into host paths below one root folder and carries out DOS's changes there. A
 * lookup examines the name as given first and falls back on a cached listing of the folder, which
 * is trusted only while the folder's stamp is unchanged. A change first notes whether the cached
 * listing is current, then acts on the host, and on success edits the listing and takes a new
 * stamp, or drops it. Files are handed out as open descriptors that the caller must take over or
 * close. The cache changes even in const methods, and nothing here locks it.
 */
#include "pc/drives/host_tree.hpp"

#include "pc/drives/dos_name.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::drives {

namespace {

// Lets a unique_ptr own the directory stream, so that it is closed on every way out of listing, an
// exception included.
struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// readdir reports these two in ordinary folders; if they were kept, holds_anything would find no
// folder empty.
bool is_dot_entry(std::string_view name) {
    return name == "." || name == "..";
}

// The process's umask still takes bits away from the two creation modes.
constexpr mode_t new_file_mode = 0666;
constexpr mode_t new_folder_mode = 0777;
constexpr mode_t write_permissions = S_IWUSR | S_IWGRP | S_IWOTH;

// What DOS answers for a host refusal.
DosError error_of(int host_error, DosError missing) {
    // `missing` lets the caller say what was absent: ENOENT becomes file_not_found when a file is
    // opened, but path_not_found when one is created, since then it is the folder that is missing.
    switch (host_error) {
    case 0: return DosError::none;
    case ENOENT:
    case ENOTDIR: return missing;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    default: return DosError::access_denied;
    }
}

// Reads errno, so it must directly follow the host call whose status it gets.
DosError result_of(int status, DosError missing) {
    return status == 0 ? DosError::none : error_of(errno, missing);
}

// Never blocks on a FIFO, never takes a terminal; the type is checked on what was opened.
constexpr int safe_open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A plain file just opened, with how many host links it has.
struct PlainFile {
    HostFile::Opened opened;
    nlink_t links = 0;
};

// A descriptor of a plain file, or the refusal.
Expected<PlainFile> plain_file(int descriptor, bool writable, DosError missing) {
    // Takes over the descriptor: it comes back in the result or is closed here. A negative one is
    // the result of a failed open, whose errno must still be untouched.
    if (descriptor < 0) {
        return error_of(errno, missing);
    }
    struct stat status {};
    // The open descriptor is asked, not the path, so the type, size and identity belong to the
    // very file that was opened even if the name has changed hands since.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return DosError::access_denied;
    }
    const HostFile::Identity identity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
    return PlainFile{{descriptor, identity, std::uint64_t(status.st_size), writable},
                     status.st_nlink};
}

// A path whose last part is a symbolic link is refused because of O_NOFOLLOW, and that comes out
// as access_denied. Callers therefore pass the resolved host_path of an entry.
Expected<PlainFile> open_plain(const std::filesystem::path& path, bool writable) {
    return plain_file(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | safe_open_flags),
                      writable, DosError::file_not_found);
}

// A new file of that name, or file_exists when the name is taken: a file made here is plain,
// unshared and empty, so it needs no look at the name before nor a truncate after.
Expected<HostFile::Opened> create_new(const std::filesystem::path& path) {
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | safe_open_flags, new_file_mode);
    // Told apart before error_of would make it access_denied, because create_file goes on to
    // replace on this answer. With O_EXCL even a link that leads nowhere counts as a taken name.
    if (descriptor < 0 && errno == EEXIST) {
        return DosError::file_exists;
    }
    const auto created = plain_file(descriptor, true, DosError::path_not_found);
    if (!created) {
        return created.error();
    }
    return created->opened;
}

// A name taken on the host although DOS did not see it, made an empty file: anything but a
// plain file there is refused, and a file that other host links share is unlinked first, so
// that the new file is its own.
Expected<HostFile::Opened> replace(const std::filesystem::path& path) {
    struct stat status {};
    // lstat looks at a link itself, so a link is refused here and its target is never emptied. If
    // the name has vanished meanwhile, the open below simply creates it.
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return DosError::access_denied;
        }
        if (status.st_nlink > 1 && ::unlink(path.c_str()) != 0) {
            return error_of(errno, DosError::path_not_found);
        }
    }
    // Opened without O_TRUNC, so that nothing is lost before plain_file has checked what was
    // opened.
    const auto opened =
        plain_file(::open(path.c_str(), O_RDWR | O_CREAT | safe_open_flags, new_file_mode), true,
                   DosError::path_not_found);
    if (!opened) {
        return opened.error();
    }
    HostFile::Opened emptied = opened->opened;
    // An empty file is not truncated: on some file systems that costs a forced write-back.
    if (emptied.size > 0 && ::ftruncate(emptied.descriptor, 0) != 0) {
        ::close(emptied.descriptor);
        return DosError::access_denied;
    }
    // The size was read before the truncate and would otherwise be handed on as the old length.
    emptied.size = 0;
    return emptied;
}

// Gives `path` a copy of its own in place of the file it shares with other host links.
DosError unshare(const std::filesystem::path& path) {
    // The copy is made in the same folder, because a rename cannot cross file systems. mkstemp
    // writes the name it chose over the X's in this string.
    std::string temporary = path.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        return error_of(errno, DosError::access_denied);
    }
    ::close(descriptor);
    std::error_code error;
    // mkstemp has already created the file, so the copy must be allowed to overwrite it.
    std::filesystem::copy_file(path, temporary, std::filesystem::copy_options::overwrite_existing,
                               error);
    struct stat status {};
    // mkstemp makes a file private to its owner, so the original's permissions are put on the copy
    // before it takes the name. The rename is the last step and happens at once: when any step
    // fails, `path` still names the untouched original and only the temporary is removed.
    if (!error && ::stat(path.c_str(), &status) == 0 &&
        ::chmod(temporary.c_str(), status.st_mode & 07777) == 0 &&
        ::rename(temporary.c_str(), path.c_str()) == 0) {
        return DosError::none;
    }
    ::unlink(temporary.c_str());
    return DosError::access_denied;
}

// A link that was only looked at with lstat has no kind either, so examine resolves links before
// it asks.
std::optional<EntryKind> kind_of(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return EntryKind::file;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::folder;
    }
    return std::nullopt;
}

} // namespace

HostTree::HostTree(const std::filesystem::path& root) {
    std::error_code error;
    // Resolving the root is what makes the comparison in inside valid, since link targets are
    // resolved the same way.
    root_ = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(root_, error)) {
        throw std::invalid_argument("drive folder " + root.string() + " is not a folder");
    }
    root_prefix_ = root_.string();
    // Only the root of the host's file system already ends in a separator.
    if (root_prefix_.back() != '/') {
        root_prefix_ += '/';
    }
}

// Compares text, so `resolved` must be canonical. The separator in the prefix matters: with the
// root /srv/c, the path /srv/c/games is inside but /srv/cd is not.
bool HostTree::inside(const std::filesystem::path& resolved) const {
    const std::string text = resolved.string();
    return text == root_.string() || text.starts_with(root_prefix_);
}

std::optional<HostTree::FolderStamp> HostTree::stamp_of(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // The change time is compared as well because a program can set the modification time back;
    // inode and device show a different folder put in under the same path.
    return FolderStamp{status.st_mtim.tv_sec,         status.st_mtim.tv_nsec,
                       status.st_ctim.tv_sec,         status.st_ctim.tv_nsec,
                       std::uint64_t(status.st_size), std::uint64_t(status.st_ino),
                       std::uint64_t(status.st_dev)};
}

void HostTree::add_name(FolderListing& listing, const std::string& host_name) {
    auto& names = listing.host_names;
    const auto place = std::lower_bound(names.begin(), names.end(), host_name);
    // A name already listed stays listed once, as when create_file empties a file that the host
    // folder held all along.
    if (place != names.end() && *place == host_name) {
        return;
    }
    names.insert(place, host_name);
    if (auto dos_name = visible_name(host_name)) {
        // Host names of one DOS name stay in byte order.
        auto [next, end] = listing.by_dos_name.equal_range(*dos_name);
        // The hint puts the new pair directly before `next`: ReadMe.txt goes between README.TXT
        // and readme.txt. find relies on this order to choose the spelling DOS sees.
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
        auto [next, end] = listing.by_dos_name.equal_range(*dos_name);
        // Several spellings can share the DOS name, so only the pair with this host name goes; the
        // next spelling then becomes the one DOS sees.
        while (next != end && next->second != host_name) {
            ++next;
        }
        if (next != end) {
            listing.by_dos_name.erase(next);
        }
    }
}

// Gives the folder's names, from the cache when the stamp still matches, else read anew. The
// pointer leads into listings_ and holds only until that folder's listing is replaced or erased,
// so callers must not keep it across a change.
const HostTree::FolderListing* HostTree::listing(const std::filesystem::path& folder) const {
    // The stamp is taken before the folder is read, so a change made while it is read shows as
    // a newer stamp next time.
    const auto stamp = stamp_of(folder);
    const auto kept = listings_.find(folder.string());
    if (!stamp) {
        if (kept != listings_.end()) {
            listings_.erase(kept);
        }
        return nullptr;
    }
    if (kept != listings_.end() && kept->second.stamp == *stamp) {
        return &kept->second;
    }
    const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
    if (!directory) {
        return nullptr;
    }
    FolderListing fresh{*stamp, {}, {}};
    while (const dirent* entry = readdir(directory.get())) {
        if (!is_dot_entry(entry->d_name)) {
            fresh.host_names.emplace_back(entry->d_name);
        }
    }
    // Sorting comes before the multimap is filled: equal keys keep their order of insertion, so
    // each DOS name gets its host names in byte order.
    std::sort(fresh.host_names.begin(), fresh.host_names.end());
    for (const auto& host_name : fresh.host_names) {
        if (auto dos_name = visible_name(host_name)) {
            fresh.by_dos_name.emplace(std::move(*dos_name), host_name);
        }
    }
    return &(listings_.insert_or_assign(folder.string(), std::move(fresh)).first->second);
}

bool HostTree::listing_is_current(const std::filesystem::path& folder) const {
    const auto stamp = stamp_of(folder);
    return stamp && kept_stamp_is(folder, *stamp);
}

// Compares with the cache alone and asks the host nothing.
bool HostTree::kept_stamp_is(const std::filesystem::path& folder, const FolderStamp& stamp) const {
    const auto kept = listings_.find(folder.string());
    return kept != listings_.end() && kept->second.stamp == stamp;
}

// With `seen` the stat of listing_is_current is saved. Either way this must run before the host is
// changed, since the change itself moves the folder's stamp.
bool HostTree::was_current_before_change(const std::filesystem::path& folder,
                                         const std::optional<FolderStamp>& seen) const {
    return seen ? kept_stamp_is(folder, *seen) : listing_is_current(folder);
}

std::optional<HostTree::FolderStamp>
HostTree::checked_stamp(const std::filesystem::path& folder) const {
    const auto kept = listings_.find(folder.string());
    if (kept == listings_.end()) {
        return std::nullopt;
    }
    return kept->second.stamp;
}

// To be called only after the host accepted the change.
void HostTree::follow_change(const std::filesystem::path& folder, bool was_current,
                             NameChange change, const std::string& host_name) const {
    const auto kept = listings_.find(folder.string());
    if (kept == listings_.end()) {
        return;
    }
    const auto stamp = stamp_of(folder);
    // A listing that was already out of date cannot simply be edited: giving it the new stamp
    // would hide for good whatever else had changed in the folder.
    if (!was_current || !stamp) {
        listings_.erase(kept);
        return;
    }
    change(kept->second, host_name);
    // Without the new stamp the next lookup would take DOS's own change for a foreign one and read
    // the whole folder again.
    kept->second.stamp = *stamp;
}

std::optional<HostEntry> HostTree::examine(const std::filesystem::path& folder,
                                           const std::string& host_name) const {
    // The name is judged first, so that an invisible one costs no host call.
    auto dos_name = visible_name(host_name);
    if (!dos_name) {
        return std::nullopt;
    }
    const std::filesystem::path name_path = folder / host_name;
    std::filesystem::path path = name_path;
    struct stat status {};
    // lstat, so that a link is noticed and its target checked before anything is reported about
    // it.
    if (lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        path = std::filesystem::canonical(path, error);
        // canonical fails on a dangling or circular link. For a good one `status` is filled again,
        // so kind, size and time are those of the target, while name_path still names the link.
        if (error || !inside(path) || stat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
    }
    const auto kind = kind_of(status);
    if (!kind) {
        return std::nullopt;
    }
    return HostEntry{std::move(*dos_name),
                     std::move(path),
                     name_path,
                     *kind,
                     *kind == EntryKind::file ? std::uint64_t(status.st_size) : 0,
                     status.st_mtime,
                     (status.st_mode & S_IWUSR) == 0};
}

std::vector<HostEntry> HostTree::list(const std::filesystem::path& folder) const {
    const FolderListing* names = listing(folder);
    if (!names) {
        return {};
    }
    // The host names come in byte order and try_emplace keeps the first for each DOS name, so of
    // README.TXT and readme.txt the former is listed. A spelling that examine refuses takes no
    // place, and the next may still be seen. The map also sorts the result by DOS name.
    std::map<std::string, HostEntry> seen;
    for (const auto& host_name : names->host_names) {
        if (auto entry = examine(folder, host_name)) {
            seen.try_emplace(entry->dos_name, std::move(*entry));
        }
    }
    std::vector<HostEntry> entries;
    entries.reserve(seen.size());
    for (auto& [name, entry] : seen) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<HostEntry> HostTree::find(const std::filesystem::path& folder,
                                        std::string_view dos_name) const {
    // The name in upper case sorts before every other spelling of it, so when it exists on the
    // host it is the one DOS sees, and no listing is needed.
    if (auto exact = examine(folder, std::string(dos_name)); exact) {
        return exact;
    }
    // Reached whenever the exact name fails, so a lookup that finds nothing has compared the
    // folder's stamp with the host. That is what checked_stamp's callers build on.
    const FolderListing* names = listing(folder);
    if (!names) {
        return std::nullopt;
    }
    const auto [first, end] = names->by_dos_name.equal_range(std::string(dos_name));
    // A listed spelling may still be refused, as a link leading outside or a device is, so the
    // next one is tried.
    for (auto spelling = first; spelling != end; ++spelling) {
        if (auto entry = examine(folder, spelling->second)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> HostTree::folder(std::span<const std::string> names) const {
    // No names at all give the root itself. Each step goes on from the resolved host_path, so a
    // link to a folder within the tree can be passed through.
    std::filesystem::path current = root_;
    for (const auto& name : names) {
        const auto entry = find(current, name);
        if (!entry || entry->kind != EntryKind::folder) {
            return std::nullopt;
        }
        current = entry->host_path;
    }
    return current;
}

bool HostTree::holds_anything(const std::filesystem::path& folder) const {
    const FolderListing* names = listing(folder);
    // Counts names that DOS cannot see, because they too keep the host from removing the folder.
    // An unreadable folder counts as holding nothing.
    return names && !names->host_names.empty();
}

Expected<HostFile::Opened> HostTree::create_file(const std::filesystem::path& folder,
                                                 std::string_view dos_name,
                                                 std::optional<FolderStamp> seen) const {
    const std::string name(dos_name);
    const std::filesystem::path path = folder / name;
    const bool was_current = was_current_before_change(folder, seen);
    auto created = create_new(path);
    // The name can be taken without DOS knowing, for instance by a link that leads outside the
    // tree; replace decides whether it may be emptied.
    if (!created && created.error() == DosError::file_exists) {
        created = replace(path);
    }
    if (created) {
        follow_change(folder, was_current, add_name, name);
    }
    return created;
}

Expected<HostFile::Opened> HostTree::open_file(const std::filesystem::path& path,
                                               bool writable) const {
    auto opened = open_plain(path, writable);
    // Only writing could reach the other names, so a shared file opened for reading stays shared.
    // The first descriptor belongs to the shared file and is of no use after unshare; the path
    // must be opened again to reach the copy.
    if (opened && writable && opened->links > 1) {
        ::close(opened->opened.descriptor);
        if (const DosError refused = unshare(path); refused != DosError::none) {
            return refused;
        }
        opened = open_plain(path, writable);
    }
    if (!opened) {
        return opened.error();
    }
    return opened->opened;
}

DosError HostTree::make_folder(const std::filesystem::path& folder, std::string_view dos_name,
                               std::optional<FolderStamp> seen) const {
    const std::string name(dos_name);
    const std::filesystem::path path = folder / name;
    const bool was_current = was_current_before_change(folder, seen);
    // A name that is already taken comes back as access_denied, as does any refusal that error_of
    // does not single out.
    const DosError made =
        result_of(::mkdir(path.c_str(), new_folder_mode), DosError::path_not_found);
    if (made == DosError::none) {
        follow_change(folder, was_current, add_name, name);
    }
    return made;
}

DosError HostTree::remove_folder(const std::filesystem::path& path) const {
    if (path == root_) {
        return DosError::access_denied;
    }
    const bool was_current = listing_is_current(path.parent_path());
    // A link to a folder goes as a link: its target stays.
    struct stat status {};
    const bool is_link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    // rmdir refuses a folder that still holds something, invisible names included, and the answer
    // is then access_denied.
    const DosError removed = result_of(is_link ? ::unlink(path.c_str()) : ::rmdir(path.c_str()),
                                       DosError::path_not_found);
    if (removed == DosError::none) {
        follow_change(path.parent_path(), was_current, remove_name, path.filename().string());
        // The removed folder's own listing goes too, so the cache does not keep names for a path
        // that is gone.
        listings_.erase(path.string());
    }
    return removed;
}

DosError HostTree::remove_file(const std::filesystem::path& path) const {
    const bool was_current = listing_is_current(path.parent_path());
    // unlink takes away the name itself: for a link the target stays, and for a shared file the
    // other names keep the contents.
    const DosError removed = result_of(::unlink(path.c_str()), DosError::file_not_found);
    if (removed == DosError::none) {
        follow_change(path.parent_path(), was_current, remove_name, path.filename().string());
    }
    return removed;
}

DosError HostTree::rename(const std::filesystem::path& path, const std::filesystem::path& to_folder,
                          std::string_view dos_name) const {
    const std::string name(dos_name);
    const std::filesystem::path target = to_folder / name;
    const std::filesystem::path from_folder = path.parent_path();
    // Both folders are checked before the rename, which moves the stamps of both.
    const bool from_was_current = listing_is_current(from_folder);
    const bool to_was_current = listing_is_current(to_folder);
    const DosError renamed =
        result_of(::rename(path.c_str(), target.c_str()), DosError::path_not_found);
    if (renamed == DosError::none) {
        // Removal comes before addition, so that a name renamed to itself stays listed. Within one
        // folder the first call already takes the new stamp and the second edits the same listing;
        // if the first dropped it, the second finds nothing to do.
        follow_change(from_folder, from_was_current, remove_name, path.filename().string());
        follow_change(to_folder, to_was_current, add_name, name);
        // A folder moved: listings kept under its old path now name nothing.
        listings_.erase(path.string());
    }
    return renamed;
}

DosError HostTree::set_read_only(const std::filesystem::path& path, bool read_only) const {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return error_of(errno, DosError::file_not_found);
    }
    // Read-only clears all three write bits, but lifting it gives back only the owner's, the one
    // examine looks at: 0664 becomes 0444 and then 0644.
    const mode_t mode =
        read_only ? (status.st_mode & ~write_permissions) : (status.st_mode | S_IWUSR);
    // The mask leaves out the file type bits that st_mode also carries. No listing needs to
    // follow, as the folder's names do not change.
    return result_of(::chmod(path.c_str(), mode & 07777), DosError::file_not_found);
}

void HostTree::set_modified(const std::filesystem::path& path, std::time_t when) const {
    // UTIME_OMIT leaves the access time as it is; the new time has whole seconds only.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::optional<std::time_t> HostTree::modified_time(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_mtime;
}

// Builds the same device and inode pair as plain_file, so the result can be compared with the
// identity of an open HostFile, whatever name that was opened by.
std::optional<HostFile::Identity> HostTree::identity(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return HostFile::Identity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

std::string HostTree::read_start(const std::filesystem::path& path, std::size_t longest) const {
    const auto opened = open_file(path, false);
    if (!opened) {
        return {};
    }
    // The HostFile closes the descriptor at the end of this method.
    const std::shared_ptr<HostFile> file = HostFile::adopt(*opened);
    std::vector<std::uint8_t> bytes(longest);
    const Transfer read = file->read(0, bytes);
    // Only what was read is returned: 20 bytes of a 20-byte file when `longest` is 512, and after
    // a refusal the part that came before it.
    return std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(read.count));
}

} // namespace pc::drives
