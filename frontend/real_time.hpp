#pragma once
// What the drivers that show the machine to a person (the terminal, the window) share: the
// machine's clock starting from the host's date and time, and emulated time held to real time.
#include "frontend/options.hpp"
#include "pc/machine/machine.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace frontend {

// The machine's clock starts from the host's local date and time, unless the options set them.
pc::MachineConfig with_host_clock(const RunOptions& options);

// The folder given to drive A: at the start, if any.
std::optional<std::filesystem::path> disk_in_drive(const pc::MachineConfig& machine);

// Emulated time against real time. The host clock is read here and nowhere else, but for the
// headless driver's pace of looking for signals.
class RealTime {
  public:
    explicit RealTime(const pc::Clock& clock) : clock_(clock) { rebase(); }

    // How long real time has to run to catch up with emulated time: zero when emulated time is
    // behind. Behind by more than a quarter of a second (a slow host, the menu open), the
    // emulation does not try to catch up: real time is then counted from this moment.
    std::chrono::milliseconds lead();
    void rebase();

  private:
    using HostClock = std::chrono::steady_clock;

    const pc::Clock& clock_;
    HostClock::time_point start_time_;
    std::uint64_t start_cycle_ = 0;
};

// The driver's look at the host (the time, its keys, the screen), at a scheduler event: every
// 5 ms of emulated time while something happens, short enough for keys and the screen to feel
// immediate; every 50 ms while nothing does, so that an idle host wakes some 20 times a second.
class PacingSteps {
  public:
    // `step` looks at the host; true when something happened.
    PacingSteps(pc::Machine& machine, std::function<bool()> step);
    ~PacingSteps();
    PacingSteps(const PacingSteps&) = delete;
    PacingSteps& operator=(const PacingSteps&) = delete;

  private:
    void schedule_next(bool active);

    pc::Machine& machine_;
    std::function<bool()> step_;
    std::optional<pc::Scheduler::EventId> event_;
};

} // namespace frontend
