// setup [OPTIONS] [TAIL...]: the installer on an emulated PC. The words of TAIL reach the
// installer as DOS would pass them; --tail gives the exact command tail instead.
#include "frontend/entry.hpp"
#include "frontend/install_report.hpp"
#include "setup/catalogue.hpp"
#include "setup/installer.hpp"
#include "setup/target_drive.hpp"

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> words;
    std::optional<std::string> exact_tail;
    const frontend::ProgramDescription description{
        .name = "setup",
        .dos_path = setup::installer_dos_path,
        .add_options =
            [&](CLI::App& app) {
                CLI::Option* tail_option =
                    app.add_option("--tail", exact_tail,
                                   "The exact DOS command tail, blanks included (e.g. \" C: \")");
                app.add_option("tail", words, "Words after the program name (e.g. D:)")
                    ->excludes(tail_option);
            },
        .command_tail = [&] { return exact_tail.value_or(setup::dos_command_tail(words)); },
        .make_program = [] { return setup::make_installer(); },
        // An installer needs a drive to install onto.
        .drive_notice = frontend::DriveNotice::told,
        .make_report = [](pc::Machine& machine) -> std::unique_ptr<frontend::RunReport> {
            return std::make_unique<frontend::InstallReport>(machine);
        },
        .module_archive_names = setup::module_archive_names(),
    };
    return frontend::main(argc, argv, description);
}
