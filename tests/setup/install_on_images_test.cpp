// The installer on disk images as the suite's disks survive today: a diskette image in A:, a
// hard disk image as C:, the result read by mtools and found clean by fsck.fat.
#include "pc/drives/fat/fat_volume.hpp"
#include "setup_fixture.hpp"
#include "support/child_process.hpp"
#include "support/fat_tools.hpp"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

TEST_F(SetupFixture, InstallsFromADisketteImageOntoAHardDiskImage) {
    if (!wenk_test::have_fat_tools()) {
        GTEST_SKIP() << "fsck.fat or mtools is missing (scripts/install-deps.sh)";
    }
    const fs::path hard_disk = folder.path() / "hard.img";
    ASSERT_EQ(wenk_test::run_child(
                  {WENK_BINARY_DIR "/make-sample-disks", "--blank", "20M", hard_disk.string()}),
              0);
    // The diskette is shared by tests that run side by side: mounted read-only, it takes no lock.
    const RunResult result = SetupRun()
                                 .drive("C=" + hard_disk.string())
                                 .drive("A=" + sample_disk("inventory.img").string() + ",ro")
                                 .tail_words({"c"})
                                 .keys(std::string(past_the_panels) + "x<Esc>")
                                 .run();
    EXPECT_EQ(result.status, 0);
    const auto listing = wenk_test::mtools("mdir", hard_disk, "-b ::/WENKINV").output;
    EXPECT_NE(listing.find("WENKINV.EXE"), std::string::npos) << listing;
    const auto check = wenk_test::run_tool("fsck.fat -n " + wenk_test::quoted(hard_disk.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(
        wenk_test::run_child({WENK_BINARY_DIR "/make-sample-disks", "--check", hard_disk.string()}),
        0);
}

TEST_F(SetupFixture, AnImageInUseForWritingRefusesASecondRun) {
    if (!wenk_test::have_fat_tools()) {
        GTEST_SKIP() << "mkfs.fat is missing (scripts/install-deps.sh)";
    }
    const fs::path hard_disk = folder.path() / "busy.img";
    ASSERT_EQ(wenk_test::make_fat_image(hard_disk, 20480).status, 0);
    const pc::drives::fat::FatVolume first_run(hard_disk, pc::drives::fat::ImageAccess::read_write);
    const RunResult second = SetupRun().drive("C=" + hard_disk.string()).run();
    EXPECT_EQ(second.status, 64);
    EXPECT_NE(second.errors.find("in use by another run"), std::string::npos) << second.errors;
}

} // namespace
} // namespace setup_test
