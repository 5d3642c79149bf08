#pragma once
// The installer from start to exit: version check, configuration step, information panels,
// target drive, processor speed, then the disk prompt with the scan and installation of each
// disk until Esc.
#include "setup/command_runner.hpp"
#include "setup/configuration_file.hpp"
#include "setup/console.hpp"
#include "setup/data_area.hpp"
#include "setup/disk_prompt.hpp"
#include "setup/disk_scan.hpp"
#include "setup/dos_files.hpp"
#include "setup/failure_rule.hpp"
#include "setup/keyboard.hpp"
#include "setup/module_installation.hpp"
#include "setup/panels.hpp"
#include "setup/random.hpp"
#include "setup/services.hpp"
#include "setup/sounds.hpp"
#include "setup/tone_player.hpp"

#include <string>

namespace setup {

inline constexpr std::int32_t fewest_free_bytes = 1'000'000;
inline constexpr std::int16_t oldest_dos_version = 330; // major x 100 + minor
inline constexpr std::uint16_t slowest_speed_factor = 4;
inline constexpr std::uint16_t assumed_speed_factor = 11; // for a failed or too slow measurement

class MainFlow {
  public:
    explicit MainFlow(guest::ProgramContext& context);
    void run();

  private:
    enum class Choice { next_disk, exit };

    void start_up();
    bool dos_version_is_too_old();
    void information_panels();
    void choose_target_drive();
    bool target_drive_accepted();
    std::string ask_for_target_drive();
    void measure_processor_speed();
    Choice disk_prompt();
    void show_disk_facts();
    bool animate_until_key();
    Choice post_scan_prompt();
    void exit_step();

    guest::ProgramContext& context_;
    guest::Processor& cpu_;
    DataArea data_;
    FailureRule failure_;
    Console console_;
    Keyboard keyboard_;
    Services services_;
    Random random_;
    TonePlayer tone_player_;
    Sounds sounds_;
    Panels panels_;
    DiskPrompt disk_prompt_;
    DosFiles files_;
    ConfigurationStep configuration_;
    CommandRunner commands_;
    ModuleInstallation installation_;
    DiskScan scan_;

    std::string command_tail_;
    bool command_tail_refused_ = false;
    DosVersion version_;
    std::string target_drive_;
    std::int32_t free_bytes_ = 0;
    int processor_class_ = 0;
    std::uint16_t speed_factor_ = 0;
    std::string last_key_;
};

} // namespace setup
