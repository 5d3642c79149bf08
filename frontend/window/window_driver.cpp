#include "frontend/window/window_driver.hpp"

#include "frontend/disk_menu.hpp"
#include "frontend/real_time.hpp"
#include "frontend/signal_watch.hpp"
#include "frontend/sound/terminal_sound.hpp"
#include "frontend/stop_reasons.hpp"
#include "frontend/window/machine_window.hpp"
#include "frontend/window/window_keys.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "pc/input/mouse_driver.hpp"
#include "pc/video/video_adapter.hpp"

#include <algorithm>

namespace frontend {

namespace {

// A new picture at most 50 times a second: the cursor blinks every 16 frames of the adapter's
// 60 or 70, so none of its phases is missed.
constexpr double shortest_redraw_seconds = 0.020;
constexpr int most_inputs_per_step = 64;

class WindowPacer {
  public:
    WindowPacer(pc::Machine& machine, MachineWindow& window, DiskMenu& menu,
                const SignalWatch& signals, TerminalSound& sound)
        : machine_(machine), window_(window), menu_(menu), signals_(signals), sound_(sound) {}
    WindowPacer(const WindowPacer&) = delete;
    WindowPacer& operator=(const WindowPacer&) = delete;

  private:
    // True when something happened or sounds.
    bool step() {
        bool active = keep_time();
        sound_.keep_up();
        signals_.check(machine_.dos());
        follow_mouse_use();
        for (int count = 0; count < most_inputs_per_step; ++count) {
            const auto input = window_.poll();
            if (!input) {
                break;
            }
            take(*input);
            active = true;
        }
        active = show_picture() || active;
        return active || sound_.sounding();
    }

    // Ahead of real time, waits for it or for the window, whichever comes first (a key or a move
    // of the mouse ends the wait at once); true when something happened in the window meanwhile.
    bool keep_time() {
        const auto lead = real_time_.lead();
        if (lead.count() == 0) {
            return false;
        }
        if (const auto input = window_.wait(int(lead.count()))) {
            take(*input);
            return true;
        }
        return false;
    }

    // True when the picture changed, or may have since the last look.
    bool show_picture() {
        const pc::Clock& clock = machine_.clock();
        if (last_draw_cycle_ && clock.now() - *last_draw_cycle_ < redraw_interval_cycles_) {
            return true;
        }
        last_draw_cycle_ = clock.now();
        painter_.paint(machine_.video(), picture_);
        if (shown_ && picture_.width == shown_->width && picture_.height == shown_->height &&
            picture_.pixels == shown_->pixels) {
            return false;
        }
        window_.show(picture_);
        shown_ = picture_;
        return true;
    }

    void take(const WindowInput& input) {
        std::visit([this](const auto& report) { handle(report); }, input);
    }

    void handle(const WindowKey& key) {
        for (const std::uint8_t code : pc_key_codes(key.key, key.released)) {
            machine_.keyboard().send_scan_code(code);
        }
    }

    // The pointer is the program's once it has reset the mouse driver, until the host key takes
    // it back; a click in the window gives it to the program again.
    void follow_mouse_use() {
        const pc::MouseDriver* mouse = machine_.mouse();
        if (mouse != nullptr && mouse->has_been_reset() && !released_by_host_) {
            window_.capture_mouse(true);
        }
    }

    void handle(const WindowMouse& report) {
        pc::MouseDriver* mouse = machine_.mouse();
        if (mouse == nullptr || !mouse->has_been_reset() || !shown_ || shown_->width <= 0 ||
            shown_->height <= 0) {
            return;
        }
        if (!window_.mouse_captured()) {
            if (report.button && report.pressed) {
                released_by_host_ = false;
                follow_mouse_use();
            }
            return;
        }
        machine_.video().snapshot(screen_);
        const int column =
            std::clamp(report.x * screen_.columns / shown_->width, 0, screen_.columns - 1);
        const int row = std::clamp(report.y * screen_.rows / shown_->height, 0, screen_.rows - 1);
        mouse->move_to_cell(column, row);
        if (report.button) {
            mouse->set_button(*report.button, report.pressed);
        }
    }

    void handle(const HostMenuRequest&) {
        window_.capture_mouse(false);
        released_by_host_ = true;
        menu_.run(window_, machine_.dos(), signals_);
        window_.redraw();
        real_time_.rebase();
        last_draw_cycle_.reset();
    }

    void handle(const WindowClosed&) { throw pc::RunStopped{std::string(stop_reason::quit)}; }

    pc::Machine& machine_;
    MachineWindow& window_;
    DiskMenu& menu_;
    const SignalWatch& signals_;
    TerminalSound& sound_;
    RealTime real_time_{machine_.clock()};
    const std::uint64_t redraw_interval_cycles_ =
        machine_.clock().cycles_for_seconds(shortest_redraw_seconds);
    std::optional<std::uint64_t> last_draw_cycle_;
    pc::ScreenPainter painter_;
    pc::Picture picture_; // storage reused at every step
    std::optional<pc::Picture> shown_;
    pc::TextScreen screen_; // storage reused at every mouse report
    bool released_by_host_ = false;
    // Last: its steps use everything above.
    PacingSteps steps_{machine_, [this] { return step(); }};
};

} // namespace

RunOutcome run_in_window(const RunOptions& options, std::string_view program_name,
                         std::unique_ptr<guest::Program> program, std::string_view dos_path,
                         std::string_view command_tail) {
    const pc::MachineConfig machine = with_host_clock(options);
    const SignalWatch signals;
    MachineWindow window(std::string(program_name) + " - Ctrl-] for the menu",
                         options.driver.window_scale);
    RunSession session(machine, options.driver);
    DiskMenu menu(machine.floppy_drives > 0, options.driver.disk_folders, disk_in_drive(machine));
    TerminalSound sound(session.machine(), options.driver.no_sound ? TerminalSound::Wanted::no
                                                                   : TerminalSound::Wanted::yes);
    WindowPacer pacer(session.machine(), window, menu, signals, sound);
    return session.run(std::move(program), dos_path, command_tail);
}

} // namespace frontend
