#pragma once
// One ZIP entry unpacked by Info-ZIP's unzip, for the compression methods that libarchive does
// not read (PKZIP 1.x shrink and implode; Debian's unzip does not read reduce either).
//
// unzip runs as a child process started with an argument vector (no shell): "-p" streams the
// entry to a pipe, "-P" with an empty password keeps it from ever asking for one, stdin is
// /dev/null, it runs in a session of its own (so without a controlling terminal) and with an
// empty environment (so UNZIP and UNZIPOPT cannot add options). Its error output is kept, up
// to a bound, for the message. The reader stops it as soon as the caller has read enough, and
// after unzip_time_limit.

#include "dos_programs/archive/entry_stream.hpp"
#include "dos_programs/archive/host_seam.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc::archive {

inline constexpr const char* unzip_program = "/usr/bin/unzip";
inline constexpr std::chrono::seconds unzip_time_limit{120};

// The entry name as a pattern that unzip matches only against that name: unzip reads its name
// arguments as wildcards, so [ ] * ? and \ are escaped, and so is a leading '-', which it would
// take for an option. nullopt for names that unzip cannot be asked for by pattern (bytes
// outside printable ASCII, whose conversion by unzip is not predictable). A '\' or '/' in the
// name becomes the class [/\\] of both, as libarchive and unzip each may turn the backslashes
// of names made on MS-DOS into '/'.
std::optional<std::string> unzip_pattern(std::string_view stored_name);

// Starts unzip on one entry of the ZIP file. nullptr when it cannot be asked or started; then
// why_not says why.
std::unique_ptr<EntryStream> open_with_unzip(const HostArchiveFile& zip_file,
                                             std::string_view stored_name, std::string& why_not);

// Starts unzip on several entries at once; their data come one after the other, in the order
// of the ZIP's central directory.
std::unique_ptr<EntryStream> open_with_unzip(const HostArchiveFile& zip_file,
                                             std::span<const std::string> stored_names,
                                             std::string& why_not);

} // namespace pc::archive
