#pragma once
// The installer's report: each module archive it ran, into which folder, and how it ended
// (unpacked, cut short by Ctrl-C, files that could not be written), and why the installer
// ended when DOS ended it (a critical error answered Abort by its failure rule). The folder is
// the one its commands made current (`C:`, `CD\WENKINV`) before the archive ran.
#include "frontend/run_report.hpp"

#include <optional>

namespace frontend {

class InstallReport final : public RunReport {
  public:
    using RunReport::RunReport;

    void program_started(std::string_view dos_path, std::string_view tail) override;
    void program_ending(pc::TerminationType how) override;
    void program_ended(std::uint8_t exit_code) override;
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

    std::vector<Running> running_;
    std::string drive_;
    std::string directory_ = "\\";
    pc::TerminationType ending_ = pc::TerminationType::normal;
    std::vector<std::string> lines_;
};

} // namespace frontend
