/*
 * Seeds the machine's date and time from the host, measures how far emulated time runs ahead of
 * real time, and calls a driver's step at scheduler events. RealTime compares elapsed cycles with
 * a steady clock, both counted from one shared starting moment. PacingSteps keeps at most one
 * event pending, and the result of a step picks the delay to the next.
 */
#include "frontend/real_time.hpp"

#include <algorithm>
#include <ctime>

namespace frontend {

namespace {

using Seconds = std::chrono::duration<double>;

constexpr Seconds longest_lag{0.250};
constexpr double active_period_seconds = 0.005;
constexpr double quiet_period_seconds = 0.050;
constexpr char disk_drive = 'A';
constexpr int first_dos_year = 1980;
constexpr int last_dos_year = 2099;
constexpr int tm_first_year = 1900;

} // namespace

pc::MachineConfig with_host_clock(const RunOptions& options) {
    pc::MachineConfig machine = options.machine;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = std::clamp(local.tm_year + tm_first_year, first_dos_year, last_dos_year);
    machine.date = options.date.value_or(pc::CalendarDate{year, local.tm_mon + 1, local.tm_mday});
    // A leap second arrives as 60 and wraps to 0, which keeps the seconds within 0 to 59.
    machine.time =
        options.time.value_or(pc::TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec % 60});
    return machine;
}

std::optional<std::filesystem::path> disk_in_drive(const pc::MachineConfig& machine) {
    for (const pc::DriveSpec& drive : machine.drives) {
        if (drive.letter == disk_drive) {
            return drive.host_folder;
        }
    }
    return std::nullopt;
}

// Less than a millisecond ahead is no lead: the next step's wait makes up for it.
std::chrono::milliseconds RealTime::lead() {
    // 1,000,000 cycles at 4,000,000 Hz are 0.25 s; if 0.125 s of real time has passed, the lead is
    // 125 ms.
    const Seconds emulated{double(clock_.now() - start_cycle_) / double(clock_.cpu_hz())};
    const Seconds real = HostClock::now() - start_time_;
    if (emulated > real) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(emulated - real);
    }
    if (real - emulated > longest_lag) {
        rebase();
    }
    return std::chrono::milliseconds(0);
}

void RealTime::rebase() {
    start_time_ = HostClock::now();
    start_cycle_ = clock_.now();
}

PacingSteps::PacingSteps(pc::Machine& machine, std::function<bool()> step)
    : machine_(machine), step_(std::move(step)) {
    schedule_next(true);
}

PacingSteps::~PacingSteps() {
    // A pending event holds this object's address, so it must not outlive the object.
    if (event_) {
        machine_.scheduler().cancel(*event_);
    }
}

void PacingSteps::schedule_next(bool active) {
    pc::Clock& clock = machine_.clock();
    const double period = active ? active_period_seconds : quiet_period_seconds;
    event_ = machine_.scheduler().schedule(clock.now() + clock.cycles_for_seconds(period), [this] {
        // The event has fired, so its id is dropped before the step runs: if the step throws, the
        // destructor has no stale id to cancel.
        event_.reset();
        schedule_next(step_());
    });
}

} // namespace frontend
