#pragma once
// The installer's report: each module archive it ran, into which folder, and how it ended
// (unpacked, cut short by Ctrl-C, files that could not be written), and why the installer
// ended when DOS ended it (a critical error answered Abort by its failure rule) or turned its
// questions away (a drive that is not there or has no disk, a program it could not run). The folder
// is the one its commands made current (`C:`, `CD\WENKINV`) before the archive ran.
#include "frontend/run_report.hpp"

#include <optional>

namespace frontend {

class InstallReport final : public RunReport {
  public:
    using RunReport::RunReport;

    void program_started(std::string_view dos_path, std::string_view tail) override;
    void program_ending(pc::TerminationType how) override;
    void program_ended(std::uint8_t exit_code) override;
    void drive_refused(char letter, pc::DriveTrouble trouble) override;
    void program_refused(std::string_view dos_path, std::uint16_t error) override;
    std::vector<std::string> lines() const override { return lines_; }

  private:
    struct Running {
        std::string name;
        bool archive = false;
        std::string folder; // where an archive unpacks
    };
    void follow_command(std::string_view tail);
    void archive_ended(const Running& archive, std::uint8_t exit_code);
    void installer_ended();
    bool installer_is_running() const { return running_.size() == installer_depth; }
    // Once for a refusal the installer meets again and again as it asks once more.
    void say(std::string line);

    static constexpr std::size_t installer_depth = 1;

    std::vector<Running> running_;
    std::string drive_;
    std::string directory_ = "\\";
    pc::TerminationType ending_ = pc::TerminationType::normal;
    std::vector<std::string> lines_;
};

} // namespace frontend
