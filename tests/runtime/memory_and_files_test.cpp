// The run time's allocator in emulated memory and its file read and seek routines over DOS.
#include "runtime_fixture.hpp"

namespace runtime_test {
namespace {

// Checks the allocator by the addresses it gives out and the file routines by their results and
// the DOS error they keep. The allocator works in paragraphs of 16 bytes within the range that
// assign gave it, and its blocks start at offset 0 of a segment. The file tests share one open
// file whose position moves with each read or seek, so the order of their calls matters.
TEST(Allocator, GivesBlocksThatDoNotOverlapAndReusesWhatComesBack) {
    runtime::Allocator allocator;
    allocator.assign(0x2000, 0x100); // 4 KiB
    const pc::FarPtr first = allocator.allocate(100);
    const pc::FarPtr second = allocator.allocate(1);
    const pc::FarPtr third = allocator.allocate(0);
    EXPECT_EQ(first, (pc::FarPtr{0x2000, 0}));
    EXPECT_EQ(second.segment, 0x2007); // 100 bytes take 7 paragraphs
    EXPECT_EQ(third.segment, 0x2008);
    allocator.release(first);
    EXPECT_EQ(allocator.allocate(112), first); // fits in the gap
    // The gap has 7 * 16 = 112 bytes, so 113 go behind the third block, which holds a paragraph
    // although it was asked for 0 bytes.
    EXPECT_EQ(allocator.allocate(113).segment, 0x2009);
}

TEST(Allocator, RunningOutOrGivingBackAStrangeBlockIsAnInternalError) {
    runtime::Allocator allocator;
    allocator.assign(0x2000, 0x10);
    // The 0x10 paragraphs are 256 bytes, so this takes everything and even one more byte must
    // fail.
    allocator.allocate(0x100);
    EXPECT_THROW(allocator.allocate(1), runtime::InternalError);
    EXPECT_THROW(allocator.allocate(0x10001), runtime::InternalError);
    // A block is given back by the address it was given out with. This one lies inside a block,
    // and the next lies outside the range.
    EXPECT_THROW(allocator.release({0x2000, 4}), runtime::InternalError);
    EXPECT_THROW(allocator.release({0x3000, 0}), runtime::InternalError);
}

class FileRoutines : public RuntimeFixture {
  protected:
    runtime::FileRoutines files{cpu};
    pc::FarPtr buffer{0x3000, 0};
};

TEST_F(FileRoutines, ReadAndSeekThroughDosAndClearTheErrorOnSuccess) {
    EXPECT_EQ(files.read(file_handle, buffer, 5), 5);
    EXPECT_EQ(memory.read_asciiz(buffer, 5), "first");
    EXPECT_EQ(files.seek(file_handle, -3, runtime::SeekOrigin::end), 20u);
    // The seek left 3 bytes before the end, so 3 of the 100 are read.
    EXPECT_EQ(files.read(file_handle, buffer, 100), 3); // a short read is no error
    EXPECT_EQ(files.last_error(), 0);
    EXPECT_EQ(files.seek(file_handle, 2, runtime::SeekOrigin::start), 2u);
    EXPECT_EQ(files.seek(file_handle, 3, runtime::SeekOrigin::current), 5u);
}

// Failed reads and seeks return 0, which can also be a valid result, so the error code is what
// tells them apart. Handle 9 is not open.
TEST_F(FileRoutines, KeepTheDosErrorOfTheLastFailedCall) {
    EXPECT_EQ(files.read(9, buffer, 5), 0);
    EXPECT_EQ(files.last_error(), dos_error::invalid_handle);
    EXPECT_EQ(files.seek(9, 0, runtime::SeekOrigin::start), 0u);
    EXPECT_EQ(files.last_error(), dos_error::invalid_handle);
    files.read(file_handle, buffer, 1);
    EXPECT_EQ(files.last_error(), 0);
    EXPECT_FALSE(files.close(9));
    files.clear_last_error();
    EXPECT_EQ(files.last_error(), 0);
}

} // namespace
} // namespace runtime_test
