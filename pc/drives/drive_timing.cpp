/*
 * Works out how long disk accesses take in emulated time, from fixed figures for a floppy and a
 * fixed disk. Transfers and directory updates both end in access_ns, which relies on what the
 * previous call left behind, so calls must come in the order the accesses happen.
 */
#include "pc/drives/drive_timing.hpp"

namespace pc::drives {

namespace {

constexpr std::uint64_t ns_per_second = 1'000'000'000;
constexpr std::uint64_t ns_per_ms = 1'000'000;
constexpr std::uint64_t kilobyte = 1024;

// The directory sector and the allocation table sector of one file's entry.
constexpr std::uint64_t directory_update_bytes = 2 * sector_bytes;
// A token for the directory area, which every file's entry shares.
constexpr char directory_area = 0;

constexpr DriveFigures high_density_floppy{45 * kilobyte, 30 * ns_per_ms, 100 * ns_per_ms,
                                           500 * ns_per_ms, 2000 * ns_per_ms};
// Half a turn at 3600 rpm is 60 s / 3600 / 2, about 8.33 ms; the zeros leave out the motor's start
// and stop.
constexpr DriveFigures period_fixed_disk{1024 * kilobyte, 28 * ns_per_ms, 8'333'333, 0, 0};

} // namespace

DriveFigures figures_of(MediaKind kind) {
    // The emulated diskettes are 1.44 MB ones, as their boot sector says.
    return kind == MediaKind::floppy ? high_density_floppy : period_fixed_disk;
}

std::uint64_t DriveTiming::transfer_ns(std::uint64_t now_ns, const void* file,
                                       std::uint64_t position, std::uint64_t bytes) {
    const bool follows_on = file == last_file_ && position == next_position_;
    last_file_ = file;
    next_position_ = position + bytes;
    return access_ns(now_ns, follows_on, bytes);
}

std::uint64_t DriveTiming::directory_update_ns(std::uint64_t now_ns) {
    // Makes the next file transfer seek again, even one that resumes at next_position_.
    last_file_ = &directory_area;
    return access_ns(now_ns, false, directory_update_bytes);
}

std::uint64_t DriveTiming::access_ns(std::uint64_t now_ns, bool follows_on, std::uint64_t bytes) {
    std::uint64_t taken = 0;
    const bool motor_stopped =
        figures_.motor_stop_after_ns != 0 &&
        (!motor_on_ || now_ns > idle_since_ns_ + figures_.motor_stop_after_ns);
    if (figures_.motor_start_ns != 0 && motor_stopped) {
        taken += figures_.motor_start_ns;
        // A spin-up adds the seek and half turn even to a transfer that continues the last: 512
        // diskette bytes then cost 500 + 30 + 100 + 11.1 ms, against 11.1 ms with the motor
        // running.
        follows_on = false;
    }
    motor_on_ = true;
    if (!follows_on) {
        taken += figures_.seek_ns + figures_.half_turn_ns;
    }
    taken += bytes * ns_per_second / figures_.bytes_per_second;
    idle_since_ns_ = now_ns + taken;
    return taken;
}

} // namespace pc::drives
