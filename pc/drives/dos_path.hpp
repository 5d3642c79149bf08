#pragma once
// Paths as programs hand them to DOS: an optional drive letter and colon, folders separated by
// backslashes (or slashes), relative to the drive's current folder unless they start at its root.
// "." and ".." are worked out here, by name, so a path can never climb above the root of its
// drive; nothing of a DOS path reaches the host before every part is a canonical 8.3 name.
#include "pc/drives/dos_error.hpp"
#include "pc/drives/dos_name.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc::drives {

// The longest current folder DOS keeps for a drive, backslashes included ("\WENK\DATA").
inline constexpr std::size_t max_folder_length = 64;

struct DosPath {
    char drive = 'C';
    // From the root of the drive; the last one is the file or folder the path names.
    std::vector<std::string> components;

    bool names_root() const { return components.empty(); }
    const std::string& last() const { return components.back(); }
    std::span<const std::string> folders() const {
        return std::span(components).first(components.empty() ? 0 : components.size() - 1);
    }
    DosPath parent() const;
    // "C:\WENK\MENU.BAT"
    std::string text() const;
};

// "\WENK\DATA" for the folders given; "\" for none.
std::string folder_text(std::span<const std::string> folders);
// The folders of a current-folder text such as "\WENK\DATA".
std::vector<std::string> folder_components(std::string_view folder);

// Parses `text`. A relative path starts at `current_folder` when it is on `default_drive`'s
// drive, else at the current folder that `current_folder_of` gives for its drive. Errors:
// invalid_drive for a drive that is not a letter; path_not_found for a folder part that is not a
// valid name, for ".." above the root or for a folder path longer than DOS keeps;
// file_not_found for a last part that is not a valid name (wildcards count as valid only where
// allowed).
template <typename CurrentFolderOf>
Expected<DosPath> parse_path(std::string_view text, char default_drive,
                             CurrentFolderOf&& current_folder_of, Wildcards last_part);

// The non-template core of parse_path, given the current folder of the path's drive.
Expected<DosPath> parse_path_from(std::string_view text, char drive, std::string_view current,
                                  Wildcards last_part);
// The drive a path names (its letter before a colon, else the default); 0 for one that is not
// a letter.
char drive_of_path(std::string_view text, char default_drive);

template <typename CurrentFolderOf>
Expected<DosPath> parse_path(std::string_view text, char default_drive,
                             CurrentFolderOf&& current_folder_of, Wildcards last_part) {
    const char drive = drive_of_path(text, default_drive);
    if (drive == 0) {
        return DosError::invalid_drive;
    }
    return parse_path_from(text, drive, current_folder_of(drive), last_part);
}

} // namespace pc::drives
