/*
 * Carries one program run from construction to a RunOutcome: the constructor wires the observers
 * to the machine, and run() starts the program, turns the way it ended into an exit status and
 * message, then finishes the outputs. Output files stay unopened until the machine announces the
 * first program, when open_outputs() opens them; if that never happens, they are not touched. The
 * watchdog stops a run by throwing through the machine's run to the handlers here. Failures found
 * while finishing the outputs are added to the outcome's message and replace its exit status.
 */
#include "frontend/run_session.hpp"

#include "frontend/exit_status.hpp"
#include "frontend/screen_json.hpp"
#include "frontend/stop_reasons.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/video/video_adapter.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace frontend {

namespace {

std::string cannot_write(std::string_view option, const std::filesystem::path& path) {
    return std::string(option) + " " + path.string() + ": cannot write this file";
}

void open_for_writing(std::ofstream& file, const std::filesystem::path& path,
                      std::string_view option) {
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw BadOption(cannot_write(option, path));
    }
}

void make_folder(const std::filesystem::path& path, std::string_view option) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw BadOption(std::string(option) + " " + path.string() +
                        ": cannot make this folder: " + error.message());
    }
}

// An output file that could not be written fails the run as a bad option does, whatever else
// the run did.
void fail_output(RunOutcome& outcome, const std::string& error) {
    outcome.message = outcome.message.empty() ? error : outcome.message + "; " + error;
    outcome.exit_status = exit_status::bad_options;
}

// A file that took the output but could not keep it (a full disk) fails the run as a file that
// cannot be written does.
void check_written(std::ofstream& file, const std::optional<std::filesystem::path>& path,
                   std::string_view option, RunOutcome& outcome) {
    if (!path) {
        return;
    }
    // Closing flushes what is still buffered, and a failed flush sets the stream's fail state.
    // Errors from earlier writes are still set there too, so the one test below covers both.
    file.close();
    if (file) {
        return;
    }
    const std::string error = cannot_write(option, *path);
    outcome.message = outcome.message.empty() ? error : outcome.message + "\n" + error;
    outcome.exit_status = exit_status::bad_options;
}

// The printer file is appended to, never emptied; it is opened here only to refuse at once one
// that cannot be written.
void check_printer_file(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return;
    }
    const int descriptor = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw BadOption(cannot_write("--printer", *path));
    }
    ::close(descriptor);
}

} // namespace

// Opens the run's output files as the first program is about to start, so that a run the
// machine refuses (a description it cannot meet, a program it cannot start) leaves them as they
// were. It listens before the trace does, which writes from that moment on.
class RunSession::OutputOpening final : public pc::MachineObserver {
  public:
    explicit OutputOpening(RunSession& session) : session_(session) {
        session_.machine_->events().subscribe(*this);
    }
    // The machine must still exist here, which the session's member order ensures: output_opening_
    // is declared after machine_ and so is destroyed before it.
    ~OutputOpening() override { session_.machine_->events().unsubscribe(*this); }
    OutputOpening(const OutputOpening&) = delete;
    OutputOpening& operator=(const OutputOpening&) = delete;

    void program_started(std::string_view, std::string_view) override {
        // Later program starts arrive here too; the flag keeps them from opening, and so
        // truncating, the files a second time.
        if (!session_.outputs_open_) {
            session_.open_outputs();
        }
    }
    bool wants_every_key_look() const override { return false; }

  private:
    RunSession& session_;
};

RunSession::RunSession(const pc::MachineConfig& machine, const DriverOptions& options)
    : options_(options) {
    machine_ = std::make_unique<pc::Machine>(machine);
    output_opening_ = std::make_unique<OutputOpening>(*this);
    error_output_ = std::make_unique<ErrorOutput>(*machine_);
    if (options_.make_report) {
        report_ = options_.make_report(*machine_);
    }
    if (options_.trace_file || options_.png_folder) {
        std::ostream& out =
            options_.trace_file ? static_cast<std::ostream&>(trace_file_) : no_trace_;
        trace_ = std::make_unique<TraceWriter>(out, *machine_, key_labels_,
                                               options_.trace_dos_calls ? TraceDosCalls::yes
                                                                        : TraceDosCalls::no);
    }
    if (options_.png_folder) {
        // pictures_ is still null at this point. The callback reads it only when a screen is
        // traced, which must come after open_outputs() has set it. trace_ is not null, as a
        // picture folder alone is enough to create it above.
        trace_->on_screen([this] { pictures_->write_next(); });
    }
    if (options_.wav_file) {
        wav_ = std::make_unique<WavFile>(*options_.wav_file, *machine_);
    }
    arm_watchdog();
}

void RunSession::open_outputs() {
    // Set before anything below can throw. A BadOption from here is rethrown by run(), so the
    // finishing steps are not reached with only some of the files open.
    outputs_open_ = true;
    check_printer_file(machine_->config().printer_file);
    if (options_.trace_file) {
        open_for_writing(trace_file_, *options_.trace_file, "--trace");
    }
    if (options_.screen_file) {
        open_for_writing(screen_file_, *options_.screen_file, "--screen");
    }
    // The folder must exist before ScreenPictures is built, as that constructor opens it and
    // throws when it cannot.
    if (options_.png_folder) {
        make_folder(*options_.png_folder, "--png-each");
    }
    if (options_.png_file || options_.png_folder) {
        pictures_ = std::make_unique<ScreenPictures>(machine_->video(), options_.png_file,
                                                     options_.png_folder);
    }
    if (wav_) {
        wav_->open();
    }
}

void RunSession::finish_pictures_and_sound(RunOutcome& outcome) {
    if (wav_ && !wav_->finish()) {
        fail_output(outcome,
                    "--wav " + wav_->path().string() + ": the sound could not all be written");
    }
    if (!pictures_) {
        return;
    }
    // The last picture must be written before failure() is read, so that its own failure is seen
    // as well as those of the numbered pictures.
    pictures_->write_last();
    if (pictures_->failure()) {
        fail_output(outcome, *pictures_->failure());
    }
}

// Defaulted here, where OutputOpening is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
RunSession::~RunSession() = default;

void RunSession::arm_watchdog() {
    const auto& max_ticks = machine_->config().max_ticks;
    if (!max_ticks) {
        return;
    }
    const pc::Clock& clock = machine_->clock();
    // The limit is an absolute point on the machine's timer clock, not a delay counted from this
    // call. The exception leaves the scheduler's event and is caught in run().
    machine_->scheduler().schedule(
        clock.cycle_of_timer_clock(*max_ticks * pc::timer_clocks_per_tick),
        [] { throw pc::RunStopped{std::string(stop_reason::max_ticks)}; });
}

RunOutcome RunSession::run(std::unique_ptr<guest::Program> program, std::string_view dos_path,
                           std::string_view command_tail) {
    RunOutcome outcome;
    try {
        outcome.exit_code = machine_->run(std::move(program), dos_path, command_tail);
        outcome.exit_status = *outcome.exit_code;
    } catch (const pc::RunStopped& stop) {
        outcome =
            stopped(stop.reason, stop_reason::explanation(stop.reason), exit_status::run_stopped);
    } catch (const pc::MachineReset& reset) {
        const auto reason = reset.cold ? stop_reason::cold_reset : stop_reason::warm_reset;
        outcome = stopped(reason, stop_reason::explanation(reason), exit_status::machine_reset);
    } catch (const pc::ProgramTerminated& end) {
        outcome.exit_code = end.exit_code;
        outcome.exit_status = end.exit_code;
    } catch (const pc::MachineRefused&) {
        // Rethrown ahead of the std::exception handler, which could otherwise report a refused
        // machine or a bad option as an internal error.
        throw; // a fault of the options, not of the run
    } catch (const BadOption&) {
        throw; // an output that cannot be written
    } catch (const std::exception& error) {
        outcome =
            stopped(stop_reason::internal_error, std::string("internal error: ") + error.what(),
                    exit_status::internal_error);
    }
    // Read here for the early return below; the later read replaces it once the trace and the last
    // screen are done.
    outcome.error_lines = error_output_->lines();
    if (!outputs_open_) {
        return outcome;
    }
    if (trace_) {
        trace_->finish();
    }
    // Must come before check_written(), which closes the screen file: a line written after that
    // would be lost.
    write_last_screen();
    outcome.error_lines = error_output_->lines();
    if (report_) {
        outcome.report_lines = report_->lines();
    }
    check_written(trace_file_, options_.trace_file, "--trace", outcome);
    check_written(screen_file_, options_.screen_file, "--screen", outcome);
    finish_pictures_and_sound(outcome);
    return outcome;
}

RunOutcome RunSession::stopped(std::string_view reason, std::string message, int status) {
    // The trace gets the reason here, from inside run()'s handlers, and so before run() calls
    // finish() on it.
    if (trace_) {
        trace_->halt(reason);
    }
    RunOutcome outcome;
    outcome.stop_reason = reason;
    outcome.message = std::move(message);
    outcome.exit_status = status;
    return outcome;
}

void RunSession::write_last_screen() {
    if (!options_.screen_file) {
        return;
    }
    nlohmann::ordered_json line;
    line["t"] = trace_time(machine_->clock().ticks());
    line["type"] = "screen";
    add_screen_fields(line, machine_->video().snapshot());
    screen_file_ << json_line(line) << '\n';
    screen_file_.flush();
}

} // namespace frontend
