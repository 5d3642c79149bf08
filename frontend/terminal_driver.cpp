#include "frontend/terminal_driver.hpp"

#include "frontend/disk_menu.hpp"
#include "frontend/real_time.hpp"
#include "frontend/signal_watch.hpp"
#include "frontend/sound/terminal_sound.hpp"
#include "frontend/stop_reasons.hpp"
#include "frontend/terminal_display.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "pc/input/mouse_driver.hpp"
#include "pc/video/video_adapter.hpp"

namespace frontend {

namespace {

// Redraws at most 50 times a second.
constexpr double shortest_redraw_seconds = 0.020;
// How long a terminal too small for the screen says so, at the start.
constexpr double size_notice_seconds = 4.0;
constexpr int most_inputs_per_step = 64;

class Pacer {
  public:
    Pacer(pc::Machine& machine, TerminalDisplay& display, KeyLabels& labels, DiskMenu& menu,
          const SignalWatch& signals, TerminalSound& sound)
        : machine_(machine), display_(display), labels_(labels), menu_(menu), signals_(signals),
          sound_(sound) {}
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

  private:
    // True when something happened or sounds.
    bool step() {
        bool active = keep_time();
        sound_.keep_up();
        signals_.check(machine_.dos());
        follow_mouse_use();
        // A terminal that floods input must not keep the machine from running.
        for (int count = 0; count < most_inputs_per_step; ++count) {
            const auto input = display_.poll();
            if (!input) {
                break;
            }
            take(*input);
            active = true;
        }
        active = show_screen() || active;
        return active || sound_.sounding();
    }

    void take(const TerminalInput& input) {
        std::visit([this](const auto& report) { handle(report); }, input);
    }

    // Ahead of real time, waits for it or for the terminal, whichever comes first; true when the
    // terminal reported something meanwhile.
    bool keep_time() {
        const auto lead = real_time_.lead();
        if (lead.count() == 0) {
            return false;
        }
        if (const auto input = display_.wait_for(int(lead.count()))) {
            take(*input);
            return true;
        }
        return false;
    }

    // Emulated time runs with real time here, so it paces the redraws too. True when the
    // screen changed, or may have since the last look.
    bool show_screen() {
        const pc::Clock& clock = machine_.clock();
        if (last_draw_cycle_ && clock.now() - *last_draw_cycle_ < redraw_interval_cycles_) {
            return true;
        }
        machine_.video().snapshot(screen_);
        const SizeNotice notice =
            clock.now() < size_notice_end_ ? SizeNotice::shown : SizeNotice::hidden;
        if (shown_ && *shown_ == screen_ && notice == shown_notice_) {
            return false;
        }
        display_.draw(screen_, notice);
        shown_ = screen_;
        shown_notice_ = notice;
        last_draw_cycle_ = clock.now();
        return true;
    }

    void handle(const TerminalKey& key) {
        machine_.keyboard().press(key.stroke);
        labels_.entered(key.stroke.word(), key.label);
    }

    // The terminal reports the mouse only once a program has reset the driver, so that one that
    // never uses the mouse (the installer) leaves the terminal's own text selection alone.
    void follow_mouse_use() {
        const pc::MouseDriver* mouse = machine_.mouse();
        if (!reporting_mouse_ && mouse != nullptr && mouse->has_been_reset()) {
            display_.report_mouse();
            reporting_mouse_ = true;
        }
    }

    void handle(const MouseReport& report) {
        pc::MouseDriver* mouse = machine_.mouse();
        if (mouse == nullptr) {
            return;
        }
        mouse->move_to_cell(report.column, report.row);
        if (report.button) {
            mouse->set_button(*report.button, report.pressed);
        }
    }

    void handle(const HostMenuRequest&) {
        menu_.run(display_, machine_.dos(), signals_);
        repaint();
        real_time_.rebase();
    }

    void handle(const TerminalResized&) { repaint(); }

    void repaint() {
        display_.repaint_all();
        shown_.reset();
        last_draw_cycle_.reset();
    }

    pc::Machine& machine_;
    TerminalDisplay& display_;
    KeyLabels& labels_;
    DiskMenu& menu_;
    const SignalWatch& signals_;
    TerminalSound& sound_;
    RealTime real_time_{machine_.clock()};
    const std::uint64_t redraw_interval_cycles_ =
        machine_.clock().cycles_for_seconds(shortest_redraw_seconds);
    std::optional<std::uint64_t> last_draw_cycle_;
    pc::TextScreen screen_; // storage reused at every step
    std::optional<pc::TextScreen> shown_;
    SizeNotice shown_notice_ = SizeNotice::hidden;
    const std::uint64_t size_notice_end_ =
        machine_.clock().now() + machine_.clock().cycles_for_seconds(size_notice_seconds);
    bool reporting_mouse_ = false;
    // Last: its steps use everything above.
    PacingSteps steps_{machine_, [this] { return step(); }};
};

} // namespace

RunOutcome run_in_terminal(const RunOptions& options, std::string_view program_name,
                           std::unique_ptr<guest::Program> program, std::string_view dos_path,
                           std::string_view command_tail) {
    const pc::MachineConfig machine = with_host_clock(options);
    const SignalWatch signals;
    TerminalDisplay display(std::string(program_name) + " - Ctrl-] for the menu");
    RunSession session(machine, options.driver);
    DiskMenu menu(machine.floppy_drives > 0, options.driver.disk_folders, disk_in_drive(machine));
    RunOutcome outcome;
    {
        TerminalSound sound(session.machine(),
                            options.driver.no_sound ? TerminalSound::Wanted::no
                                                    : TerminalSound::Wanted::yes,
                            [&display] { display.show_bell(); });
        Pacer pacer(session.machine(), display, session.key_labels(), menu, signals, sound);
        outcome = session.run(std::move(program), dos_path, command_tail);
    }
    display.finish(session.machine().video().snapshot());
    if (!outcome.notice) {
        outcome.notice = display.colour_notice();
    }
    return outcome;
}

} // namespace frontend
