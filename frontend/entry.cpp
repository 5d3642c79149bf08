/*
 * Gives the programs a common main: it parses the options, runs the described program in one of
 * three drivers and turns the result into an exit status. The description supplies the parts that
 * differ, such as extra options, the command tail and the program itself. Options have to be
 * registered before the parse and finished after it, and only then does run choose the driver.
 * Messages written here go to standard error, and the handlers in main map exceptions to exit
 * statuses.
 */
#include "frontend/entry.hpp"

#include "frontend/exit_status.hpp"
#include "frontend/headless_driver.hpp"
#include "frontend/options.hpp"
#include "frontend/terminal_driver.hpp"
#include "frontend/window/window_driver.hpp"
#include "pc/core/control_flow.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

namespace frontend {

namespace {

// The command tail at PSP:80h: a count byte, then the tail and its carriage return in 127 bytes.
constexpr std::size_t longest_command_tail = 126;

constexpr const char* host_key_help =
    "In the terminal (without --headless) and in the window (--window), Ctrl-] opens the host "
    "menu, which the program does not "
    "see: a number or Up, Down and Enter put one of the --disks folders into drive A:, E ejects "
    "the disk, K ends the running DOS program (exit code 1 to its parent), Q quits the run (exit "
    "status 75), Esc or Ctrl-] goes back. The machine stands "
    "still while the menu is open.";
constexpr const char* exit_status_help =
    "Exit status: the DOS program's exit code when it ends; 64 for bad options; 75 when the run "
    "was stopped (key script used up, --max-ticks, quit); 70 for an internal error.";

// The name the program was started by (the package installs setup as wenk-setup), for its
// usage line and messages.
std::string command_name(int argc, char** argv, const std::string& program_name) {
    // The caller may pass no arguments or an empty name; the description's name then stands in.
    // Otherwise the folders are cut off, so "/usr/bin/wenk-setup" gives "wenk-setup".
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0') {
        return program_name;
    }
    return std::filesystem::path(argv[0]).filename().string();
}

RunOutcome run(RunOptions options, const ProgramDescription& program) {
    // Archive names already in the options stay unless the description has its own, whereas
    // named_programs is replaced in any case.
    if (program.module_archive_names) {
        options.machine.module_archive_names = program.module_archive_names;
    }
    options.machine.named_programs = program.named_programs;
    std::vector<ScriptItem> script;
    // Only the headless driver is handed a key script; in the other two modes none is loaded.
    if (options.driver.headless) {
        script = load_key_script(options);
    }
    const std::string tail = program.command_tail ? program.command_tail() : std::string();
    // A 127th character would leave no room for the carriage return. The check comes before
    // make_program, so a tail that is too long creates no program.
    if (tail.size() > longest_command_tail) {
        throw BadOption("the command tail is longer than the 126 characters DOS can pass");
    }
    auto dos_program = program.make_program();
    // Tested first, so headless wins when the window is asked for too.
    if (options.driver.headless) {
        return run_headless(options, std::move(script), std::move(dos_program), program.dos_path,
                            tail);
    }
    if (options.driver.window) {
        return run_in_window(options, program.name, std::move(dos_program), program.dos_path, tail);
    }
    return run_in_terminal(options, program.name, std::move(dos_program), program.dos_path, tail);
}

} // namespace

int main(int argc, char** argv, const ProgramDescription& program) {
    const std::string command = command_name(argc, argv, program.name);
    CLI::App app(program.name + " on an emulated IBM PC/AT", command);
    app.set_version_flag("--version", command + " " WENK_VERSION);
    app.footer(std::string("Host key:\n  ") + host_key_help + "\n\n" + exit_status_help);
    CommonOptions common(app);
    // The program's own options have to be known before the parse, or CLI11 would reject them as
    // unexpected arguments.
    if (program.add_options) {
        program.add_options(app);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as exceptions with exit code 0. app.exit prints their
        // text and returns that 0, so they do not count as bad options.
        if (error.get_exit_code() == 0) {
            return app.exit(error);
        }
        std::cerr << command << ": " << error.what() << "\nRun with --help for the options.\n";
        return exit_status::bad_options;
    }
    try {
        // Stands inside the try block, so a BadOption thrown while the options are completed ends
        // like one thrown by run: a message and the status for bad options.
        RunOptions options = common.finish();
        options.driver.make_report = program.make_report;
        // Told before the run starts, and only if the program wants it told.
        if (options.drive_notice && program.drive_notice == DriveNotice::told) {
            std::cerr << command << ": " << *options.drive_notice << '\n';
        }
        const RunOutcome outcome = run(options, program);
        // The order is fixed: errors, report, notice, and last the closing message if there is
        // one.
        for (const std::string& line : outcome.error_lines) {
            std::cerr << command << ": " << line << '\n';
        }
        for (const std::string& line : outcome.report_lines) {
            std::cerr << command << ": " << line << '\n';
        }
        if (outcome.notice) {
            std::cerr << command << ": " << *outcome.notice << '\n';
        }
        if (!outcome.message.empty()) {
            std::cerr << command << ": " << outcome.message << '\n';
        }
        return outcome.exit_status;
    } catch (const BadOption& error) {
        std::cerr << command << ": " << error.what() << '\n';
        return exit_status::bad_options;
    } catch (const pc::MachineRefused& refusal) {
        // A machine that refuses its setup counts as bad options, not as an internal error.
        // Handlers are tried in order, so the general one has to stay last.
        std::cerr << command << ": " << refusal.reason << '\n';
        return exit_status::bad_options;
    } catch (const std::exception& error) {
        std::cerr << program.name << ": internal error: " << error.what() << '\n';
        return exit_status::internal_error;
    }
}

} // namespace frontend
