// wenkdos, as a user runs it: a command line through COMMAND.COM /C ending with the program's
// exit code, and the prompt that reads commands until EXIT.
#include "support/child_process.hpp"
#include "tools/sample_disks.hpp"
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

TEST_F(X86Test, AProgramThatNeverEndsRunsUntilTheTickLimit) {
    // A loop, and a halt with interrupts off: time runs from event to event all the same.
    for (const char* source : {"org 100h\n jmp $\n", "org 100h\n cli\n hlt\n jmp $-1\n"}) {
        SCOPED_TRACE(source);
        assemble("HANG.COM", source);
        const int status =
            wenk_test::run_child({wenkdos, "--headless", "--drive", "C=" + drive_c().string(),
                                  "--max-ticks", "20", "HANG.COM"});
        EXPECT_EQ(status, 75);
    }
}

TEST_F(X86Test, WenkdosWithoutACommandReadsCommandsAtThePromptUntilExit) {
    const fs::path trace = host.path() / "trace.jsonl";
    const int status = wenk_test::run_child(
        {wenkdos, "--headless", "--drive", "C=" + drive_c().string(), "--max-ticks", "2000",
         "--keys", "MD NEW<Enter>EXIT<Enter>", "--trace", trace.string()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_directory(drive_c() / "NEW"));
}

TEST_F(X86Test, TwoRunsOfASessionWithX86ProgramsGiveTheSameTrace) {
    // A program that reads the timer and the clock between DOS calls, and a sample module that
    // waits for a key: their timing shows in the trace.
    assemble("TIMING.COM", R"(
        org 100h
        mov si, 300
    again:
        in al, 40h
        mov dl, al
        and dl, 3Fh
        add dl, '0'
        mov ah, 02h
        int 21h
        dec si
        jnz again
        mov ax, 4C00h
        int 21h
    )");
    fs::create_directories(drive_c() / "WENKINV");
    std::ofstream(drive_c() / "WENKINV" / "WENKINV.EXE", std::ios::binary)
        << tools::sample_module("WENKINV.EXE");
    std::vector<std::string> traces;
    for (int run = 0; run < 2; ++run) {
        // Each run on a copy of the drive as it was: the module leaves its log behind.
        const fs::path drive = host.path() / ("run" + std::to_string(run));
        fs::copy(drive_c(), drive, fs::copy_options::recursive);
        const fs::path trace = host.path() / ("trace" + std::to_string(run) + ".jsonl");
        wenk_test::run_child({wenkdos, "--headless", "--drive", "C=" + drive.string(),
                              "--max-ticks", "2000", "--keys",
                              "TIMING<Enter>CD WENKINV<Enter>WENKINV<Enter>x<Enter>EXIT<Enter>",
                              "--trace", trace.string()});
        std::ifstream in(trace, std::ios::binary);
        traces.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_GT(traces[0].size(), 1000u);
    EXPECT_NE(traces[0].find("WENK module WENKINV"), std::string::npos);
    const auto differ =
        std::mismatch(traces[0].begin(), traces[0].end(), traces[1].begin(), traces[1].end());
    EXPECT_TRUE(traces[0] == traces[1])
        << "the traces differ from byte " << (differ.first - traces[0].begin());
}

} // namespace
