#pragma once
// DOS path text as the command interpreter handles it: drive prefixes, folders relative to a
// drive's current folder, wildcards.
#include <string>
#include <string_view>

namespace pc::shell {

struct SplitPath {
    char drive = 0;     // 0 when the path names none
    std::string folder; // what stands before the last backslash, with it ("\\WENK\\"), or ""
    std::string name;   // the last component ("*.*", "MENU.BAT", "")
};

SplitPath split_path(std::string_view path);
bool has_wildcards(std::string_view text);
bool has_extension(std::string_view name);
// Resolves "." and ".." in an absolute folder text such as "\\WENK\\..\\X" ("\\X").
std::string normalise_folder(std::string_view absolute);
// "X:\\FOLDER\\NAME" from a path, the current drive letter and that drive's current folder
// (given without its leading backslash, as DOS reports it).
std::string full_path(std::string_view path, char drive, std::string_view current_folder);
// Joins a folder text ("A:", "A:\\", "SUB", "") and a file name.
std::string join(std::string_view folder, std::string_view name);

} // namespace pc::shell
