// The source-disk scan and the module installation, disk by disk.
#include "setup_fixture.hpp"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view interpreter_switch = "/C ";

// The command lines the installer ran through the command interpreter, in order.
std::vector<std::string> command_lines(const Trace& trace) {
    std::vector<std::string> lines;
    for (const std::string& tail : trace.exec_tails()) {
        if (tail.starts_with(interpreter_switch)) {
            lines.push_back(tail.substr(interpreter_switch.size()));
        }
    }
    return lines;
}

// Keys from the start to the first scan, the target drive C: coming from the command tail.
std::string to_first_scan() {
    return std::string(past_the_panels) + "x";
}

// One scan of the disk to C:, then Esc at the prompt that follows it.
RunResult scan_once(SetupRun run) {
    return run.tail_words({"c"}).keys(to_first_scan() + "<Esc>").run();
}

// After the last command the disk prompt is drawn again at once.
::testing::AssertionResult disk_prompt_came_back(const Trace& trace) {
    const std::vector<Screen> at_keys = trace.screens_at("key");
    if (at_keys.empty()) {
        return ::testing::AssertionFailure() << "no key was read";
    }
    if (!at_keys.back().contains(" Place a WENK Disk into Drive A: ")) {
        return ::testing::AssertionFailure() << "the last key was read without the disk prompt";
    }
    return ::testing::AssertionSuccess();
}

// Function 39h never ran (needs --trace-dos).
void expect_no_directory_made(const Trace& trace) {
    for (const auto& call : trace.of_type("dos")) {
        EXPECT_NE(call.at("function"), "39") << "no directory is made";
    }
}

TEST_F(SetupFixture, DiskWithoutArchivesIsReportedAndTheDiskPromptComesBack) {
    put_on_disk({"README.TXT", "WENKIE.ZIP"});
    const RunResult result =
        installer().tail_words({"c"}).keys(to_first_scan() + "<nokey:25000>x<Esc>").run();
    EXPECT_EQ(result.status, 0);
    // As the rising tones start: the scan's blanks took away row 19's prompt and left the
    // start of row 18 alone.
    const std::optional<Screen> report = result.trace.first_screen_with("No WENK Files");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text(18, 5, 32), "No WENK Files found on Drive A:!");
    EXPECT_TRUE(report->attributes_are(18, 5, 32, attribute::white_on_blue));
    EXPECT_EQ(report->text(18, 4, 1), shown(std::string(1, setup::cp437::small_square)));
    for (int row = 19; row <= 21; ++row) {
        EXPECT_EQ(report->row_text(row), blanks(80)) << "row " << row;
    }
    EXPECT_EQ(report->text(22, 1, 4), blanks(4));
    const std::vector<std::uint32_t> tones = result.trace.tone_hz();
    ASSERT_GE(tones.size(), 65u);
    EXPECT_EQ(std::vector<std::uint32_t>(tones.begin() + 45, tones.begin() + 65), rising_tones(20));
    const std::optional<Screen> waiting = result.trace.first_screen_where([](const Screen& screen) {
        return screen.text(19, 5, 28) == "Press any key to continue...";
    });
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->attributes_are(19, 5, 28, attribute::blinking_white_on_black));
    // After 25,000 polls the post-scan prompt; x there redraws the disk prompt.
    const std::optional<Screen> post_scan = result.trace.first_screen_with("Press  Esc  to EXIT");
    ASSERT_TRUE(post_scan);
    EXPECT_EQ(post_scan->text(18, 5, 59),
              "Press  Esc  to EXIT/QUIT, else any other key to continue...");
    const std::vector<Screen> at_keys = result.trace.screens_at("key");
    ASSERT_EQ(at_keys.size(), 5u);
    EXPECT_TRUE(at_keys[4].contains(" Place a WENK Disk into Drive A: "));
    EXPECT_TRUE(command_lines(result.trace).empty());
}

struct SearchCase {
    std::string name;
    std::vector<std::string> files;
    std::string found;
    std::vector<std::string> commands_after_clearing;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class SearchOrder : public SetupFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchOrder, TakesTheFirstArchiveOfTheSearchList) {
    for (const std::string& file : GetParam().files) {
        write_file(drive_a / file, "");
    }
    const RunResult result = scan_once(installer());
    const std::optional<Screen> found = result.trace.first_screen_with("Found A:");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text(20, 5, int(GetParam().found.size()) + 6), "Found " + GetParam().found);
    EXPECT_TRUE(found->attributes_are(20, 5, 6, attribute::yellow_on_black));
    const std::vector<std::string> lines = command_lines(result.trace);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              GetParam().commands_after_clearing);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SearchOrder,
    ::testing::Values(
        SearchCase{"Menu",
                   {"MENU.BAT", "WENKUE.EXE", "WENKSM.EXE", "WENKCK.EXE", "WENKME.EXE"},
                   "A:WENKME.EXE",
                   {"C:", "CD\\WENK", "A:WENKME -O", "A:WENKCK -O", "A:WENKSM -O",
                    "COPY A:MENU.BAT", "A:WENKUE -O"}},
        SearchCase{"PointOfSaleBoth",
                   {"WENKPS.EXE", "WENKPD.EXE"},
                   "A:WENKPD.EXE",
                   {"C:", "CD\\WENKPOS", "A:WENKPD", "A:WENKPS"}},
        SearchCase{"PointOfSaleSecondOnly",
                   {"WENKPS.EXE"},
                   "A:WENKPS.EXE",
                   {"C:", "CD\\WENKPOS", "A:WENKPS", "A:WENKPD"}},
        SearchCase{"SystemFilesAfterDocuments",
                   {"WENKSM.EXE", "WENKWD.EXE"},
                   "A:WENKSM.EXE",
                   {"C:", "CD\\WENK", "A:WENKSM -O", "A:WENKNEW -O"}},
        SearchCase{"Update", {"WENKUE.EXE"}, "A:WENKUE.EXE", {"C:", "CD\\WENK", "A:WENKUE"}},
        SearchCase{"Screens", {"WENKSCRN.EXE"}, "A:WENKSCRN.EXE", {"C:", "CD\\WENK", "COPY A:\\"}},
        SearchCase{"Shipping", {"WENKSE.EXE"}, "A:WENKSE.EXE", {"C:", "CD\\WENKLOG", "A:WENKSE"}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(SetupFixture, ArchiveInASubdirectoryIsNotFound) {
    fs::create_directories(drive_a / "WENK");
    write_file(drive_a / "WENK" / "WENKIE.EXE", "");
    const RunResult result =
        installer().tail_words({"c"}).keys(to_first_scan() + "<Esc><Esc>").run();
    EXPECT_TRUE(result.trace.first_screen_with("No WENK Files"));
    EXPECT_FALSE(result.trace.first_screen_with("Found"));
}

TEST_F(SetupFixture, ArchiveWithoutAnEntryShowsErrorAndRunsNothing) {
    const RunResult result = scan_once(installer_with_disk(sample_disk("ce")).flag("--trace-dos"));
    EXPECT_EQ(result.status, 0);
    const std::optional<Screen> error = result.trace.first_screen_with("Error ****");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(20, 5, 10), "Error ****");
    EXPECT_TRUE(error->attributes_are(20, 5, 10, attribute::white_on_black));
    // The blanks took the "Found" line away (it stands only until then, with no key look or
    // tone to show it in the trace).
    EXPECT_EQ(error->text(20, 15, 66), blanks(66));
    EXPECT_EQ(error->row_text(19), blanks(80));
    EXPECT_TRUE(command_lines(result.trace).empty());
    expect_no_directory_made(result.trace);
    // Alert tones twice over between the disk prompt's buzz and the post-scan prompt's.
    const std::vector<std::uint32_t> tones = result.trace.tone_hz();
    ASSERT_EQ(tones.size(), 45u + 90u + 45u);
    EXPECT_EQ(std::vector<std::uint32_t>(tones.begin() + 45, tones.begin() + 135), alert_tones(2));
    // Then the screen is cleared in bright white on black for the post-scan prompt.
    const std::optional<Screen> post_scan = result.trace.first_screen_with("Press  Esc  to EXIT");
    ASSERT_TRUE(post_scan);
    EXPECT_EQ(post_scan->row_text(1), blanks(80));
    EXPECT_TRUE(post_scan->attributes_are(1, 1, 80, attribute::white_on_black));
}

TEST_F(SetupFixture, MenuArchiveRunsItsNineCommandsAroundTheDirectoryAndCheckFile) {
    const RunResult result =
        scan_once(installer_with_disk(sample_disk("menu")).flag("--trace-dos"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installer_exit_code(result.trace), 0);
    EXPECT_EQ(
        command_lines(result.trace),
        (std::vector<std::string>{"C:", "CD\\", "C:", "CD\\WENK", "A:WENKME -O", "A:WENKCK -O",
                                  "A:WENKSM -O", "COPY A:MENU.BAT", "A:WENKUE -O"}));
    // Between the second and third command the installer itself (no child running) makes
    // the directory, then tests the check file.
    std::vector<std::string> between;
    int commands_seen = 0;
    int programs_running = 0;
    for (const auto& line : result.trace.lines) {
        const std::string type = line.at("type");
        if (type == "exec") {
            ++programs_running;
            commands_seen += line.at("tail").get<std::string>().starts_with("/C ") ? 1 : 0;
        } else if (type == "exit") {
            --programs_running;
        } else if (type == "dos" && commands_seen == 2 && programs_running == 1 &&
                   line.contains("subject")) {
            const std::string function = line.at("function");
            if (function == "39" || function == "3D") {
                between.push_back(function + " " + line.at("subject").get<std::string>());
            }
        }
    }
    ASSERT_EQ(between.size(), 2u);
    EXPECT_EQ(between[0], "39 WENK");
    EXPECT_EQ(between[1], "3D C:\\WENK\\WENKMENU.EXE");
    // The screen is cleared in black on red before the third command starts.
    const std::vector<Screen> at_exec = result.trace.screens_at("exec");
    std::vector<Screen> at_commands;
    const auto execs = result.trace.of_type("exec");
    for (std::size_t i = 0; i < execs.size(); ++i) {
        if (execs[i].at("tail").get<std::string>().starts_with("/C ")) {
            at_commands.push_back(at_exec[i]);
        }
    }
    ASSERT_EQ(at_commands.size(), 9u);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_TRUE(at_commands[2].attributes_are(row, 1, 80, 0x40)) << "row " << row;
    }
    EXPECT_EQ(at_commands[2].cursor_row, 1);
    EXPECT_EQ(at_commands[2].cursor_column, 1);
    EXPECT_FALSE(at_commands[2].contains("REPLACING"));
    EXPECT_TRUE(fs::is_directory(drive_c / "WENK"));
    EXPECT_TRUE(disk_prompt_came_back(result.trace));
}

// The screen stays as the installer left it; stderr says afterwards what went where.
TEST_F(SetupFixture, AfterTheRunStderrSaysWhichArchivesWereInstalledWhere) {
    const RunResult result = scan_once(installer_with_disk(sample_disk("menu")));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find("setup: installed WENKME.EXE into C:\\WENK\n"
                                 "setup: installed WENKCK.EXE into C:\\WENK\n"
                                 "setup: installed WENKSM.EXE into C:\\WENK\n"
                                 "setup: installed WENKUE.EXE into C:\\WENK\n"),
              std::string::npos)
        << result.errors;
}

TEST_F(SetupFixture, SecondInstallOfADiskWarnsOfTheExistingFile) {
    const RunResult result = installer_with_disk(sample_disk("inventory"))
                                 .tail_words({"c"})
                                 // The archive asks before it overwrites: all.
                                 .keys(to_first_scan() + "xa<Esc>")
                                 .run();
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = command_lines(result.trace);
    const std::vector<std::string> once{"C:", "CD\\", "C:", "CD\\WENKINV", "A:WENKIE"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(lines, twice);
    EXPECT_TRUE(fs::exists(drive_c / "WENKINV" / "WENKINV.EXE"));
    const std::optional<Screen> warning =
        result.trace.first_screen_with("REPLACING EXISTING FILE!");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text(20, 5, 24), "REPLACING EXISTING FILE!");
    EXPECT_TRUE(warning->attributes_are(20, 5, 24, attribute::yellow_on_black));
    // Disk prompt buzz, first install, buzz, warning alert, buzz again.
    const std::vector<std::uint32_t> tones = result.trace.tone_hz();
    ASSERT_EQ(tones.size(), 45u + 45u + 45u + 45u);
    EXPECT_EQ(std::vector<std::uint32_t>(tones.begin() + 90, tones.begin() + 135), alert_tones(1));
}

TEST_F(SetupFixture, ModuleDirectoryGoesInTheRootWhateverTheCurrentDirectory) {
    fs::create_directories(drive_c / "OLD" / "DEEP");
    put_on_disk({"WENKZE.EXE"});
    const RunResult result =
        scan_once(SetupRun()
                      .drive("C=" + drive_c.string() + ",free=2000000,cwd=\\OLD\\DEEP")
                      .drive("A=" + drive_a.string()));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_directory(drive_c / "WENKORD"));
    EXPECT_FALSE(fs::exists(drive_c / "OLD" / "DEEP" / "WENKORD"));
}

TEST_F(SetupFixture, MissingSecondArchiveIsTheCommandInterpretersAffair) {
    fs::copy_file(sample_disk("pos") / "WENKPD.EXE", drive_a / "WENKPD.EXE");
    const RunResult result = scan_once(installer());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        command_lines(result.trace),
        (std::vector<std::string>{"C:", "CD\\", "C:", "CD\\WENKPOS", "A:WENKPD", "A:WENKPS"}));
    EXPECT_TRUE(fs::exists(drive_c / "WENKPOS" / "WENKPOS.DOC"));
    EXPECT_TRUE(disk_prompt_came_back(result.trace));
}

TEST_F(SetupFixture, ScreenDiskIsCopiedIntoTheMenuDirectory) {
    const RunResult result = scan_once(installer_with_disk(sample_disk("screen")));
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = command_lines(result.trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "COPY A:\\");
    EXPECT_TRUE(fs::exists(drive_c / "WENK" / "WENKSCRN.EXE"));
    EXPECT_TRUE(fs::exists(drive_c / "WENK" / "WENK1.SCR"));
}

// A critical error of the installer's own (making the directory on a write-protected target)
// ends it at once; the configuration step's failure on the same drive did not.
TEST_F(SetupFixture, WriteProtectedTargetEndsTheInstallerAtTheDirectory) {
    put_on_disk({"WENKIE.EXE"});
    const RunResult result = scan_once(SetupRun()
                                           .drive("C=" + drive_c.string() + ",free=2000000,ro")
                                           .drive("A=" + drive_a.string()));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installer_exit_code(result.trace), 0);
    EXPECT_FALSE(result.trace.halt_reason());
    EXPECT_EQ(command_lines(result.trace), (std::vector<std::string>{"C:", "CD\\"}));
    EXPECT_FALSE(fs::exists(drive_c / "WENKINV"));
    EXPECT_NE(result.errors.find("setup: the installer was ended by its failure rule: the disk is "
                                 "write-protected\n"),
              std::string::npos)
        << result.errors;
}

TEST_F(SetupFixture, CommandInterpreterMissingFromTheDiskEndsTheInstaller) {
    put_on_disk({"WENKIE.EXE"});
    const RunResult result =
        scan_once(installer().option("--env", "COMSPEC=A:\\COMMAND.COM").flag("--trace-dos"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installer_exit_code(result.trace), 0);
    EXPECT_FALSE(result.trace.halt_reason());
    EXPECT_FALSE(fs::exists(drive_c / "WENKINV"));
    expect_no_directory_made(result.trace);
    // It ends where it stood: the "Found" line still on screen, no exit wipe.
    const std::optional<Screen> last = result.trace.last_screen();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(20, 5, 18), "Found A:WENKIE.EXE");
}

// Timer ticks from the start of the program at `dos_path` to its end, in the trace.
double ticks_running(const Trace& trace, std::string_view dos_path) {
    std::optional<double> start;
    int depth = 0;
    for (const nlohmann::json& line : trace.lines) {
        if (line.at("type") == "exec") {
            if (!start && line.at("program") == dos_path) {
                start = line.at("t").get<double>();
                depth = 0;
            }
            ++depth;
        } else if (line.at("type") == "exit" && start && --depth == 0) {
            return line.at("t").get<double>() - *start;
        }
    }
    return -1;
}

// The menu disk's first archive, read from the diskette and unpacked at the period's pace;
// --fast-disks gives the time it took before disks had a time of their own.
TEST_F(SetupFixture, AnInstallTakesEmulatedSecondsAndFarFewerWithFastDisks) {
    const RunResult timed = scan_once(installer_with_disk(sample_disk("menu")));
    const RunResult fast = scan_once(installer_with_disk(sample_disk("menu")).flag("--fast-disks"));
    ASSERT_EQ(timed.status, 0);
    ASSERT_EQ(fast.status, 0);
    const double timed_ticks = ticks_running(timed.trace, "A:\\WENKME.EXE");
    const double fast_ticks = ticks_running(fast.trace, "A:\\WENKME.EXE");
    EXPECT_GT(timed_ticks, 9.0) << "half a second";
    EXPECT_GE(fast_ticks, 0.0);
    EXPECT_LT(fast_ticks, 0.5);
}

// A file the archive could not write is on the screen among the other lines, and listed on
// stderr at the end with the archive that could not write it.
TEST_F(SetupFixture, FilesAnArchiveCouldNotWriteAreListedOnStderr) {
    const fs::path target = drive_c / "WENKINV";
    fs::create_directories(target);
    write_file(target / "WENKINV.EXE", "old");
    // Read-only, and in a read-only folder: as root only the file's own mode refuses.
    fs::permissions(target / "WENKINV.EXE", fs::perms::owner_read);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult result = installer_with_disk(sample_disk("inventory"))
                                 .tail_words({"c"})
                                 .keys(to_first_scan() + "a<Esc>")
                                 .run();
    fs::permissions(target, fs::perms::owner_all);
    fs::permissions(target / "WENKINV.EXE", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find(
                  "setup: A:\\WENKIE.EXE: Failed: WENKINV.EXE (cannot create, DOS error 5)\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(
        result.errors.find(
            "setup: WENKIE.EXE into C:\\WENKINV: cut short: files that could not be written\n"),
        std::string::npos)
        << result.errors;
    EXPECT_TRUE(result.trace.first_screen_with("Failed: WENKINV.EXE"));
}

// What stderr says afterwards when DOS turned the installer's questions away, while the screen
// showed only tones; and that an install says nothing of the kind.
struct ReportCase {
    std::string name;
    std::string drive_a; // empty: a floppy drive with no disk
    std::string keys;
    std::string said;
    std::string environment; // one --env NAME=VALUE, if any
};

class ReportOfRefusals : public SetupFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportOfRefusals, StderrSaysWhyAfterTheRun) {
    const ReportCase& c = GetParam();
    const std::string disk = c.drive_a.empty() ? "" : sample_disk(c.drive_a).string();
    SetupRun run = SetupRun()
                       .drive("C=" + drive_c.string() + ",free=2000000")
                       .drive("A=" + disk)
                       .keys(std::string(past_the_panels) + c.keys);
    if (!c.environment.empty()) {
        run.option("--env", c.environment);
    }
    const RunResult result = run.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
    if (c.said.starts_with("setup: installed")) {
        EXPECT_EQ(result.errors.find("drive"), std::string::npos) << result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ReportOfRefusals,
    ::testing::Values(ReportCase{"UnknownTargetLetter", "menu", "q<Enter>c<Enter>x<Esc>",
                                 "setup: drive Q: is not there\n", ""},
                      ReportCase{"EmptyDriveA", "", "c<Enter>x<Esc>",
                                 "setup: no disk in drive A:\n", ""},
                      ReportCase{"Installs", "menu", "c<Enter>x<Esc>",
                                 "setup: installed WENKME.EXE into C:\\WENK\n", ""},
                      // The failure rule ends the installer at its first command, with status 0.
                      ReportCase{"CommandInterpreterMissing", "menu", "c<Enter>x<Esc>",
                                 "setup: DOS could not run NOPE.COM: the file is not there\n",
                                 "COMSPEC=C:\\NOPE.COM"}),
    [](const auto& test_case) { return test_case.param.name; });

} // namespace
} // namespace setup_test
