#pragma once
// The command line both programs share: the machine description, DOS's drives and environment,
// and how the run is driven (headless with a key script, or in the terminal).
#include "pc/board/machine_config.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace pc {
class Machine;
}

namespace frontend {

class RunReport;

// An option whose value makes no sense; the process ends with a message and status 64.
class BadOption : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DriverOptions {
    bool headless = false;
    std::string keys;
    std::optional<std::filesystem::path> keys_file;
    std::optional<std::filesystem::path> trace_file;
    bool trace_dos_calls = false;
    std::optional<std::filesystem::path> screen_file;
    std::optional<std::filesystem::path> png_file;   // the last screen as a picture
    std::optional<std::filesystem::path> png_folder; // a picture at each trace screen
    std::optional<std::filesystem::path> wav_file;   // the speaker's sound
    bool no_sound = false;                           // the terminal stays silent
    bool window = false;                             // the machine in a window, not the terminal
    int window_scale = 2;                            // host pixels a dot of the adapter
    std::vector<std::filesystem::path> disk_folders; // for the terminal's disk overlay
    // The program's report on stderr after the run, if it has one.
    std::function<std::unique_ptr<RunReport>(pc::Machine&)> make_report;
};

struct RunOptions {
    pc::MachineConfig machine;
    // Unset: the headless driver keeps the machine's fixed start, the terminal takes the host's.
    std::optional<pc::CalendarDate> date;
    std::optional<pc::TimeOfDay> time;
    DriverOptions driver;
    // For stderr before the run: what the machine has when no --drive names a drive.
    std::optional<std::string> drive_notice;
};

// `X=PATH[,free=BYTES][,label=NAME][,ro][,unformatted][,cwd=DOSPATH]`; `A=` is a floppy drive
// with no disk in it.
pc::DriveSpec parse_drive_option(std::string_view text);
// `X.YY`, major and minor version.
std::pair<std::uint8_t, std::uint8_t> parse_dos_version(std::string_view text);
pc::CalendarDate parse_date(std::string_view text); // YYYY-MM-DD
pc::TimeOfDay parse_time(std::string_view text);    // HH:MM:SS

// Adds the shared options to `app`; after app.parse(), finish() gives what they describe.
class CommonOptions {
  public:
    explicit CommonOptions(CLI::App& app);
    // Throws BadOption.
    RunOptions finish() const;

  private:
    void add_machine_options(CLI::App& app);
    void add_dos_options(CLI::App& app);
    void add_driver_options(CLI::App& app);
    static void refuse_empty_values(CLI::App& app);
    void apply_machine_texts(RunOptions& options) const;
    void apply_dos_texts(RunOptions& options) const;

    RunOptions parsed_;
    std::string adapter_;
    std::string processor_;
    std::string dos_version_;
    std::string model_byte_;
    std::string date_;
    std::string time_;
    std::vector<std::string> drives_;
    std::string current_drive_;
    std::vector<std::string> environment_;
    std::vector<std::string> unset_;
    std::vector<std::string> disk_lists_;
    bool no_enhanced_keyboard_ = false;
    bool no_mouse_ = false;
};

} // namespace frontend
