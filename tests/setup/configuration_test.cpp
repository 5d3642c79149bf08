// The configuration step on C:\CONFIG.SYS, seen from the files it leaves.
#include "setup_fixture.hpp"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// The step runs before the first panel; a run stopped soon after has done all of it.
constexpr int ticks_past_the_step = 9;
// What the step leaves when it starts from nothing: both settings at their least values, each line
// ending in CR LF. The cases with no file and with an empty file both expect exactly this text.
constexpr std::string_view settings = "FILES=99\r\nBUFFERS=12\r\n";

// One starting file and the bytes expected afterwards. A before of nullopt means no file is
// written at all, while "" creates an empty one. The name becomes part of the test name, so it
// must be unique and hold only letters, digits or underscores.
struct ConfigurationCase {
    std::string name;
    std::optional<std::string> before;
    std::string after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ConfigurationCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigurationFile : public SetupFixture,
                          public ::testing::WithParamInterface<ConfigurationCase> {};

TEST_P(ConfigurationFile, AsksForAtLeastNinetyNineFilesAndTwelveBuffers) {
    const fs::path file = drive_c / "CONFIG.SYS";
    if (GetParam().before) {
        write_file(file, *GetParam().before);
    }
    // No keys are given, so the tick limit is what stops the run.
    const RunResult result = installer().max_ticks(ticks_past_the_step).run();
    EXPECT_EQ(read_file(file), GetParam().after);
    // The new text is drafted under this name, so a draft left behind would mean the rewrite did
    // not finish.
    EXPECT_FALSE(fs::exists(drive_c / "CONFIG.$$$"));
    // It shows nothing: the vendor panel is the first screen after the start-up clear.
    EXPECT_TRUE(result.trace.first_screen_with("WENK SETUP 1.5"));
}

// A value that is high enough stays (FILES=120) and a lower one is replaced in place (20 becomes
// 99). Lines of other kinds are kept but put in capitals. In LastFilesLineCounts 120 stays, 0
// becomes 99, and because the last value read was 0 a further FILES=99 follows at the end; in
// TwoFilesLines the last value is 40, so nothing is added. The literal with \x1A is split because
// the F of FILES is a hex digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationFile,
    ::testing::Values(
        ConfigurationCase{"Missing", std::nullopt, std::string(settings)},
        ConfigurationCase{"Empty", "", std::string(settings)},
        ConfigurationCase{"TooFewFiles", "files=20\r\nbuffers=30\r\n",
                          "FILES=99\r\nBUFFERS=30\r\n"},
        ConfigurationCase{"NoBuffers", "FILES=120\r\ndevice=c:\\dos\\ansi.sys\r\n",
                          "FILES=120\r\nDEVICE=C:\\DOS\\ANSI.SYS\r\nBUFFERS=12\r\n"},
        ConfigurationCase{"BuffersWithSecondaryCache", "BUFFERS=5,2\r\nFILES=99\r\n",
                          "BUFFERS=12\r\nFILES=99\r\n"},
        // The value read is 0: replaced, and added once more at the end.
        ConfigurationCase{"FilesWithoutNumber", "FILES\r\n",
                          "FILES=99\r\nFILES=99\r\nBUFFERS=12\r\n"},
        ConfigurationCase{"TwoFilesLines", "FILES=20\r\nFILES=40\r\n",
                          "FILES=99\r\nFILES=99\r\nBUFFERS=12\r\n"},
        // Only the last line of a kind counts for adding.
        ConfigurationCase{"LastFilesLineCounts", "FILES=120\r\nFILES=0\r\nBUFFERS=20\r\n",
                          "FILES=120\r\nFILES=99\r\nBUFFERS=20\r\nFILES=99\r\n"},
        ConfigurationCase{"BlanksAndSmallLetters",
                          "   Files = 120\r\n  buffers=15\r\n\tdos=high\r\n",
                          "FILES = 120\r\nBUFFERS=15\r\n\tDOS=HIGH\r\n"},
        ConfigurationCase{"LongerKeywordCounts", "FILESHIGH=20\r\nBUFFERS=40\r\n",
                          "FILES=99\r\nBUFFERS=40\r\n"},
        ConfigurationCase{"ControlZEndsTheFile",
                          "FILES=99\r\nBUFFERS=20\r\n\x1A"
                          "FILES=1\r\n",
                          "FILES=99\r\nBUFFERS=20\r\n"},
        ConfigurationCase{"LastLineWithoutEnding", "BUFFERS=20\r\nFILES=99",
                          "BUFFERS=20\r\nFILES=99\r\n"},
        ConfigurationCase{"EmptyLinesStay", "\r\nFILES=99\r\n\r\nBUFFERS=20\r\n",
                          "\r\nFILES=99\r\n\r\nBUFFERS=20\r\n"},
        ConfigurationCase{"BareLineFeeds", "files=99\nbuffers=20\n", "FILES=99\r\nBUFFERS=20\r\n"}),
    [](const auto& test_case) { return test_case.param.name; });

// The only FILES line is number 120 of 150, so a step that stopped reading after ninety-nine lines
// would lose it along with the tail of the file.
TEST_F(SetupFixture, ConfigurationFileOfMoreThanNinetyNineLinesKeepsEveryLine) {
    std::string before;
    std::string after;
    for (int line = 1; line <= 150; ++line) {
        const std::string text = line == 120 ? "files=10" : "rem line " + std::to_string(line);
        before += text + "\r\n";
        after +=
            (line == 120 ? std::string("FILES=99") : "REM LINE " + std::to_string(line)) + "\r\n";
    }
    // No BUFFERS line is among the 150, so one is added after the last of them.
    after += "BUFFERS=12\r\n";
    write_file(drive_c / "CONFIG.SYS", before);
    installer().max_ticks(ticks_past_the_step).run();
    EXPECT_EQ(read_file(drive_c / "CONFIG.SYS"), after);
}

// Neither a file of the draft's name nor another host spelling of CONFIG.SYS (DOS sees the
// first in byte order) is overwritten or consumed.
TEST_F(SetupFixture, ConfigurationRewriteChangesOnlyTheFileItRead) {
    for (const std::string neighbour : {"CONFIG.$$$", "config.sys"}) {
        SCOPED_TRACE(neighbour);
        // Each round starts from an empty drive folder; otherwise the neighbour of the first round
        // would spoil the count of files in the second.
        fs::remove_all(drive_c);
        fs::create_directories(drive_c);
        write_file(drive_c / "CONFIG.SYS", "files=20\r\n");
        // For the second name this needs a host file system that tells capitals from small
        // letters. Elsewhere it would overwrite the CONFIG.SYS written just above.
        write_file(drive_c / neighbour, "mine");
        installer().max_ticks(ticks_past_the_step).run();
        EXPECT_EQ(read_file(drive_c / "CONFIG.SYS"), "FILES=99\r\nBUFFERS=12\r\n");
        EXPECT_EQ(read_file(drive_c / neighbour), "mine");
        // Exactly the two files written here remain, so no draft is left under some other name
        // either.
        EXPECT_EQ(std::distance(fs::directory_iterator(drive_c), fs::directory_iterator()), 2);
    }
}

TEST_F(SetupFixture, ConfigurationRewriteThroughALinkKeepsTheLinkAndItsTarget) {
    fs::create_directory(drive_c / "DOS");
    write_file(drive_c / "DOS" / "REAL.SYS", "buffers=20\r\n");
    fs::create_symlink(drive_c / "DOS" / "REAL.SYS", drive_c / "CONFIG.SYS");
    installer().max_ticks(ticks_past_the_step).run();
    // Putting a new file in place of the name would turn the link into a plain file and leave
    // REAL.SYS unchanged. This check and the next one tell the two outcomes apart.
    EXPECT_TRUE(fs::is_symlink(drive_c / "CONFIG.SYS"));
    EXPECT_EQ(read_file(drive_c / "DOS" / "REAL.SYS"), "BUFFERS=20\r\nFILES=99\r\n");
}

// One way for the rewrite to fail. With with_drive false the machine gets no drive C at all, and
// drive_options is not used.
struct FailingDriveCase {
    std::string name;
    std::string drive_options; // after the folder
    bool with_drive;
};

void PrintTo(const FailingDriveCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigurationFailure : public SetupFixture,
                             public ::testing::WithParamInterface<FailingDriveCase> {};

// A failure ends only the step: the old file stays whole and the installer goes on.
TEST_P(ConfigurationFailure, LeavesTheOldFileWholeAndGoesOn) {
    const FailingDriveCase& c = GetParam();
    std::string before;
    // The 400 lines come to 13,092 bytes, far more than the 4096 bytes free in the DiskFillsUp
    // case. They are in small letters, which a rewrite would turn into capitals, so even a partly
    // rewritten file would differ.
    for (int line = 1; line <= 400; ++line) {
        before += "device=c:\\drivers\\driver" + std::to_string(line) + ".sys\r\n";
    }
    write_file(drive_c / "CONFIG.SYS", before);
    // The run is put together by hand instead of with installer(), because drive C needs its own
    // options or has to be left out.
    SetupRun run = SetupRun().drive("A=" + drive_a.string());
    if (c.with_drive) {
        run.drive("C=" + drive_c.string() + c.drive_options);
    }
    const RunResult result = run.max_ticks(ticks_past_the_step).run();
    EXPECT_EQ(read_file(drive_c / "CONFIG.SYS"), before);
    EXPECT_FALSE(fs::exists(drive_c / "CONFIG.$$$"));
    EXPECT_TRUE(result.trace.first_screen_with("WENK SETUP 1.5")) << result.errors;
    // The run was stopped by the tick limit, so the installer was still going and had not ended
    // because of the failure.
    EXPECT_EQ(result.trace.halt_reason(), "max ticks");
}

INSTANTIATE_TEST_SUITE_P(Drives, ConfigurationFailure,
                         ::testing::Values(FailingDriveCase{"WriteProtected", ",ro", true},
                                           // Too little room for the new file beside the old one.
                                           FailingDriveCase{"DiskFillsUp", ",free=4096", true},
                                           FailingDriveCase{"NoDriveC", "", false}),
                         [](const auto& test_case) { return test_case.param.name; });

// The disk has room for the draft beside the old file but not for the new text in the old
// file's place: the copy fails part-way, the old text goes back, and the user is told where the
// new text is.
TEST_F(SetupFixture, ACopyBackThatFillsTheDiskPutsTheOldTextBackAndSaysSo) {
    const std::string before = "rem " + std::string(61, 'x') + "\r\n"; // 67 bytes
    const std::string after = "REM " + std::string(61, 'X') + "\r\n" + std::string(settings);
    for (const int free_bytes : {89, 100, 110}) {
        SCOPED_TRACE(free_bytes);
        fs::remove_all(drive_c);
        fs::create_directories(drive_c);
        write_file(drive_c / "CONFIG.SYS", before);
        const RunResult result =
            SetupRun()
                .drive("A=" + drive_a.string())
                .drive("C=" + drive_c.string() + ",free=" + std::to_string(free_bytes))
                .max_ticks(ticks_past_the_step)
                .run();
        EXPECT_EQ(read_file(drive_c / "CONFIG.SYS"), before);
        EXPECT_EQ(read_file(drive_c / "CONFIG.$$$"), after);
        EXPECT_NE(result.errors.find("C:\\CONFIG.SYS is unchanged: the disk is full; the new "
                                     "text is in C:\\CONFIG.$$$"),
                  std::string::npos)
            << result.errors;
        EXPECT_TRUE(result.trace.first_screen_with("WENK SETUP 1.5")) << result.errors;
    }
}

} // namespace
} // namespace setup_test
