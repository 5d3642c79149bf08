#pragma once
// Installs the archive the scan found: the module directory in the root of the target drive, a
// warning when the check file is there already, and the entry's commands run one after another
// on a screen cleared in the entry's colours. An archive without an entry shows "Error ****".
#include "setup/command_runner.hpp"
#include "setup/console.hpp"
#include "setup/services.hpp"
#include "setup/sounds.hpp"

#include <string_view>

namespace setup {

enum class InstallResult { installed, no_entry };

class ModuleInstallation {
  public:
    ModuleInstallation(Console& console, Services& services, Sounds& sounds,
                       CommandRunner& commands);

    InstallResult install(std::string_view archive_path, std::string_view target_drive);

  private:
    void warn_of_existing_installation();
    void report_missing_entry();

    Console& console_;
    Services& services_;
    Sounds& sounds_;
    CommandRunner& commands_;
};

} // namespace setup
