#pragma once
// The entry both programs' main() use: the shared command line, the program's own options, and
// the run, headless or in the terminal.
#include "guest/program.hpp"
#include "pc/board/machine_config.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace pc {
class Machine;
}

namespace frontend {

class RunReport;

// Whether a run without any --drive says on stderr which drives the machine has.
enum class DriveNotice { silent, told };

struct ProgramDescription {
    std::string name;                           // "setup" / "WENKMENU" (for --help)
    std::string dos_path;                       // e.g. "A:\\SETUP.EXE"
    std::function<void(CLI::App&)> add_options; // the program's own options and positionals
    // After parsing: the DOS command tail, with its leading blank as DOS gives it, no CR.
    std::function<std::string()> command_tail;
    std::function<std::unique_ptr<guest::Program>()> make_program; // after parsing
    DriveNotice drive_notice = DriveNotice::silent;
    // What the program's run says on stderr after it ends (frontend/run_report.hpp), if anything.
    std::function<std::unique_ptr<RunReport>(pc::Machine&)> make_report = {};
    // The names under which module archives run as ours (pc::MachineConfig); none: any.
    std::optional<std::vector<std::string>> module_archive_names = std::nullopt;
    // Programs of ours that DOS runs by file name (pc::MachineConfig::named_programs), such as
    // the program itself under its DOS name.
    std::vector<pc::NamedProgram> named_programs = {};
};

// The process exit status: the DOS program's exit code, or one of frontend/exit_status.hpp.
int main(int argc, char** argv, const ProgramDescription& program);

} // namespace frontend
