/*
 * Turns path text into a drive letter and a list of names, and back into text. Parsing drops any
 * drive prefix, starts from the current folder unless a separator comes first, then applies the
 * parts one by one. The parser keeps the drive it is given, so a caller that wants the letter in
 * the text has to get it from drive_of_path first.
 */
#include "pc/drives/dos_path.hpp"

namespace pc::drives {

namespace {

constexpr char backslash = '\\';
constexpr char slash = '/';
constexpr char drive_colon = ':';
constexpr std::string_view this_folder = ".";
constexpr std::string_view parent_folder = "..";

bool is_separator(char c) {
    return c == backslash || c == slash;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_separator(text[i])) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string_view without_drive(std::string_view text) {
    return text.size() >= 2 && text[1] == drive_colon ? text.substr(2) : text;
}

// An empty part is allowed first (a path from the root) and last (a trailing backslash).
bool misplaced_empty_part(const std::vector<std::string_view>& parts, std::size_t index) {
    return parts[index].empty() && index != 0 && index + 1 != parts.size();
}

} // namespace

// The root is its own parent.
DosPath DosPath::parent() const {
    DosPath result = *this;
    if (!result.components.empty()) {
        result.components.pop_back();
    }
    return result;
}

std::string DosPath::text() const {
    // Braces make a string of these two characters; parentheses would ask for drive copies of the
    // colon.
    std::string result{drive, drive_colon};
    result += folder_text(components);
    return result;
}

std::string folder_text(std::span<const std::string> folders) {
    if (folders.empty()) {
        return std::string(1, backslash);
    }
    std::string result;
    for (const auto& folder : folders) {
        result += backslash;
        result += folder;
    }
    return result;
}

std::vector<std::string> folder_components(std::string_view folder) {
    std::vector<std::string> components;
    for (const auto part : split(folder)) {
        if (!part.empty()) {
            components.emplace_back(part);
        }
    }
    return components;
}

char drive_of_path(std::string_view text, char default_drive) {
    if (text.size() < 2 || text[1] != drive_colon) {
        return default_drive;
    }
    const char letter = text[0];
    if (letter >= 'a' && letter <= 'z') {
        return char(letter - 'a' + 'A');
    }
    // Zero marks a prefix that is not a letter, as distinct from no prefix at all.
    return letter >= 'A' && letter <= 'Z' ? letter : char(0);
}

Expected<DosPath> parse_path_from(std::string_view text, char drive, std::string_view current,
                                  Wildcards last_part) {
    const std::string_view rest = without_drive(text);
    DosPath path{drive, {}};
    if (rest.empty() || !is_separator(rest.front())) {
        path.components = folder_components(current);
    }
    const auto parts = split(rest);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (misplaced_empty_part(parts, i)) {
            return DosError::path_not_found;
        }
        if (parts[i].empty() || parts[i] == this_folder) {
            continue;
        }
        // From GAMES\OLD this leaves GAMES; a step above the root is an error and does not stay at
        // the root.
        if (parts[i] == parent_folder) {
            if (path.components.empty()) {
                return DosError::path_not_found;
            }
            path.components.pop_back();
            continue;
        }
        // After a trailing backslash the empty part is the last, so the name before it counts as a
        // folder: it may hold no wildcards, and a bad one gives path_not_found.
        const auto name = canonical_name(parts[i], last ? last_part : Wildcards::refused);
        if (!name) {
            return last ? DosError::file_not_found : DosError::path_not_found;
        }
        path.components.push_back(*name);
    }
    // Measured once the dots are resolved, so a long text that shrinks on the way can still pass.
    if (folder_text(path.folders()).size() > max_folder_length) {
        return DosError::path_not_found;
    }
    return path;
}

} // namespace pc::drives
