// The sample modules are real x86 programs: a box naming the module through the video BIOS, the
// folder's files through DOS, a log line of their own, a key through the keyboard BIOS, exit 0.
#include "pc/input/keyboard_bios.hpp"
#include "tools/sample_disks.hpp"
#include "x86_machine.hpp"

namespace {

using namespace x86_test;

TEST_F(X86Test, ASampleModuleNamesItselfListsItsFolderAndLogsItsRun) {
    fs::create_directories(drive_c() / "WENKINV");
    std::ofstream(drive_c() / "WENKINV" / "WENKINV.EXE", std::ios::binary)
        << tools::sample_module("WENKINV.EXE");
    std::ofstream(drive_c() / "WENKINV" / "ITEMS.DAT") << "items";
    bool key_left = true;
    const Outcome outcome = exec(
        "WENKINV\\WENKINV.EXE", "",
        [this](Calls& calls) {
            calls.dos_path(0x3B, "\\WENKINV");
            machine().keyboard().store_key(0x1C0D);
        },
        [&](Calls&) { key_left = !machine().keyboard().buffer_empty(); });
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(key_left) << "the module waits for a key";
    const std::string text = screen();
    EXPECT_NE(text.find("\xBA WENK module WENKINV "), std::string::npos) << text;
    EXPECT_NE(text.find("ITEMS.DAT"), std::string::npos) << text;
    EXPECT_NE(text.find("WENKINV.EXE"), std::string::npos) << text;
    std::ifstream log(drive_c() / "WENKINV" / "WENKINV.LOG");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "The module ran.\r");
}

} // namespace
