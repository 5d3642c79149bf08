#pragma once
// The source-disk scan: the first archive of the search list present in the current directory
// of drive A: goes to the module installation; a disk without any is reported.
#include "setup/console.hpp"
#include "setup/keyboard.hpp"
#include "setup/module_installation.hpp"
#include "setup/services.hpp"
#include "setup/sounds.hpp"

#include <string_view>

namespace setup {

enum class ScanResult { installed, nothing_installed };

class DiskScan {
  public:
    DiskScan(Console& console, Services& services, Sounds& sounds, Keyboard& keyboard,
             ModuleInstallation& installation);

    ScanResult run(std::string_view target_drive);

  private:
    void report_no_archive();

    Console& console_;
    Services& services_;
    Sounds& sounds_;
    Keyboard& keyboard_;
    ModuleInstallation& installation_;
};

} // namespace setup
