#pragma once
// From a path a program gives to the place on a drive's disk that it names. Reaching the disk
// may meet a critical error (no disk, an unformatted or write-protected one), which goes to
// interrupt 24h before the call goes on or fails.
#include "pc/dos/critical_error.hpp"
#include "pc/drives/dos_path.hpp"
#include "pc/drives/drive_table.hpp"

#include <optional>

namespace pc::dos {

// The longest path DOS reads from a program, terminator included.
inline constexpr std::size_t longest_path = 128;

// An ASCIIZ path from emulated memory; nothing when no zero byte ends it in time.
std::optional<std::string> read_path(const Memory& memory, FarPtr at);

enum class DiskAccess { granted, ignored, failed };
enum class IgnoreAllowed { no, yes };

struct Location {
    drives::Drive* drive = nullptr;
    drives::DosPath path;
    // The folder that holds the path's last part (the root itself for a path of the root).
    drives::VolumePath folder;
    // The last part, when it exists.
    std::optional<drives::DirectoryEntry> entry;
    // When the last part does not exist: the folder's state its lookup saw.
    std::optional<drives::FolderStamp> folder_seen;
};

class PathResolver {
  public:
    PathResolver(drives::DriveTable& drives, CriticalErrors& critical);

    // A path on a drive that does not exist is a path not found, as the path functions of
    // DOS report it.
    Expected<drives::DosPath> parse(std::string_view text, drives::Wildcards last) const;
    // The drive of a DOS drive number (0 the current drive, 1 A:, ...).
    drives::Drive* drive_numbered(std::uint8_t number);
    // Waits, through critical errors, until the drive's disk can be read (or written); with
    // `disk`, until that very disk is in the drive (a file open on it goes on only there).
    DiskAccess require_disk(drives::Drive& drive, Operation operation, DiskArea area,
                            IgnoreAllowed ignore, std::optional<std::uint32_t> disk = {});
    // Parses the path, checks the disk and finds the folder that holds the last part: errors
    // path_not_found, fail_on_critical_error (after a Fail), file_not_found for a bad last name.
    Expected<Location> locate(std::string_view text, drives::Wildcards last);
    Expected<Location> locate(const drives::DosPath& path);
    // Locates a file or folder that must exist: `root_or_device` for a path of the root or of
    // a device name, file_not_found when the last part is missing. The location has an entry.
    Expected<Location> locate_existing(std::string_view text, DosError root_or_device);
    // Waits through critical errors until the drive's directory may be written: none, or
    // fail_on_critical_error.
    DosError require_writable_directory(drives::Drive& drive);

  private:
    drives::DriveTable& drives_;
    CriticalErrors& critical_;
};

} // namespace pc::dos
