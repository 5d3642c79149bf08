/*
 * Looks on the source disk for the archives of the search list and hands the first one present to
 * the module installation. The area below the prompt is blanked first, to make room for the found
 * line or the no-files report. A result of installed sends the caller on to the next disk;
 * nothing_installed covers both a disk without an archive and an archive that was not installed.
 */
#include "setup/disk_scan.hpp"

#include "setup/catalogue.hpp"

#include <string>

namespace setup {

namespace {
// From row 18, column 5 the blanks do not fit and begin on row 19: rows 19 to 21 and columns
// 1 to 4 of row 22 are blanked, row 18 is kept.
constexpr std::size_t scan_blanks = 244;
constexpr int blanking_row = 18;
constexpr int found_row = 20;
constexpr int text_column = 5;
constexpr int no_files_row = 18;
constexpr int continue_row = 19;
constexpr Colours found_colours{14, 0};
constexpr Colours no_files_colours{15, 1};
constexpr Colours continue_colours{31, 0};
constexpr Colours after_scan_colours{15, 0};
} // namespace

DiskScan::DiskScan(Console& console, Services& services, Sounds& sounds, Keyboard& keyboard,
                   ModuleInstallation& installation)
    : console_(console), services_(services), sounds_(sounds), keyboard_(keyboard),
      installation_(installation) {}

ScanResult DiskScan::run(std::string_view target_drive) {
    console_.write_at(blanking_row, text_column, repeated(' ', scan_blanks), LineEnd::no);
    for (const std::string_view name : archive_search_list) {
        const std::string archive_path = std::string(source_drive) + std::string(name);
        if (!services_.file_test(archive_path)) {
            continue;
        }
        console_.set_colours(found_colours.foreground, found_colours.background);
        console_.write_at(found_row, text_column, "Found " + archive_path, LineEnd::no);
        // The first archive present settles the run: both outcomes return from inside the loop, so
        // later names are not tested even when this one is refused. The order of the list is
        // therefore the priority.
        if (installation_.install(archive_path, target_drive) == InstallResult::installed) {
            return ScanResult::installed;
        }
        // A refusal leaves its own message and colours behind; clear them so that the caller's
        // next text starts on an empty screen.
        console_.set_colours(after_scan_colours.foreground, after_scan_colours.background);
        console_.clear();
        return ScanResult::nothing_installed;
    }
    report_no_archive();
    return ScanResult::nothing_installed;
}

void DiskScan::report_no_archive() {
    console_.set_colours(no_files_colours.foreground, no_files_colours.background);
    console_.write_at(no_files_row, text_column, "No WENK Files found on Drive A:!", LineEnd::yes);
    sounds_.rising_run(no_files_run);
    console_.set_colours(continue_colours.foreground, continue_colours.background);
    console_.write_at(continue_row, text_column, "Press any key to continue...", LineEnd::yes);
    console_.set_colours(after_scan_colours.foreground, after_scan_colours.background);
    // This wait is bounded, so the run goes on even if no key comes.
    keyboard_.timed_key_wait();
}

} // namespace setup
