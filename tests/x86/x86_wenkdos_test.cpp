// wenkdos, as a user runs it: a command line through COMMAND.COM /C ending with the program's
// exit code, and the prompt that reads commands until EXIT.
#include "support/child_process.hpp"
#include "x86_machine.hpp"

namespace {

using namespace x86_test;

const std::string wenkdos = std::string(WENK_BINARY_DIR) + "/wenkdos";

TEST_F(X86Test, WenkdosRunsACommandLineAndExitsWithTheProgramsExitCode) {
    assemble("EXIT7.COM", "org 100h\n mov ax, 4C07h\n int 21h\n");
    const int status =
        wenk_test::run_child({wenkdos, "--headless", "--drive", "C=" + drive_c().string(),
                              "--max-ticks", "200", "EXIT7.COM"});
    EXPECT_EQ(status, 7);
}

TEST_F(X86Test, WenkdosWithoutACommandReadsCommandsAtThePromptUntilExit) {
    const fs::path trace = host.path() / "trace.jsonl";
    const int status = wenk_test::run_child(
        {wenkdos, "--headless", "--drive", "C=" + drive_c().string(), "--max-ticks", "2000",
         "--keys", "MD NEW<Enter>EXIT<Enter>", "--trace", trace.string()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_directory(drive_c() / "NEW"));
}

} // namespace
