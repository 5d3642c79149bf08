/*
 * Installs an archive by running the commands its catalogue entry lists. Without an entry it
 * reports an error before anything on the target drive is touched. The order matters: the target
 * drive and its root are made current before the module directory is created, and that directory
 * is entered before the entry's own commands run.
 */
#include "setup/module_installation.hpp"

#include "setup/catalogue.hpp"

#include <string>

namespace setup {

namespace {
constexpr std::string_view root_directory_command = "CD\\";
constexpr std::size_t found_line_blanks = 244; // rows 19 to 21 and the start of row 22
constexpr int message_row = 20;
constexpr int message_column = 5;
constexpr int blanking_row = 18;
constexpr Colours warning_colours{14, 0};
constexpr Colours error_colours{15, 0};
} // namespace

ModuleInstallation::ModuleInstallation(Console& console, Services& services, Sounds& sounds,
                                       CommandRunner& commands)
    : console_(console), services_(services), sounds_(sounds), commands_(commands) {}

InstallResult ModuleInstallation::install(std::string_view archive_path,
                                          std::string_view target_drive) {
    const ModuleEntry* entry = find_module_entry(archive_path);
    if (entry == nullptr) {
        report_missing_entry();
        return InstallResult::no_entry;
    }
    commands_.run(target_drive);
    commands_.run(root_directory_command);
    services_.make_directory(entry->directory); // one that exists already is fine
    // Tested before the entry's commands run, since they may write this very file. A hit warns and
    // does not stop the installation.
    if (services_.file_test(std::string(target_drive) + std::string(entry->check_file))) {
        warn_of_existing_installation();
    }
    console_.set_colours(entry->colours.foreground, entry->colours.background);
    console_.clear();
    // The root directory was current until here; the entry's commands need the module directory
    // instead.
    commands_.run(target_drive);
    commands_.run(entry->directory_command);
    for (const std::string_view command : entry->commands) {
        commands_.run(command);
    }
    // This says that the commands were run; no result of theirs is examined here.
    return InstallResult::installed;
}

void ModuleInstallation::warn_of_existing_installation() {
    console_.set_colours(warning_colours.foreground, warning_colours.background);
    console_.write_at(message_row, message_column, "REPLACING EXISTING FILE!", LineEnd::yes);
    sounds_.alert();
}

void ModuleInstallation::report_missing_entry() {
    console_.set_colours(error_colours.foreground, error_colours.background);
    // Removes the scan's found line from row 20, which the shorter error text would leave partly
    // visible.
    console_.write_at(blanking_row, message_column, repeated(' ', found_line_blanks), LineEnd::no);
    console_.write_at(message_row, message_column, "Error ****", LineEnd::yes);
    sounds_.alert();
    sounds_.alert();
}

} // namespace setup
