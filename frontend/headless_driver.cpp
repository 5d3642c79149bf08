#include "frontend/headless_driver.hpp"

#include "frontend/script_player.hpp"
#include "frontend/signal_watch.hpp"

#include <algorithm>
#include <chrono>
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

// The signals that end a run, taken headless as the terminal takes them: held back, and looked
// for at a steady pace of the machine's time, so that the run halts with the reason "signal"
// and its outputs complete. A headless run goes far faster than real time, so a pace is looked
// at only when some host time has passed: the look is a system call, the host clock is not.
class SignalPolling {
  public:
    explicit SignalPolling(pc::Machine& machine) : machine_(machine) { schedule_next(); }
    ~SignalPolling() { machine_.scheduler().cancel(event_); }
    SignalPolling(const SignalPolling&) = delete;
    SignalPolling& operator=(const SignalPolling&) = delete;

  private:
    using HostClock = std::chrono::steady_clock;
    static constexpr double period_seconds = 0.05;
    static constexpr std::chrono::milliseconds host_period{10};

    void schedule_next() {
        pc::Clock& clock = machine_.clock();
        event_ = machine_.scheduler().schedule(
            clock.now() + clock.cycles_for_seconds(period_seconds), [this] {
                look();
                schedule_next();
            });
    }
    void look() {
        const HostClock::time_point now = HostClock::now();
        if (now >= next_look_) {
            next_look_ = now + host_period;
            signals_.check(machine_.dos());
        }
    }

    pc::Machine& machine_;
    SignalWatch signals_;
    pc::Scheduler::EventId event_ = 0;
    HostClock::time_point next_look_{};
};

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
    ScriptPlayer player(session.machine(), std::move(script), session.key_labels());
    const SignalPolling signals(session.machine());
    return session.run(std::move(program), dos_path, command_tail);
}

} // namespace frontend
