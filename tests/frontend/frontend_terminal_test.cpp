// The terminal driver's translations: PC attributes into terminal colours, terminal keys into
// PC keys; and one run in a real terminal (tmux) from start to a stop.
#include "frontend/terminal_colours.hpp"
#include "frontend/terminal_keys.hpp"
#include "support/temp_folder.hpp"
#include "support/tmux_session.hpp"

#define NCURSES_NOMACROS
#include <chrono>
#include <cstdlib>
#include <curses.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace frontend {
namespace {

// Curses colour numbers.
constexpr int black = COLOR_BLACK;
constexpr int blue = COLOR_BLUE;
constexpr int red = COLOR_RED;
constexpr int grey = COLOR_WHITE;
constexpr int yellow = COLOR_YELLOW + 8;
constexpr int bright_white = COLOR_WHITE + 8;
constexpr int bright_red = COLOR_RED + 8;

struct StyleCase {
    std::uint8_t attribute;
    ScreenLook look;
    int foreground;
    int background;
    bool bold;
    bool blink;
    bool underline;
};

class AttributeStyles : public ::testing::TestWithParam<StyleCase> {};

constexpr ScreenLook sixteen_blinking{ColourDepth::sixteen, true, false};
constexpr ScreenLook sixteen_bright{ColourDepth::sixteen, false, false};
constexpr ScreenLook eight_blinking{ColourDepth::eight, true, false};
constexpr ScreenLook eight_bright{ColourDepth::eight, false, false};
constexpr ScreenLook monochrome{ColourDepth::sixteen, true, true};

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeStyles,
    ::testing::Values(
        // PC blue is curses blue (PC 1, curses 4); yellow is PC 14.
        StyleCase{0x1E, sixteen_blinking, yellow, blue, false, false, false},
        StyleCase{0x4F, sixteen_blinking, bright_white, red, false, false, false},
        // Bit 7 blinks, or brightens the background, as the adapter is set.
        StyleCase{0x9E, sixteen_blinking, yellow, blue, false, true, false},
        StyleCase{0xCF, sixteen_bright, bright_white, bright_red, false, false, false},
        // Eight colours: bright foregrounds bold, bright backgrounds dark.
        StyleCase{0x1E, eight_blinking, COLOR_YELLOW, blue, true, false, false},
        StyleCase{0xCF, eight_bright, grey, red, true, false, false},
        StyleCase{0x07, eight_blinking, grey, black, false, false, false},
        // Monochrome: 07h normal, 0Fh intense, 01h underlined, 70h reverse, 00h invisible.
        StyleCase{0x07, monochrome, grey, black, false, false, false},
        StyleCase{0x0F, monochrome, bright_white, black, false, false, false},
        StyleCase{0x01, monochrome, grey, black, false, false, true},
        StyleCase{0x70, monochrome, black, grey, false, false, false},
        StyleCase{0x00, monochrome, black, black, false, false, false},
        StyleCase{0x87, monochrome, grey, black, false, true, false}));

TEST_P(AttributeStyles, ShowThePcColours) {
    const StyleCase& c = GetParam();
    const CellStyle style = cell_style(c.attribute, c.look);
    EXPECT_EQ(style.foreground, c.foreground);
    EXPECT_EQ(style.background, c.background);
    EXPECT_EQ(style.bold, c.bold);
    EXPECT_EQ(style.blink, c.blink);
    EXPECT_EQ(style.underline, c.underline);
}

// The driver gives each colour pair its colours once, from the attributes with bright
// backgrounds: a pair that two different colour combinations share would show one of them wrong.
TEST(AttributeStyles, EachColourCombinationHasAPairOfItsOwnWithinTheTerminalsPairs) {
    for (const ColourDepth depth : {ColourDepth::sixteen, ColourDepth::eight}) {
        std::map<int, std::pair<int, int>> colours_of_pair;
        for (int attribute = 0; attribute < 256; ++attribute) {
            for (const bool blink : {false, true}) {
                const CellStyle style = cell_style(std::uint8_t(attribute), {depth, blink, false});
                const auto colours = std::pair(style.foreground, style.background);
                const auto [entry, added] = colours_of_pair.emplace(style.pair, colours);
                EXPECT_EQ(entry->second, colours) << "pair " << style.pair;
                EXPECT_LT(style.pair, colour_pairs_needed(depth));
            }
        }
        // Pair 0 is the terminal's own grey on black.
        ASSERT_TRUE(colours_of_pair.count(0) == 0 || colours_of_pair[0] == std::pair(grey, black));
    }
}

struct TerminalKeyCase {
    int code;      // a curses key code, or a character
    bool key_code; // whether `code` is a KEY_ code
    bool alt;      // Esc came just before it
    const char* label;
    std::uint16_t word;
};

class TerminalKeys : public ::testing::TestWithParam<TerminalKeyCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeys,
    ::testing::Values(TerminalKeyCase{KEY_UP, true, false, "<Up>", 0x48E0},
                      TerminalKeyCase{KEY_SLEFT, true, false, "<Shift-Left>", 0x4BE0},
                      TerminalKeyCase{KEY_F(1), true, false, "<F1>", 0x3B00},
                      TerminalKeyCase{KEY_F(13), true, false, "<Shift-F1>", 0x5400},
                      TerminalKeyCase{KEY_F(25), true, false, "<Ctrl-F1>", 0x5E00},
                      TerminalKeyCase{KEY_F(49), true, false, "<Alt-F1>", 0x6800},
                      TerminalKeyCase{KEY_F(12), true, false, "<F12>", 0x8600},
                      TerminalKeyCase{KEY_BTAB, true, false, "<Shift-Tab>", 0x0F00},
                      TerminalKeyCase{KEY_BACKSPACE, true, false, "<BS>", 0x0E08},
                      TerminalKeyCase{KEY_DC, true, true, "<Alt-Del>", 0xA300},
                      TerminalKeyCase{'a', false, false, "a", 0x1E61},
                      TerminalKeyCase{'A', false, false, "A", 0x1E41},
                      TerminalKeyCase{0x01, false, false, "<Ctrl-A>", 0x1E01},
                      TerminalKeyCase{0x09, false, false, "<Tab>", 0x0F09},
                      TerminalKeyCase{0x0D, false, false, "<Enter>", 0x1C0D},
                      TerminalKeyCase{0x0A, false, false, "<Ctrl-Enter>", 0x1C0A},
                      TerminalKeyCase{0x7F, false, false, "<BS>", 0x0E08},
                      TerminalKeyCase{0x1B, false, false, "<Esc>", 0x011B},
                      TerminalKeyCase{'x', false, true, "<Alt-X>", 0x2D00},
                      TerminalKeyCase{'7', false, true, "<Alt-7>", 0x7E00},
                      TerminalKeyCase{0xE9, false, false, "é", 0x0082}));

TEST_P(TerminalKeys, BecomeThePcKeys) {
    const TerminalKeyMap keys;
    const TerminalKeyCase& c = GetParam();
    const auto key =
        c.key_code ? keys.key_code(c.code, c.alt) : keys.character(char32_t(c.code), c.alt);
    ASSERT_TRUE(key) << c.label;
    EXPECT_EQ(key->label, c.label);
    EXPECT_EQ(key->stroke.word(), c.word) << c.label;
}

TEST(TerminalKeys, ExtendedKeysComeFromTheTerminalDescription) {
    TerminalKeyMap keys;
    constexpr int code_given_by_curses = 600;
    EXPECT_FALSE(keys.key_code(code_given_by_curses, false));
    keys.learn(code_given_by_curses, "Right", {.ctrl = true});
    const auto key = keys.key_code(code_given_by_curses, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->label, "<Ctrl-Right>");
    EXPECT_EQ(key->stroke.word(), 0x74E0);
}

// One run of the installer in tmux: it draws in colour, is paced to real time, stops at
// --max-ticks with status 75 and gives the terminal back. It never uses the mouse, so the
// terminal keeps the mouse for its own text selection.
TEST(TerminalRun, DrawsInColourKeepsRealTimeAndStopsCleanly) {
    if (!wenk_test::TmuxSession::available()) {
        GTEST_SKIP() << "no tmux";
    }
    const wenk_test::TempFolder scratch;
    const std::filesystem::path& work = scratch.path();
    std::filesystem::create_directories(work / "c");
    const std::string setup = std::string(WENK_BINARY_DIR) + "/setup";
    // 40 ticks are 2.2 seconds.
    const std::string command = setup + " --max-ticks 40 --drive C=" + (work / "c").string() +
                                " 2>" + (work / "stderr").string() + "; echo $? >" +
                                (work / "status").string() + "; sleep 10";
    const auto started = std::chrono::steady_clock::now();
    std::string mouse_reporting;
    {
        const wenk_test::TmuxSession session("frontend-test", command);
        ASSERT_TRUE(session.started());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        session.capture((work / "capture").string());
        mouse_reporting = session.pane_format("#{mouse_any_flag}");
        while (!std::filesystem::exists(work / "status") &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const auto took = std::chrono::steady_clock::now() - started;

    std::ifstream screen(work / "capture");
    const std::string shown((std::istreambuf_iterator<char>(screen)), {});
    EXPECT_NE(shown.find("\x1b["), std::string::npos) << "no colours on the screen";
    EXPECT_EQ(mouse_reporting, "0") << "the terminal reports the mouse to the installer";
    int status = -1;
    std::ifstream(work / "status") >> status;
    EXPECT_EQ(status, 75);
    std::ifstream errors(work / "stderr");
    const std::string message((std::istreambuf_iterator<char>(errors)), {});
    EXPECT_NE(message.find("--max-ticks"), std::string::npos) << message;
    EXPECT_GE(took, std::chrono::milliseconds(1800)) << "not paced to real time";
}

} // namespace
} // namespace frontend
