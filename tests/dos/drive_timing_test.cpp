// The time the drives of the period take: the timing model's figures, and DOS charging what it
// moves (nothing for what its buffers hold), none with --fast-disks.
#include "dos_test_support.hpp"
#include "pc/drives/drive_timing.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace dos_test {
namespace {

constexpr std::uint64_t ms = 1'000'000; // nanoseconds
constexpr std::uint64_t kilobytes_45 = 45 * 1024;

struct TimingCase {
    const char* what;
    pc::drives::MediaKind kind;
    std::uint64_t idle_before_ms; // since the first transfer ended
    bool same_file_following_on;
    std::uint64_t bytes;
    std::uint64_t expected_ms;
};

void PrintTo(const TimingCase& c, std::ostream* out) {
    *out << c.what;
}

class DriveTimes : public ::testing::TestWithParam<TimingCase> {};

// Each case comes after a first transfer of 512 bytes at offset 0 of file 1.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveTimes,
    ::testing::Values(
        // 45 KB in a second, with nothing to wait for while the motor runs on.
        TimingCase{"floppy, following on", pc::drives::MediaKind::floppy, 0, true, kilobytes_45,
                   1000},
        // Another file: a seek (30 ms) and half a turn at 300 rpm (100 ms).
        TimingCase{"floppy, another file", pc::drives::MediaKind::floppy, 0, false, kilobytes_45,
                   1130},
        // After 2 s the motor has stopped: half a second to spin up, then the seek.
        TimingCase{"floppy, motor stopped", pc::drives::MediaKind::floppy, 2500, true, kilobytes_45,
                   1630},
        TimingCase{"fixed disk, another file", pc::drives::MediaKind::fixed, 2500, false,
                   1024 * 1024, 1036}));

TEST_P(DriveTimes, FollowThePeriodsDrives) {
    const TimingCase& c = GetParam();
    pc::drives::DriveTiming timing(c.kind);
    const int first_file = 1;
    const int second_file = 2;
    const std::uint64_t first = timing.transfer_ns(0, &first_file, 0, 512);
    const void* file = c.same_file_following_on ? &first_file : &second_file;
    const std::uint64_t position = c.same_file_following_on ? 512 : 0;
    const std::uint64_t taken =
        timing.transfer_ns(first + c.idle_before_ms * ms, file, position, c.bytes);
    EXPECT_NEAR(double(taken) / double(ms), double(c.expected_ms), 1.0);
}

class DosDriveTime : public DosTest {
  protected:
    DosDriveTime() {
        std::ofstream(c.path() / "DATA.BIN", std::ios::binary) << std::string(file_bytes, 'x');
        config.drives = {fixed_drive('A', c.path())};
        config.current_drive = 'A';
    }
    // Emulated seconds to read the whole file in reads of `count` bytes.
    double seconds_to_read(std::uint16_t count) {
        double seconds = 0;
        run([&](Calls& calls) {
            const auto handle = calls.open("A:\\DATA.BIN", 0).ax;
            const double start = machine().clock().seconds();
            while (calls.read(handle, count).ax == count) {
            }
            seconds = machine().clock().seconds() - start;
            calls.close(handle);
        });
        return seconds;
    }

    static constexpr std::size_t file_bytes = 90 * 1024;
};

// DOS reads each sector off the disk once; the rest of a small read comes from its buffers.
TEST_F(DosDriveTime, OneByteReadsCostTheSectorsOnceAsLargeReadsDo) {
    // 90 KB at 45 KB/s, the motor's start and a seek.
    const double by_bytes = seconds_to_read(1);
    EXPECT_GT(by_bytes, 2.0);
    EXPECT_LT(by_bytes, 3.0);
    const double by_blocks = seconds_to_read(4096);
    EXPECT_GT(by_blocks, 2.0);
    EXPECT_LT(by_blocks, 3.0);
}

TEST_F(DosDriveTime, FastDisksTakeNoTime) {
    config.fast_disks = true;
    EXPECT_LT(seconds_to_read(4096), 0.01);
}

} // namespace
} // namespace dos_test
