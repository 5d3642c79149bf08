#pragma once
// How long a drive of the period takes for the sectors DOS moves: the model that makes an
// install last as long as it did. A transfer costs its bytes at the drive's rate; a transfer
// that does not follow on from the last one (another file, another place in it) first waits for
// a seek and half a turn of the disk; a floppy drive whose motor has stopped waits for it to
// spin up. Times are nanoseconds of emulated time; what the drive did last is all it keeps.
//
// Figures: a 1.44 MB (and 1.2 MB) diskette moves 500 kbit/s, about 45 KB/s of data once sector
// gaps and the turn are paid, at 300 rpm, its motor taking about half a second to come up and
// stopping 2 s after the last access (the BIOS's motor count); a fixed disk of the period (an AT
// drive with a 28 ms average seek at 3600 rpm) about 1 MB/s.
#include "pc/drives/disk_geometry.hpp"

#include <cstdint>

namespace pc::drives {

struct DriveFigures {
    std::uint64_t bytes_per_second;
    std::uint64_t seek_ns;      // to another file, on average
    std::uint64_t half_turn_ns; // waiting for the sector to come round
    std::uint64_t motor_start_ns;
    std::uint64_t motor_stop_after_ns; // idle time after which the motor stops; 0: it never does
};

DriveFigures figures_of(MediaKind kind);

class DriveTiming {
  public:
    explicit DriveTiming(MediaKind kind) : figures_(figures_of(kind)) {}

    // Moving `bytes` at `position` of the file `file` (any token that tells files apart), at
    // emulated time `now_ns`.
    std::uint64_t transfer_ns(std::uint64_t now_ns, const void* file, std::uint64_t position,
                              std::uint64_t bytes);
    // Writing a directory sector and an allocation table sector, as creating a file and closing
    // a written one do.
    std::uint64_t directory_update_ns(std::uint64_t now_ns);
    // Another disk in the drive: nothing follows on from the last transfer.
    void disk_changed() { last_file_ = nullptr; }

  private:
    std::uint64_t access_ns(std::uint64_t now_ns, bool follows_on, std::uint64_t bytes);

    DriveFigures figures_;
    const void* last_file_ = nullptr;
    std::uint64_t next_position_ = 0;
    // When the drive last finished, so that the motor's stop is known.
    std::uint64_t idle_since_ns_ = 0;
    bool motor_on_ = false;
};

} // namespace pc::drives
