// The installer's main flow from start to exit, run as a user runs it.
#include "setup_fixture.hpp"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// The blank at the end belongs to the prompt: the answer is typed right after it. At 35 characters
// from column 5, the first letter of the answer stands in column 40.
constexpr std::string_view drive_prompt = "Enter Your Target Drive (ie C:): ? ";
constexpr std::string_view wrong_version = "WRONG DOS VERSION!   REQUIRES DOS 3.3 OR ABOVE!";

// Tells the panel by the corner of its double frame at row 4, column 1. The directory panel has a
// solid block in that cell, so the two cannot be mixed up.
bool is_vendor_panel(const Screen& screen) {
    return screen.text(4, 1, 1) == shown(std::string(1, setup::cp437::double_top_left));
}

bool is_directory_panel(const Screen& screen) {
    return screen.text(5, 4, 12) == "This program";
}

// The first screen that shows the free space line, or nothing if the run never got that far.
// Callers must check it before they read from it.
std::optional<Screen> disk_prompt_screen(const Trace& trace) {
    return trace.first_screen_with("Available Disk Space on Target Drive");
}

struct VersionCase {
    std::string version;
    bool refused;
};

void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << "DOS " << c.version;
}

class DosVersion : public SetupFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DosVersion, BelowThreeThirtyShowsTheMessageAndEnds) {
    // No keys are given. An accepted version therefore waits at the vendor panel until the tick
    // limit, while a refused one ends by itself before that.
    const RunResult result = installer().option("--dos", GetParam().version).max_ticks(60).run();
    const std::optional<Screen> vendor = result.trace.first_screen_with("WENK SETUP 1.5");
    if (GetParam().refused) {
        // A refusal is an ordinary end: both the run and the installer report 0.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(installer_exit_code(result.trace), 0);
        // The whole list of tones is compared, so exactly one alert sounds and nothing else does.
        EXPECT_EQ(result.trace.tone_hz(), alert_tones(1));
        const std::optional<Screen> last = result.trace.last_screen();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->text(2, 1, int(wrong_version.size())), wrong_version);
        EXPECT_TRUE(last->attributes_are(2, 1, int(wrong_version.size()),
                                         attribute::blinking_yellow_on_black));
        // The message stands on row 2 with an empty row above it, and it is still on the screen
        // when the program has ended.
        EXPECT_EQ(last->row_text(1), blanks(80));
        EXPECT_FALSE(vendor);
        // The configuration step comes after the version check.
        EXPECT_FALSE(fs::exists(drive_c / "CONFIG.SYS"));
    } else {
        EXPECT_TRUE(vendor);
        EXPECT_FALSE(result.trace.first_screen_with(std::string(wrong_version)));
    }
}

// 3.20 and 3.30 lie on either side of the limit, and 4.00 shows that a higher major version with a
// lower minor one passes.
INSTANTIATE_TEST_SUITE_P(Versions, DosVersion,
                         ::testing::Values(VersionCase{"3.20", true}, VersionCase{"3.30", false},
                                           VersionCase{"4.00", false},
                                           // DOS 1 has no version call: it counts as 1.00.
                                           VersionCase{"0.00", true}));

TEST_F(SetupFixture, PanelsShowTheirLayoutAndEachEndsWithAKey) {
    // The two blanks end one panel each and Esc leaves the disk prompt. The drive in the tail
    // keeps the drive question from coming up and taking one of these keys.
    const RunResult result = installer().tail_words({"c"}).keys("  <Esc>").run();
    EXPECT_EQ(result.status, 0);
    const std::optional<Screen> vendor = result.trace.first_screen_with("WENK SETUP 1.5");
    ASSERT_TRUE(vendor);
    ASSERT_TRUE(is_vendor_panel(*vendor));
    EXPECT_EQ(vendor->text(1, 5, 14), "WENK SETUP 1.5");
    EXPECT_TRUE(vendor->attributes_are(1, 5, 72, attribute::yellow_on_black));
    EXPECT_EQ(vendor->text(2, 5, 72), shown(std::string(72, setup::cp437::single_horizontal)));
    EXPECT_TRUE(vendor->attributes_are(2, 5, 72, 0x04));
    for (int row = 4; row <= 21; ++row) {
        // Only row 11 is split around the mark, into columns 1 to 57 and 59 to 79. For the other
        // rows mark is 80, so the first check alone covers columns 1 to 79.
        const int mark = row == 11 ? 58 : 80; // the blinking mark
        EXPECT_TRUE(vendor->attributes_are(row, 1, mark - 1, attribute::white_on_blue)) << row;
        EXPECT_TRUE(vendor->attributes_are(row, mark + 1, 79 - mark, attribute::white_on_blue))
            << row;
        // The frame is 79 columns wide, which leaves the last column of the screen empty.
        EXPECT_EQ(vendor->text(row, 80, 1), " ") << "row " << row;
    }
    EXPECT_EQ(vendor->text(4, 1, 79), shown(setup::cp437::double_top_left +
                                            std::string(77, setup::cp437::double_horizontal) +
                                            setup::cp437::double_top_right));
    EXPECT_EQ(vendor->text(21, 1, 79), shown(setup::cp437::double_bottom_left +
                                             std::string(77, setup::cp437::double_horizontal) +
                                             setup::cp437::double_bottom_right));
    EXPECT_EQ(vendor->text(11, 58, 1), "*");
    EXPECT_EQ(vendor->attribute(11, 58), 0x9C); // blinking light red on blue
    EXPECT_EQ(vendor->text(24, 5, 28), "Press any key to continue...");
    EXPECT_TRUE(vendor->attributes_are(24, 5, 28, attribute::blinking_yellow_on_black));

    // The screens as they stood when each key was taken, in order. The first key must find the
    // vendor panel and the second the directory panel.
    const std::vector<Screen> keys = result.trace.screens_at("key");
    ASSERT_GE(keys.size(), 2u);
    EXPECT_TRUE(is_vendor_panel(keys[0]));
    const Screen& directory = keys[1];
    ASSERT_TRUE(is_directory_panel(directory));
    EXPECT_TRUE(directory.attributes_are(2, 5, 72, 0x09));
    const std::string side = shown(std::string(1, setup::cp437::full_block));
    // One block, 76 half blocks and one block make the 78 columns of this frame.
    EXPECT_EQ(directory.text(4, 1, 78),
              side + shown(std::string(76, setup::cp437::upper_half_block)) + side);
    // Column 40 is the divider between the two lists: it branches off the double line on row 7 and
    // runs down as a single line.
    EXPECT_EQ(directory.text(7, 40, 1),
              shown(std::string(1, setup::cp437::double_horizontal_single_down)));
    EXPECT_EQ(directory.text(12, 40, 1), shown(std::string(1, setup::cp437::single_vertical)));
    EXPECT_EQ(directory.text(20, 2, 76), shown(std::string(76, setup::cp437::light_shade)));
    EXPECT_EQ(directory.text(6, 4, 12), "directories:");
    EXPECT_TRUE(directory.attributes_are(5, 4, 70, attribute::white_on_black));
    // Point of Sale and Rental POS share one directory.
    struct Entry {
        int row, column;
        std::string_view text;
    };
    // Entries from both lists, the left one from column 4 and the right one from column 43.
    for (const Entry& entry :
         {Entry{8, 4, "\\WENKINV\\   (Inventory)"}, Entry{9, 4, "\\WENKPOS\\   (Point of Sale)"},
          Entry{18, 4, "\\WENKLU\\    (Database LookUp)"},
          Entry{8, 43, "\\WENKEOP\\   (End of Period/Purge)"},
          Entry{11, 43, "\\WENKPOS\\   (Rental POS)"},
          Entry{13, 43, "\\WENK\\      (Menu, Update, Clock)"},
          Entry{17, 43, "\\WENKMEM\\   (Membership)"}}) {
        // Reads just as many cells as the expected text has, so the blanks that line up the names
        // in brackets are compared too.
        EXPECT_EQ(directory.text_as_long_as(entry.row, entry.column, entry.text), entry.text);
        EXPECT_TRUE(directory.attributes_are(entry.row, entry.column, int(entry.text.size()),
                                             attribute::yellow_on_black));
    }
    EXPECT_EQ(directory.text(24, 5, 28), "Press any key to continue...");
}

// A key script, and whether the vendor panel is still there to take its x.
struct PanelWaitCase {
    std::string keys;
    bool key_taken_by_vendor_panel;
};

void PrintTo(const PanelWaitCase& c, std::ostream* out) {
    *out << c.keys;
}

class PanelWait : public SetupFixture, public ::testing::WithParamInterface<PanelWaitCase> {};

// The vendor panel polls exactly 25,000 times: a key that comes at the 25,000th look is left
// for the directory panel, one that is waiting by then is taken.
TEST_P(PanelWait, EndsAfterTwentyFiveThousandPollsWithoutAKey) {
    const RunResult result = installer().tail_words({"c"}).keys(GetParam().keys).run();
    const std::vector<Screen> keys = result.trace.screens_at("key");
    ASSERT_FALSE(keys.empty());
    // The first key taken shows the answer: the screen behind it is the panel that was still
    // waiting for a key. The second check rules out any other screen.
    EXPECT_EQ(is_vendor_panel(keys[0]), GetParam().key_taken_by_vendor_panel);
    EXPECT_EQ(is_directory_panel(keys[0]), !GetParam().key_taken_by_vendor_panel);
}

// After 24,998 empty looks the x is there for look 24,999 and ends the vendor panel, so a blank is
// needed for the directory panel. After 24,999 the vendor panel gives up, the x ends the directory
// panel instead, and the script needs no blank.
INSTANTIATE_TEST_SUITE_P(Polls, PanelWait,
                         ::testing::Values(PanelWaitCase{"<nokey:24998>x <Esc>", true},
                                           PanelWaitCase{"<nokey:24999>x<Esc>", false}));

// A way to name the target drive and the drive the installer should settle on. refusals counts the
// drives turned down on the way there.
struct TargetCase {
    std::string name;
    std::vector<std::string> tail_words;
    std::optional<std::string> exact_tail;
    std::string answers; // typed at the prompt, when it comes
    bool prompted;
    int refusals;
    std::string drive;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class TargetDrive : public SetupFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetDrive, ComesFromTheTailOrThePrompt) {
    const TargetCase& c = GetParam();
    SetupRun run = installer().tail_words(c.tail_words);
    // Set where the blanks around the tail matter, which a list of words cannot express.
    if (c.exact_tail) {
        run.exact_tail(*c.exact_tail);
    }
    // The answers come after the keys for both panels. Where no question is expected they are
    // empty, so that Esc is the next key the disk prompt gets.
    const RunResult result = run.keys(std::string(past_the_panels) + c.answers + "<Esc>").run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.trace.first_screen_with(drive_prompt).has_value(), c.prompted);
    const std::optional<Screen> prompt = disk_prompt_screen(result.trace);
    ASSERT_TRUE(prompt);
    // The drive is shown as a capital letter with a colon, however it was typed: "d" in the tail
    // gives "D:".
    EXPECT_EQ(prompt->text(6, 5, 43), "Available Disk Space on Target Drive (" + c.drive + "): ");
    // Each refusal sounds the alert three times before the disk prompt's buzz.
    const std::vector<std::uint32_t> tones = result.trace.tone_hz();
    const std::vector<std::uint32_t> alerts = alert_tones(3 * c.refusals);
    // Checked first, because the range built below would otherwise reach past the end of the list.
    ASSERT_GE(tones.size(), alerts.size());
    EXPECT_EQ(std::vector<std::uint32_t>(tones.begin(), tones.begin() + long(alerts.size())),
              alerts);
    // The tone right after the expected alerts must already be the low buzz, so one refusal too
    // many would fail here.
    EXPECT_LT(tones.at(alerts.size()), 100u); // then the buzz
}

// Only a bare letter, or a list that starts with one, is taken from the tail; a path, a floppy
// letter or blanks around the drive lead to the question. At the question leading blanks are
// skipped and the first letter counts, so "  dx" means D:.
INSTANTIATE_TEST_SUITE_P(
    Drives, TargetDrive,
    ::testing::Values(
        TargetCase{"LetterFromTail", {"d"}, {}, "", false, 0, "D:"},
        TargetCase{"ListFromTail", {"C,D"}, {}, "", false, 0, "C:"},
        TargetCase{"PathInTailIsAsked", {"c:\\"}, {}, "d<Enter>", true, 0, "D:"},
        TargetCase{"FloppyInTailIsAsked", {"A:"}, {}, "c<Enter>", true, 0, "C:"},
        TargetCase{"LetterBInTailIsAsked", {"B"}, {}, "c<Enter>", true, 0, "C:"},
        TargetCase{"TrailingBlankIsAsked", {}, " C: ", "d<Enter>", true, 0, "D:"},
        TargetCase{"AnswerTakesFirstLetter", {}, {}, "  dx<Enter>", true, 0, "D:"},
        TargetCase{"BackspaceEdits", {}, {}, "x<BS>c<Enter>", true, 0, "C:"},
        // An empty answer asks about Z:, the digit 1 about Q:; neither exists here.
        TargetCase{"EmptyAnswerIsRefused", {}, {}, "<Enter>c<Enter>", true, 1, "C:"},
        TargetCase{"DigitAnswerIsRefused", {}, {}, "1<Enter>d<Enter>", true, 1, "D:"},
        // A refused drive from the tail is asked for instead, or the screen would repeat.
        TargetCase{"RefusedTailIsAsked", {"E"}, {}, "c<Enter>", true, 1, "C:"}),
    [](const auto& test_case) { return test_case.param.name; });

struct FreeSpaceCase {
    std::string free;
    bool refused;
};

void PrintTo(const FreeSpaceCase& c, std::ostream* out) {
    *out << "free=" << c.free;
}

class FreeSpace : public SetupFixture, public ::testing::WithParamInterface<FreeSpaceCase> {};

// Drive E has the amount under test and C is the way out. If E is refused the question comes again
// and is answered with c; if it is accepted, the first disk prompt screen already names E and the
// keys left over do not matter.
TEST_P(FreeSpace, NeedsAMillionBytes) {
    const RunResult result =
        installer()
            .drive("E=" + folder.folder("e").string() + ",free=" + GetParam().free)
            .keys(std::string(past_the_panels) + "e<Enter>c<Enter><Esc>")
            .run();
    const std::optional<Screen> prompt = disk_prompt_screen(result.trace);
    ASSERT_TRUE(prompt);
    // The line starts in column 5 and has 38 characters up to the bracket, so the drive stands in
    // columns 43 and 44.
    EXPECT_EQ(prompt->text(6, 43, 2), GetParam().refused ? "C:" : "E:");
    if (!GetParam().refused) {
        // The number is set to the right in 15 cells: nine characters after six blanks. Together
        // with the 43 characters before it that makes the 58 cells checked next.
        EXPECT_EQ(prompt->text(6, 48, 15), "      1,000,000");
        EXPECT_TRUE(prompt->attributes_are(6, 5, 58, attribute::green_on_black));
    }
}

// One byte below the limit is refused and the limit itself is enough.
INSTANTIATE_TEST_SUITE_P(Boundary, FreeSpace,
                         ::testing::Values(FreeSpaceCase{"999999", true},
                                           FreeSpaceCase{"1000000", false}));

TEST_F(SetupFixture, FloppyWithoutADiskAsTargetEndsTheProgramAtOnce) {
    // An empty folder in "A=" gives a drive with no disk in it. The script holds no Esc, so the
    // program has to end without one.
    const RunResult result = SetupRun()
                                 .drive("C=" + drive_c.string() + ",free=2000000")
                                 .drive("A=")
                                 .keys(std::string(past_the_panels) + "a<Enter>")
                                 .run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installer_exit_code(result.trace), 0);
    // No halt reason means the program ended by itself and was not stopped by a limit of the run.
    EXPECT_FALSE(result.trace.halt_reason());
    // Neither the alert of a refused drive nor the buzz of the disk prompt is heard.
    EXPECT_TRUE(result.trace.tone_hz().empty());
    const std::optional<Screen> last = result.trace.last_screen();
    ASSERT_TRUE(last);
    // The question and the typed letter are still there, so this way out does not wipe the screen.
    // The one extra cell read is the answer.
    EXPECT_EQ(last->text(22, 5, int(drive_prompt.size()) + 1), std::string(drive_prompt) + "a");
}

TEST_F(SetupFixture, DiskPromptShowsTheScreenVersionAndFreeSpace) {
    const RunResult result = installer()
                                 .option("--dos", "3.30")
                                 .tail_words({"d"})
                                 .keys(std::string(past_the_panels) + "<Esc>")
                                 .run();
    const std::optional<Screen> prompt = disk_prompt_screen(result.trace);
    ASSERT_TRUE(prompt);
    // The version is shown with three decimals, so 3.30 appears as 3.300.
    EXPECT_EQ(prompt->text(4, 5, 19), "DOS Version:  3.300");
    EXPECT_TRUE(prompt->attributes_are(4, 5, 19, attribute::green_on_black));
    EXPECT_EQ(prompt->text(6, 5, 58), "Available Disk Space on Target Drive (D:):       3,000,000");
    EXPECT_EQ(prompt->text(1, 5, 14), "WENK SETUP 1.5");
    EXPECT_TRUE(prompt->attributes_are(2, 5, 72, attribute::green_on_black));
    // The std::string in the middle makes both plus signs join text; a char added to a plain
    // literal would move a pointer instead. A block on each side of 13 cells fills columns 58 to
    // 72.
    EXPECT_EQ(
        prompt->text(10, 58, 15),
        shown(setup::cp437::full_block + std::string("    WENK     ") + setup::cp437::full_block));
    // The 13 cells between the two side blocks, which have other colours.
    EXPECT_TRUE(prompt->attributes_are(10, 59, 13, 0x1E));
    EXPECT_TRUE(prompt->attributes_are(13, 59, 13, 0x17));
    EXPECT_EQ(prompt->attribute(15, 71), attribute::blinking_white_on_black);
    EXPECT_EQ(prompt->text(18, 4, 1), shown(std::string(1, setup::cp437::small_square)));
    EXPECT_EQ(prompt->attribute(18, 4), 0x88);
    // The same words in the same place as after an animation cycle, so the cycle changes their
    // colours but leaves the text as first drawn.
    EXPECT_EQ(prompt->text(18, 5, 33), " Place a WENK Disk into Drive A: ");
    EXPECT_TRUE(prompt->attributes_are(18, 5, 33, attribute::white_on_blue));
    EXPECT_EQ(prompt->text(19, 5, 37), " Press any key when ready to start...");
    EXPECT_TRUE(prompt->attributes_are(19, 5, 37, 0x04));
    EXPECT_EQ(prompt->text(8, 2, 1), shown(std::string(1, setup::cp437::full_block)));
    EXPECT_EQ(prompt->text(15, 2, 26), "     Business Applications");
    EXPECT_TRUE(prompt->attributes_are(15, 2, 26, 0x0C));
}

TEST_F(SetupFixture, KeyTypedAheadIsTakenAfterTheFirstAnimationCycle) {
    // The x is put in the keyboard buffer before the prompt looks for a key. As it starts a scan,
    // two more keys are needed: one after the scan's message and one at the post-scan prompt.
    const RunResult result = installer()
                                 .tail_words({"c"})
                                 .keys(std::string(past_the_panels) + "<type:x><Esc><Esc>")
                                 .run();
    const std::vector<nlohmann::json> lines = result.trace.lines;
    const std::vector<Screen> at_keys = result.trace.screens_at("key");
    ASSERT_GE(at_keys.size(), 3u);
    // Screens 0 and 1 belong to the two panels, so index 2 is the screen on which the x was taken.
    // The key events have the same order, so the same index is used for them below.
    const Screen& taken = at_keys[2];
    ASSERT_TRUE(taken.contains("Available Disk Space"));
    // Every buzz tone sounded before it.
    const auto keys = result.trace.of_type("key");
    EXPECT_EQ(keys[2].at("key"), "x");
    const auto tones = result.trace.of_type("tone");
    // The buzz is 45 tones long, which makes index 44 its last one.
    ASSERT_GE(tones.size(), 45u);
    EXPECT_GT(keys[2].at("t").get<double>(), tones[44].at("t").get<double>());
    // The cycle has recoloured the lights (drawn as light red, light green, light red), put
    // every word back in bright white on blue and taken the floppy picture away again.
    const std::vector<std::uint8_t> drawn{0x0C, 0x0A, 0x0C};
    const std::vector<std::uint8_t> lights{taken.attribute(15, 56), taken.attribute(15, 57),
                                           taken.attribute(15, 58)};
    // The colours must have changed from those first drawn. Each new one lies between 0x09 and
    // 0x0C, a bright colour on black.
    EXPECT_NE(lights, drawn);
    for (const std::uint8_t light : lights) {
        EXPECT_GE(light, 0x09);
        EXPECT_LE(light, 0x0C);
    }
    EXPECT_TRUE(taken.attributes_are(18, 5, 33, attribute::white_on_blue));
    // Two places where the picture passes during the cycle: row 17 from column 72 and row 23 from
    // column 44, each seven cells wide like the floppy.
    EXPECT_EQ(taken.text(17, 72, 7), blanks(7));
    EXPECT_EQ(taken.text(23, 44, 7), blanks(7));
}

// A key pressed at the disk prompt and what follows from it. scan_message is empty where no scan
// takes place, and the tones are those between the buzz of this prompt and the buzz of the next.
struct DiskKeyCase {
    std::string name;
    std::string key;
    bool disk_in_drive;
    bool exits;
    std::optional<std::string> scan_message;
    std::vector<std::uint32_t> tones_before_post_scan_prompt;
};

void PrintTo(const DiskKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class DiskPromptKey : public SetupFixture, public ::testing::WithParamInterface<DiskKeyCase> {};

TEST_P(DiskPromptKey, EscExitsAnyOtherKeyReadsTheDisk) {
    const DiskKeyCase& c = GetParam();
    // Drive C has 2,000,000 bytes free, well over the million needed, so the target is accepted
    // and the run reaches the disk prompt.
    SetupRun run = SetupRun().drive("C=" + drive_c.string() + ",free=2000000");
    run.drive(c.disk_in_drive ? "A=" + drive_a.string() : "A=");
    // One Esc ends the wait after the scan's message, the next the post-scan prompt.
    const RunResult result =
        run.tail_words({"c"}).keys(std::string(past_the_panels) + c.key + "<Esc><Esc>").run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installer_exit_code(result.trace), 0);
    const std::vector<std::uint32_t> tones = result.trace.tone_hz();
    ASSERT_GE(tones.size(), 45u);
    // Drops the 45 tones of the disk prompt's buzz. The size check above has to come first, or the
    // start of this range could lie past its end.
    const std::vector<std::uint32_t> after_buzz(tones.begin() + 45, tones.end());
    if (c.exits) {
        // The exit step wipes the screen in light grey on black.
        const std::optional<Screen> last = result.trace.last_screen();
        ASSERT_TRUE(last);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(last->row_text(row), blanks(80));
            EXPECT_TRUE(last->attributes_are(row, 1, 80, attribute::grey_on_black));
        }
        // Leaving with Esc is silent. The checks further down concern only the keys that read the
        // disk, so the case ends here.
        EXPECT_TRUE(after_buzz.empty());
        return;
    }
    const std::optional<Screen> post_scan = result.trace.first_screen_with(
        "Press  Esc  to EXIT/QUIT, else any other key to continue...");
    // Must stop the case when the prompt never came, since the lines after it read from that
    // screen.
    ASSERT_TRUE(post_scan);
    EXPECT_TRUE(post_scan->attributes_are(18, 5, 59, attribute::blinking_white_on_black));
    // The post-scan prompt blanks rows 19 to 23.
    for (int row = 19; row <= 23; ++row) {
        EXPECT_EQ(post_scan->row_text(row), blanks(80)) << "row " << row;
    }
    if (c.scan_message) {
        EXPECT_TRUE(result.trace.first_screen_with(*c.scan_message));
    } else {
        // With no disk in the drive the message of a scan must not appear at any time in the run,
        // not only on the last screen.
        EXPECT_FALSE(result.trace.first_screen_with("No WENK Files"));
    }
    const std::vector<std::uint32_t>& expected = c.tones_before_post_scan_prompt;
    // The 45 on top are the buzz of the post-scan prompt itself. An exact count also rules out
    // stray tones after it.
    ASSERT_EQ(after_buzz.size(), expected.size() + 45);
    EXPECT_EQ(
        std::vector<std::uint32_t>(after_buzz.begin(), after_buzz.begin() + long(expected.size())),
        expected);
}

// A function key has no character of its own, yet it must act just like a letter: the same scan,
// message and run of 20 rising tones.
INSTANTIATE_TEST_SUITE_P(
    Keys, DiskPromptKey,
    ::testing::Values(
        DiskKeyCase{"Esc", "<Esc>", true, true, {}, {}},
        DiskKeyCase{"Letter", "x", true, false, "No WENK Files found on Drive A:!",
                    rising_tones(20)},
        DiskKeyCase{"Extended", "<F1>", true, false, "No WENK Files found on Drive A:!",
                    rising_tones(20)},
        // Not ready: one alert and the post-scan prompt, no scan. The first Esc ends the run.
        DiskKeyCase{"NoDisk", "x", false, false, {}, alert_tones(1)}),
    [](const auto& test_case) { return test_case.param.name; });

} // namespace
} // namespace setup_test
