#pragma once
// What both drivers do around one run: the machine, the watchdog of --max-ticks, the trace and
// the last screen, and how the run ended.
#include "frontend/error_output.hpp"
#include "frontend/key_labels.hpp"
#include "frontend/options.hpp"
#include "frontend/picture/screen_pictures.hpp"
#include "frontend/run_report.hpp"
#include "frontend/sound/wav_file.hpp"
#include "frontend/trace_writer.hpp"
#include "pc/machine/machine.hpp"

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace frontend {

struct RunOutcome {
    std::optional<std::uint8_t> exit_code; // when the program ended
    std::string stop_reason;               // otherwise: why the run stopped
    std::string message;                   // for stderr, when the run stopped
    std::optional<std::string> notice;     // for stderr: what the terminal could not show
    std::vector<std::string> error_lines;  // for stderr: what the programs wrote to theirs
    std::vector<std::string> report_lines; // for stderr: the program's report of its run
    int exit_status = 0;
};

class RunSession {
  public:
    // Builds the machine; the output files are opened as its first program starts (BadOption,
    // out of run, when one cannot be written).
    RunSession(const pc::MachineConfig& machine, const DriverOptions& options);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    pc::Machine& machine() { return *machine_; }
    KeyLabels& key_labels() { return key_labels_; }

    // Runs the program until it ends or the run is stopped.
    RunOutcome run(std::unique_ptr<guest::Program> program, std::string_view dos_path,
                   std::string_view command_tail);

  private:
    RunOutcome stopped(std::string_view reason, std::string message, int status);
    void write_last_screen();
    void arm_watchdog();
    class OutputOpening;
    void open_outputs();
    void finish_pictures_and_sound(RunOutcome& outcome);

    DriverOptions options_;
    std::ofstream trace_file_;
    std::ofstream screen_file_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<OutputOpening> output_opening_;
    bool outputs_open_ = false;
    KeyLabels key_labels_;
    // Without --trace, the trace's screens still pace --png-each; its lines go nowhere.
    std::ostream no_trace_{nullptr};
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<ScreenPictures> pictures_;
    std::unique_ptr<WavFile> wav_;
    std::unique_ptr<ErrorOutput> error_output_;
    std::unique_ptr<RunReport> report_;
};

} // namespace frontend
