/*
 * Turns path text into a drive, a folder and, where it exists, a directory entry. Parsing settles
 * the drive and the folders from the text and the drive's current folder; locating then makes sure
 * a usable disk is present before it looks anything up. The disk check repeats as long as the
 * critical error handling answers retry, so a call may stay here through several rounds. Results
 * come back as values or DOS errors, and registers are not touched.
 */
#include "pc/dos/path_resolver.hpp"

#include "pc/drives/dos_name.hpp"

namespace pc::dos {

using drives::Drive;
using drives::MediaState;

// The closing zero counts towards the limit, so the longest text accepted is one character shorter
// than `longest_path`; without a zero in that range there is no result.
std::optional<std::string> read_path(const Memory& memory, FarPtr at) {
    std::string text;
    for (std::size_t i = 0; i < longest_path; ++i) {
        const char c = char(memory.read8(at.plus(std::uint16_t(i))));
        if (c == '\0') {
            return text;
        }
        text += c;
    }
    return std::nullopt;
}

PathResolver::PathResolver(drives::DriveTable& drives, CriticalErrors& critical)
    : drives_(drives), critical_(critical) {}

Expected<drives::DosPath> PathResolver::parse(std::string_view text, drives::Wildcards last) const {
    // Functions that take a path report a drive that does not exist as a path not found.
    auto path = drives::parse_path(
        text, drives_.current(),
        [this](char letter) {
            const Drive* drive = drives_.drive(letter);
            // The root for a missing drive only lets the parse finish; the check below then
            // refuses the path.
            return drive ? drive->current_folder() : std::string("\\");
        },
        last);
    if ((path && !drives_.drive(path->drive)) ||
        (!path && path.error() == DosError::invalid_drive)) {
        return DosError::path_not_found;
    }
    return path;
}

// Takes numbers as programs pass them: 0 is the current drive, 1 is A:, which is place 0 in the
// table. The result is a pointer that callers must test.
Drive* PathResolver::drive_numbered(std::uint8_t number) {
    if (number == 0) {
        return drives_.drive(drives_.current());
    }
    return drives_.drive_at(std::uint8_t(number - 1));
}

namespace {

// The order matters: the disk's identity and its write protection are looked at only once a
// formatted disk is in the drive. Without a `disk` to compare, whichever disk is present will do.
std::optional<CriticalCode> problem_of(const Drive& drive, Operation operation,
                                       std::optional<std::uint32_t> disk) {
    switch (drive.media()) {
    case MediaState::no_disk: return CriticalCode::not_ready;
    case MediaState::unformatted: return CriticalCode::general_failure;
    case MediaState::ready: break;
    }
    if (disk && *disk != drive.disk_identity()) {
        return CriticalCode::invalid_disk_change;
    }
    if (operation == Operation::write && drive.write_protected()) {
        return CriticalCode::write_protect;
    }
    return std::nullopt;
}

} // namespace

DiskAccess PathResolver::require_disk(Drive& drive, Operation operation, DiskArea area,
                                      IgnoreAllowed ignore, std::optional<std::uint32_t> disk) {
    for (;;) {
        const auto problem = problem_of(drive, operation, disk);
        if (!problem) {
            return DiskAccess::granted;
        }
        const CriticalError error{*problem,      operation,    area,
                                  drive.index(), std::nullopt, ignore == IgnoreAllowed::yes};
        switch (critical_.raise(error)) {
        // Goes round the outer loop, where the drive is examined afresh: a disk put in meanwhile
        // is accepted, and a different problem is raised as its own error.
        case Resolution::retry: continue;
        case Resolution::ignore: return DiskAccess::ignored;
        case Resolution::fail: return DiskAccess::failed;
        }
    }
}

Expected<Location> PathResolver::locate(std::string_view text, drives::Wildcards last) {
    auto path = parse(text, last);
    if (!path) {
        return path.error();
    }
    return locate(*path);
}

Expected<Location> PathResolver::locate(const drives::DosPath& path) {
    Drive* drive = drives_.drive(path.drive);
    if (!drive) {
        return DosError::path_not_found;
    }
    // Ignoring is not offered here, and anything but granted ends the lookup, because without a
    // directory there is nothing to go on with.
    if (require_disk(*drive, Operation::read, DiskArea::directory, IgnoreAllowed::no) !=
        DiskAccess::granted) {
        return DosError::fail_on_critical_error;
    }
    Location location{drive, path, {}, std::nullopt, std::nullopt};
    const auto folder = drive->folder_place(path.folders());
    if (!folder) {
        return DosError::path_not_found;
    }
    location.folder = *folder;
    if (!path.names_root()) {
        location.entry = drive->entry(*folder, path.last());
        // A missing last name is no error, unlike a missing folder: the caller gets the folder
        // with an empty entry, which is what creating a file needs.
        if (!location.entry) {
            location.folder_seen = drive->volume().checked_stamp(*folder);
        }
    }
    return location;
}

Expected<Location> PathResolver::locate_existing(std::string_view text, DosError root_or_device) {
    const auto path = parse(text, drives::Wildcards::refused);
    if (!path) {
        return path.error();
    }
    // Decided from the name alone, before `locate`, so the root or a device gets the caller's
    // chosen error even with no disk in the drive.
    if (path->names_root() || drives::device_named(path->last())) {
        return root_or_device;
    }
    auto location = locate(*path);
    // Only a successful lookup without an entry becomes file not found; an error from `locate`,
    // such as a missing folder, passes through unchanged.
    if (location && !location->entry) {
        return DosError::file_not_found;
    }
    return location;
}

// Reduces the outcome to an error code for callers about to change a directory: none when the disk
// can be written, and one single error for every other outcome.
DosError PathResolver::require_writable_directory(Drive& drive) {
    return require_disk(drive, Operation::write, DiskArea::directory, IgnoreAllowed::no) ==
                   DiskAccess::granted
               ? DosError::none
               : DosError::fail_on_critical_error;
}

} // namespace pc::dos
