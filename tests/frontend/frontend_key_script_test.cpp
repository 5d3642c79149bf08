// The key script: what each token becomes, and the faults it reports with their place.
#include "frontend/key_script.hpp"
#include "pc/core/bios_data_area.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace frontend {
namespace {

using pc::bda::keyboard_flag::alt;
using pc::bda::keyboard_flag::ctrl;
using pc::bda::keyboard_flag::left_shift;

// Returns a reference into the caller's vector, so that vector has to be a named local that
// outlives the use of the key. The size check only records a failure and goes on: an empty list
// then makes at(0) throw, and an item of another kind makes std::get throw, so both end the test
// without reading a wrong item.
const ScriptKey& only_key(const std::vector<ScriptItem>& items) {
    EXPECT_EQ(items.size(), 1u);
    return std::get<ScriptKey>(items.at(0));
}

// One key script and what it must become. The script is also the expected token, so a case holds
// exactly one token.
struct KeyCase {
    const char* script;
    // The scan code is the high byte and the character the low one: "a" is 0x1E61, scan code 1Eh
    // with character 61h. "A" keeps the scan code and changes the character to 41h.
    std::uint16_t word; // scan code and character as the BIOS stores them
    std::uint8_t shift_flags;
};

class ScriptKeys : public ::testing::TestWithParam<KeyCase> {};

// Key words from the IBM PC/AT and enhanced keyboard BIOS tables.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ScriptKeys,
    ::testing::Values(
        KeyCase{"a", 0x1E61, 0}, KeyCase{"A", 0x1E41, left_shift},
        KeyCase{"<<", 0x333C, left_shift}, KeyCase{"1", 0x0231, 0}, KeyCase{"<Enter>", 0x1C0D, 0},
        KeyCase{"<enter>", 0x1C0D, 0}, KeyCase{"<Esc>", 0x011B, 0}, KeyCase{"<Tab>", 0x0F09, 0},
        KeyCase{"<Shift-Tab>", 0x0F00, left_shift}, KeyCase{"<BS>", 0x0E08, 0},
        KeyCase{"<Space>", 0x3920, 0}, KeyCase{"<F1>", 0x3B00, 0}, KeyCase{"<F10>", 0x4400, 0},
        KeyCase{"<F11>", 0x8500, 0}, KeyCase{"<F12>", 0x8600, 0},
        KeyCase{"<Shift-F1>", 0x5400, left_shift}, KeyCase{"<Ctrl-F1>", 0x5E00, ctrl},
        KeyCase{"<Alt-F1>", 0x6800, alt}, KeyCase{"<Up>", 0x48E0, 0}, KeyCase{"<Down>", 0x50E0, 0},
        KeyCase{"<Left>", 0x4BE0, 0}, KeyCase{"<Right>", 0x4DE0, 0},
        KeyCase{"<Ctrl-Right>", 0x74E0, ctrl}, KeyCase{"<Home>", 0x47E0, 0},
        KeyCase{"<End>", 0x4FE0, 0}, KeyCase{"<PgUp>", 0x49E0, 0},
        KeyCase{"<Ctrl-PgUp>", 0x84E0, ctrl}, KeyCase{"<PgDn>", 0x51E0, 0},
        KeyCase{"<Ins>", 0x52E0, 0}, KeyCase{"<Del>", 0x53E0, 0}, KeyCase{"<Alt-C>", 0x2E00, alt},
        KeyCase{"<alt-x>", 0x2D00, alt}, KeyCase{"<Ctrl-A>", 0x1E01, ctrl},
        // Characters beyond the US layout come as typed with Alt and the keypad.
        KeyCase{"é", 0x0082, 0}));

// The token keeps the spelling of the script while the word holds what is typed: "<<" stays "<<"
// as a token, but its low byte is 3Ch, a single '<'.
TEST_P(ScriptKeys, BecomeTheKeyWordAndShiftKeysOfThePcKeyboard) {
    const auto items = parse_key_script(GetParam().script);
    const ScriptKey& key = only_key(items);
    EXPECT_EQ(key.token, GetParam().script);
    EXPECT_EQ(key.stroke.word(), GetParam().word);
    // The mask leaves just the three shift keys a script can name, so other bits in the flags do
    // not fail a case.
    EXPECT_EQ(key.stroke.shift_flags & (left_shift | ctrl | alt), GetParam().shift_flags);
}

// Runs 26 names with 4 prefixes, 104 tokens in all, and asks only that each parses; their key
// words are not compared here. A combination without a code would throw, as <Ctrl-1> does among
// the faults below.
TEST(KeyScript, NamesEveryKeyTheReadmeLists) {
    const char* names[] = {"Enter", "Esc",  "Tab",  "BS",  "Up",  "Down", "Left", "Right", "Home",
                           "End",   "PgUp", "PgDn", "Ins", "Del", "F1",   "F2",   "F3",    "F4",
                           "F5",    "F6",   "F7",   "F8",  "F9",  "F10",  "F11",  "F12"};
    for (const char* name : names) {
        for (const char* prefix : {"", "Shift-", "Ctrl-", "Alt-"}) {
            const std::string token = std::string("<") + prefix + name + ">";
            EXPECT_NO_THROW(parse_key_script(token)) << token;
        }
    }
}

TEST(KeyScript, LineBreaksAreIgnoredAndCharactersKeepTheirOrder) {
    // Has both kinds of line end, CR LF and LF alone. The CR must vanish as well as the LF, or it
    // would stand as a token between "b" and "c".
    const auto items = parse_key_script("ab\r\nc<Enter>\n");
    std::vector<std::string> tokens;
    for (const ScriptItem& item : items) {
        tokens.push_back(std::get<ScriptKey>(item).token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c", "<Enter>"}));
}

TEST(KeyScript, TypeAheadKeepsEveryCharacterAndDoubledClosingBracket) {
    // Inside type: a '<' is a plain character and ">>" stands for one '>', so the argument reads
    // a, <, b, >, c. The single '>' after c closes the command, and d is an ordinary key again.
    const auto items = parse_key_script("<type:a<b>>c>d");
    ASSERT_EQ(items.size(), 2u);
    std::string typed;
    for (const ScriptKey& key : std::get<TypeAhead>(items[0]).keys) {
        typed += key.token;
    }
    EXPECT_EQ(typed, "a<b>c");
    EXPECT_EQ(std::get<ScriptKey>(items[1]).token, "d");
}

TEST(KeyScript, CommandsCarryTheirArguments) {
    const wenk_test::TempFolder disk;
    const std::filesystem::path& folder = disk.path();
    // The folder must exist while the script is parsed, since a disk command naming a missing one
    // is a fault; the TempFolder above therefore stays in scope.
    const auto items = parse_key_script("<nokey:3><idle:18><disk:" + folder.string() +
                                        "><eject><mouse:8,16><move:-2,3,4><press:left>"
                                        "<release:Right><press:middle>");
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(std::get<NoKeyLooks>(items[0]).looks, 3u);
    EXPECT_EQ(std::get<IdleTicks>(items[1]).ticks, 18u);
    EXPECT_EQ(std::get<InsertDisk>(items[2]).folder, folder);
    EXPECT_TRUE(std::holds_alternative<EjectDisk>(items[3]));
    const auto& to = std::get<MouseToPixel>(items[4]);
    EXPECT_EQ(std::pair(to.x, to.y), std::pair(8, 16));
    const auto& motion = std::get<MouseMotion>(items[5]);
    // Motion takes negative numbers, being relative, while a mouse position below 0 is refused.
    EXPECT_EQ(std::tuple(motion.dx, motion.dy, motion.events), std::tuple(-2, 3, 4u));
    using Button = pc::MouseDriver::Button;
    const auto& press = std::get<MouseButtonChange>(items[6]);
    EXPECT_EQ(std::pair(press.button, press.pressed), std::pair(Button::left, true));
    const auto& release = std::get<MouseButtonChange>(items[7]);
    // The script says "Right" with a capital: button names are read without regard to case.
    EXPECT_EQ(std::pair(release.button, release.pressed), std::pair(Button::right, false));
    EXPECT_EQ(std::get<MouseButtonChange>(items[8]).button, Button::middle);
}

// A script that must be refused, with the place and a piece of the message. Line and column count
// from 1, and a fault in a command is placed at its opening '<': in "x<Ctrl-1>" that is column 2.
struct FaultCase {
    const char* script;
    int line;
    int column;
    const char* message_part;
};

class ScriptFaults : public ::testing::TestWithParam<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(
    Each, ScriptFaults,
    ::testing::Values(
        FaultCase{"ab<Foo>", 1, 3, "unknown key <Foo>"},
        FaultCase{"<Enter", 1, 1, "without its '>'"}, FaultCase{"<>", 1, 1, "unknown key"},
        FaultCase{"x<Ctrl-1>", 1, 2, "no code for <Ctrl-1>"},
        FaultCase{"<Ctrl-Ctrl-A>", 1, 1, "same prefix twice"},
        FaultCase{"<nokey:x>", 1, 1, "whole numbers"},
        FaultCase{"<nokey:-1>", 1, 1, "whole numbers"}, FaultCase{"<idle:>", 1, 1, "whole numbers"},
        FaultCase{"<mouse:1>", 1, 1, "takes 2 numbers"}, FaultCase{"<mouse:-1,0>", 1, 1, "from 0"},
        FaultCase{"<move:1,2,0>", 1, 1, "at least one event"},
        FaultCase{"<press:side>", 1, 1, "left, right or middle"},
        FaultCase{"<disk:/no/such/folder>", 1, 1, "no folder"},
        FaultCase{"ok\n  \xE2\x98\x83", 2, 3, "no key for"}, FaultCase{"a\xFF", 1, 2, "not UTF-8"},
        FaultCase{"<move:268435456,0,1>", 1, 1, "from -32768 to 32767"},
        FaultCase{"<F\x1B[2J>", 1, 1, "<F\\x1B[2J>"},
        FaultCase{"<disk:\xC2\x9B>", 1, 1, "'\\x9B'"}));

TEST_P(ScriptFaults, NameTheirLineAndColumn) {
    try {
        parse_key_script(GetParam().script);
        // FAIL returns from the test, so a script that parses never reaches the checks below. An
        // exception of another type passes the catch and fails the test too.
        FAIL() << "parsed " << GetParam().script;
    } catch (const KeyScriptError& error) {
        // Checked for each case: a raw Escape byte in a message would be obeyed by the terminal
        // that prints it.
        EXPECT_EQ(std::string(error.what()).find('\x1B'), std::string::npos) << error.what();
        EXPECT_EQ(error.line(), GetParam().line);
        EXPECT_EQ(error.column(), GetParam().column);
        EXPECT_NE(std::string(error.what()).find(GetParam().message_part), std::string::npos)
            << error.what();
        // The line must be in the text as well as in line(), for a user who sees only the message.
        EXPECT_NE(std::string(error.what()).find("line " + std::to_string(GetParam().line)),
                  std::string::npos);
    }
}

} // namespace
} // namespace frontend
