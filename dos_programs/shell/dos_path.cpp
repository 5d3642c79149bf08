/*
 * Takes DOS path text apart and builds absolute paths from it, without looking at a disk.
 * full_path splits off the drive, puts the current folder before a relative path and has
 * normalise_folder remove the dots. What split_path returns is in upper case, and so is what
 * full_path takes from its path argument.
 */
#include "dos_programs/shell/dos_path.hpp"

#include "dos_programs/shell/command_line.hpp"

#include <vector>

namespace pc::shell {

SplitPath split_path(std::string_view path) {
    SplitPath split;
    if (path.size() >= 2 && path[1] == ':') {
        split.drive = to_upper(path.substr(0, 1))[0];
        path.remove_prefix(2);
    }
    const auto last = path.rfind('\\');
    if (last == std::string_view::npos) {
        split.name = to_upper(path);
    } else {
        split.folder = to_upper(path.substr(0, last + 1));
        split.name = to_upper(path.substr(last + 1));
    }
    return split;
}

bool has_wildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool has_extension(std::string_view name) {
    return name.find('.') != std::string_view::npos;
}

std::string normalise_folder(std::string_view absolute) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes the size itself, so a trailing backslash yields one last empty part,
    // which is skipped. "\WENK\..\X" pushes WENK, pops it and leaves "\X".
    while (start <= absolute.size()) {
        auto end = absolute.find('\\', start);
        if (end == std::string_view::npos) {
            end = absolute.size();
        }
        const auto part = absolute.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to pop and is dropped.
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    std::string result = "\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        result += (i == 0 ? "" : "\\") + parts[i];
    }
    return result;
}

std::string full_path(std::string_view path, char drive, std::string_view current_folder) {
    const SplitPath split = split_path(path);
    const char letter = split.drive != 0 ? split.drive : drive;
    const std::string rest = split.folder + split.name;
    // At the root the current folder is empty and the text starts with two backslashes;
    // normalise_folder drops the empty parts. With the current folder "WENK", "a:x.txt" becomes
    // "A:\WENK\X.TXT".
    const std::string absolute = !rest.empty() && rest.front() == '\\'
                                     ? rest
                                     : "\\" + std::string(current_folder) + "\\" + rest;
    return std::string(1, letter) + ":" + normalise_folder(absolute);
}

std::string join(std::string_view folder, std::string_view name) {
    // After "A:" no backslash is added, since "A:\X" would mean the root instead of the drive's
    // current folder.
    if (folder.empty() || folder.back() == ':' || folder.back() == '\\') {
        return std::string(folder) + std::string(name);
    }
    return std::string(folder) + "\\" + std::string(name);
}

} // namespace pc::shell
