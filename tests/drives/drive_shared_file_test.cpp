// A file whose bytes another host link shares gets a copy of its own before DOS writes it: the
// copy keeps the file's holes and takes what it allocates from the drive's free space, and a
// copy that does not fit is refused, leaving the shared file as it was.
#include "dos/dos_test_support.hpp"
#include "pc/drives/drive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace dos_test;
using pc::DosError;
using pc::drives::Access;
using pc::drives::Drive;

constexpr std::uint64_t sparse_size = 256ull << 20;
constexpr std::size_t data_bytes = 4096;

// A large file that is all hole but for one block of data at its start.
void write_sparse(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    const std::string data(data_bytes, 'x');
    ASSERT_EQ(::write(descriptor, data.data(), data.size()), ssize_t(data.size()));
    ASSERT_EQ(::ftruncate(descriptor, off_t(sparse_size)), 0);
    ::close(descriptor);
}

std::uint64_t allocated_bytes(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return std::uint64_t(status.st_blocks) * 512;
}

class SharedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write_sparse(outside / "big.bin");
        fs::create_hard_link(outside / "big.bin", root / "BIG.BIN");
    }
    Drive drive_with_free(std::uint64_t free_bytes) const {
        Drive drive('C', pc::drives::MediaKind::fixed);
        pc::DriveSpec disk;
        disk.host_folder = root.path();
        disk.free_bytes = free_bytes;
        drive.insert(disk);
        return drive;
    }

    TempFolder outside;
    TempFolder root;
};

TEST_F(SharedFileTest, TheCopyKeepsHolesAndUsesUpFreeSpace) {
    const std::uint64_t shared_blocks = allocated_bytes(root / "BIG.BIN");
    Drive drive = drive_with_free(10'000'000);
    const auto opened = drive.open_file("BIG.BIN", Access::read_write);
    ASSERT_TRUE(opened);
    EXPECT_EQ(fs::hard_link_count(root / "BIG.BIN"), 1u);
    EXPECT_EQ(fs::file_size(root / "BIG.BIN"), sparse_size);
    EXPECT_LE(allocated_bytes(root / "BIG.BIN"), shared_blocks);
    EXPECT_EQ(drive.room_for(UINT64_MAX), 10'000'000 - shared_blocks);
    EXPECT_EQ(fs::hard_link_count(outside / "big.bin"), 1u);
}

TEST_F(SharedFileTest, ACopyThatDoesNotFitIsRefusedAndTheFileStaysShared) {
    Drive drive = drive_with_free(data_bytes / 2);
    EXPECT_EQ(drive.open_file("BIG.BIN", Access::read_write).error(), DosError::access_denied);
    EXPECT_EQ(fs::hard_link_count(root / "BIG.BIN"), 2u);
    EXPECT_EQ(drive.room_for(UINT64_MAX), data_bytes / 2);
    EXPECT_TRUE(drive.open_file("BIG.BIN", Access::read));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

} // namespace
