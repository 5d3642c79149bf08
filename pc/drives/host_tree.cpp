#include "pc/drives/host_tree.hpp"

#include "pc/drives/dos_name.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::drives {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

bool is_dot_entry(std::string_view name) {
    return name == "." || name == "..";
}

constexpr mode_t new_file_mode = 0666;
constexpr mode_t new_folder_mode = 0777;
constexpr mode_t write_permissions = S_IWUSR | S_IWGRP | S_IWOTH;

// What DOS answers for a host refusal.
DosError error_of(int host_error, DosError missing) {
    switch (host_error) {
    case 0: return DosError::none;
    case ENOENT:
    case ENOTDIR: return missing;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    default: return DosError::access_denied;
    }
}

DosError result_of(int status, DosError missing) {
    return status == 0 ? DosError::none : error_of(errno, missing);
}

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
    root_ = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(root_, error)) {
        throw std::invalid_argument("drive folder " + root.string() + " is not a folder");
    }
    root_prefix_ = root_.string();
    if (root_prefix_.back() != '/') {
        root_prefix_ += '/';
    }
}

bool HostTree::inside(const std::filesystem::path& resolved) const {
    const std::string text = resolved.string();
    return text == root_.string() || text.starts_with(root_prefix_);
}

std::vector<std::string> HostTree::host_names(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
    if (!directory) {
        return names;
    }
    while (const dirent* entry = readdir(directory.get())) {
        if (!is_dot_entry(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<HostEntry> HostTree::examine(const std::filesystem::path& folder,
                                           const std::string& host_name) const {
    auto dos_name = visible_name(host_name);
    if (!dos_name) {
        return std::nullopt;
    }
    std::filesystem::path path = folder / host_name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        path = std::filesystem::canonical(path, error);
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
                     *kind,
                     *kind == EntryKind::file ? std::uint64_t(status.st_size) : 0,
                     status.st_mtime,
                     (status.st_mode & S_IWUSR) == 0};
}

std::vector<HostEntry> HostTree::list(const std::filesystem::path& folder) const {
    std::map<std::string, HostEntry> seen;
    for (const auto& host_name : host_names(folder)) {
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
    for (const auto& host_name : host_names(folder)) {
        const auto visible = visible_name(host_name);
        if (visible && *visible == dos_name) {
            if (auto entry = examine(folder, host_name)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> HostTree::folder(std::span<const std::string> names) const {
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
    return !host_names(folder).empty();
}

Expected<int> HostTree::create_file(const std::filesystem::path& folder,
                                    std::string_view dos_name) const {
    const std::filesystem::path path = folder / std::string(dos_name);
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, new_file_mode);
    if (descriptor < 0) {
        return error_of(errno, DosError::path_not_found);
    }
    return descriptor;
}

Expected<int> HostTree::open_file(const std::filesystem::path& path, bool writable) const {
    const int descriptor =
        ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return error_of(errno, DosError::file_not_found);
    }
    return descriptor;
}

DosError HostTree::make_folder(const std::filesystem::path& folder,
                               std::string_view dos_name) const {
    const std::filesystem::path path = folder / std::string(dos_name);
    return result_of(::mkdir(path.c_str(), new_folder_mode), DosError::path_not_found);
}

DosError HostTree::remove_folder(const std::filesystem::path& path) const {
    if (path == root_) {
        return DosError::access_denied;
    }
    return result_of(::rmdir(path.c_str()), DosError::path_not_found);
}

DosError HostTree::remove_file(const std::filesystem::path& path) const {
    return result_of(::unlink(path.c_str()), DosError::file_not_found);
}

DosError HostTree::rename(const std::filesystem::path& path, const std::filesystem::path& to_folder,
                          std::string_view dos_name) const {
    const std::filesystem::path target = to_folder / std::string(dos_name);
    return result_of(::rename(path.c_str(), target.c_str()), DosError::path_not_found);
}

DosError HostTree::set_read_only(const std::filesystem::path& path, bool read_only) const {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return error_of(errno, DosError::file_not_found);
    }
    const mode_t mode =
        read_only ? (status.st_mode & ~write_permissions) : (status.st_mode | S_IWUSR);
    return result_of(::chmod(path.c_str(), mode & 07777), DosError::file_not_found);
}

void HostTree::set_modified(const std::filesystem::path& path, std::time_t when) const {
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace pc::drives
