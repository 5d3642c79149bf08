// A module archive on a diskette takes the emulated seconds it took: its own file read through
// DOS at the drive's rate, its unpacker's cycles for each byte written; none with --fast-disks.
#include "dos_programs/archive/archive_support.hpp"
#include "shell_machine.hpp"

#include <gtest/gtest.h>

namespace {

using archive_test::Entry;
using archive_test::write_archive;
using archive_test::write_file;
namespace fs = std::filesystem;

// Bytes that do not compress.
std::string bytes_of(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 24);
    }
    return bytes;
}

class ArchiveTime : public dos_test::ShellTest {
  protected:
    // Emulated seconds that unpacking a 200 KB archive from drive A: takes.
    double seconds_to_unpack() {
        write_file(drive_a() / "WENKBIG.EXE",
                   write_archive("zip", {Entry("BIG.DAT", bytes_of(200 * 1024))}));
        const double start = machine().clock().seconds();
        run("A:WENKBIG -O");
        EXPECT_TRUE(fs::exists(drive_c() / "BIG.DAT"));
        return machine().clock().seconds() - start;
    }
};

// The archive read at 45 KB/s (4.4 s), 200 cycles a byte written at 33 MHz (1.2 s), and the
// writing on the fixed disk.
TEST_F(ArchiveTime, AnArchiveOnADisketteTakesTheSecondsItTook) {
    const double seconds = seconds_to_unpack();
    EXPECT_GT(seconds, 5.5);
    EXPECT_LT(seconds, 8.0);
}

TEST_F(ArchiveTime, WithFastDisksItTakesAlmostNone) {
    fast_disks = true;
    EXPECT_LT(seconds_to_unpack(), 0.05);
}

} // namespace
