/*
 * Prepares and starts a run that takes its input from a key script. load_key_script gets the text,
 * parses it and checks it against the machine's options, so an impossible script is refused before
 * a machine exists; run_headless then joins the machine, the script and the program in one
 * session.
 */
#include "frontend/headless_driver.hpp"

#include "frontend/script_player.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace frontend {

namespace {

std::string script_text(const DriverOptions& options) {
    // A script file takes precedence over keys given directly.
    if (!options.keys_file) {
        return options.keys;
    }
    std::ifstream file(*options.keys_file, std::ios::binary);
    if (!file) {
        throw BadOption("--keys-file " + options.keys_file->string() + ": cannot read this file");
    }
    std::ostringstream text;
    // An empty file inserts nothing, and the result is an empty script rather than an error.
    text << file.rdbuf();
    return text.str();
}

bool uses_the_mouse(const ScriptItem& item) {
    return std::holds_alternative<MouseToPixel>(item) ||
           std::holds_alternative<MouseMotion>(item) ||
           std::holds_alternative<MouseButtonChange>(item);
}

bool changes_the_disk(const ScriptItem& item) {
    return std::holds_alternative<InsertDisk>(item) || std::holds_alternative<EjectDisk>(item);
}

} // namespace

std::vector<ScriptItem> load_key_script(const RunOptions& options) {
    std::vector<ScriptItem> script;
    try {
        script = parse_key_script(script_text(options.driver));
    } catch (const KeyScriptError& error) {
        // The message already holds the line and column, so only the type changes, to one that
        // main() answers with the status for bad options.
        throw BadOption(error.what());
    }
    if (!options.machine.mouse && std::any_of(script.begin(), script.end(), uses_the_mouse)) {
        throw BadOption("the key script uses the mouse, but the machine has none (--no-mouse)");
    }
    if (options.machine.floppy_drives == 0 &&
        std::any_of(script.begin(), script.end(), changes_the_disk)) {
        throw BadOption("the key script changes the disk in drive A:, but the machine has no "
                        "floppy drive (--floppies 0)");
    }
    return script;
}

RunOutcome run_headless(const RunOptions& options, std::vector<ScriptItem> script,
                        std::unique_ptr<guest::Program> program, std::string_view dos_path,
                        std::string_view command_tail) {
    RunSession session(options.machine, options.driver);
    // The player is given the session's machine and key labels, so it is declared after the
    // session and destroyed before it.
    ScriptPlayer player(session.machine(), std::move(script), session.key_labels());
    return session.run(std::move(program), dos_path, command_tail);
}

} // namespace frontend
