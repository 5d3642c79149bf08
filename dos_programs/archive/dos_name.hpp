#pragma once
// Mapping of a path stored in an archive to a DOS path, the way DOS unpackers of the time cut
// long names down (Info-ZIP's map2fat for MS-DOS is the model).
//
// The stored path is split at '/' and '\'. Empty and "." components are dropped. The path is
// refused when it is absolute (starts with '/' or '\'), holds a ':' (a drive letter such as
// "C:" or a stream name), a component made only of dots other than "." (".." leaves the
// folder, and DOS reads "..." as two levels up), a DOS device name, or comes out longer than
// max_dos_path_length. Each other component is mapped:
// - leading dots are dropped (".profile" becomes "PROFILE");
// - the last remaining dot separates the extension; earlier dots become '_';
// - a-z become A-Z; A-Z, 0-9 and ! # $ % & ' ( ) - @ ^ _ ` { } ~ stay; every other byte (space,
//   + , ; = [ ] " * ? < > |, control characters, bytes 80h and above) becomes '_';
// - the base is cut to 8 characters and the extension to 3.
// The base names CON, PRN, AUX, NUL, CLOCK$, COM1-COM9 and LPT1-LPT9 name devices in DOS
// whatever the extension, so writing such a file would write to the device: refused.

#include <cstddef>
#include <string>
#include <string_view>

namespace pc::archive {

// Longest relative DOS path handed out (DOS keeps 64 characters of path per drive).
inline constexpr std::size_t max_dos_path_length = 64;

struct DosName {
    // The DOS path, components joined by '\'; empty for a path that names the folder itself
    // ("./", "") or when refused.
    std::string path;
    // Why the path is refused, or empty when it is not.
    std::string_view refusal;
    bool refused() const { return !refusal.empty(); }
};

// Maps a path stored in an archive to a relative DOS path.
DosName to_dos_path(std::string_view stored_path);

// A name stored as UTF-8 (a ZIP entry with general purpose flag bit 11) in code page 437, as a
// DOS unpacker would hold it: each character that code page 437 lacks becomes '_', and so
// does each byte that is not UTF-8.
std::string code_page_437_from_utf8(std::string_view utf8_name);

// The stored name made fit for a message: printable ASCII kept, every other byte shown as '?',
// cut to at most 48 characters.
std::string printable_name(std::string_view stored_path);

} // namespace pc::archive
