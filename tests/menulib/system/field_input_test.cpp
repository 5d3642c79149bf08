// READS: its keys through WENKMENU as a user types them, and what it leaves in the machine.
#include "file_library_fixture.hpp"
#include "menulib/wenkmenu_runner.hpp"

#include <cstdio>

namespace menulib {
namespace {

using testing_support::FileLibraryTest;
using testing_support::LibrarySession;
using testing_support::shows;
using testing_support::WenkmenuRunner;

// One edit by READS: the text goes into v, the keys are typed at it, and both the key code that
// READS returns and the text left in v are checked. The text is pasted between single quotes in
// the script, so it must not hold one itself.
struct EditCase {
    const char* what;
    std::string text;
    std::string keys;
    // The code READS should return for the key that ended the edit, such as 13 for Enter, 27 for
    // Esc or 5 for Up.
    int key;
    std::string edited;
    // Pasted straight after "@v", so a value that isn't empty has to bring its own leading comma,
    // as in ", 31, '.F.'".
    std::string arguments = ""; // after the variable
    // Has to end with a newline, because the assignment to v follows directly. Hot keys are set
    // here so that they are in force when READS starts.
    std::string before = "";    // script lines before READS
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its description
// instead of dumping the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.what;
}

// Builds the line that the script's ? shows: the number right-aligned in ten places, a blank, then
// the text in brackets. Key 13 with "ab " gives eight blanks, "13 [ab ]". The brackets make
// trailing blanks part of the match, which tells a blanked character from a shortened text.
std::string result_line(int key, const std::string& text) {
    char number[16];
    std::snprintf(number, sizeof number, "%10d", key);
    return std::string(number) + " [" + text + "]";
}

class Edits : public testing::TestWithParam<EditCase> {};

// Each case is a whole script of its own, run from start to end, so no hot key or insert mode
// carries over to the next case.
TEST_P(Edits, EndWithTheKeyAndText) {
    const EditCase& c = GetParam();
    const std::string script = c.before + "v := '" + c.text + "'\nk := READS(5, 10, @v" +
                               c.arguments + ")\n? k, '[' + v + ']'\n";
    WenkmenuRunner run;
    const auto outcome = run.run(script, {"--keys", c.keys});
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_TRUE(shows(outcome, result_line(c.key, c.edited)))
        << c.what << ": no \"" << result_line(c.key, c.edited) << "\" on the screen";
}

// Fourteen places, of which the text fills eleven. The three trailing blanks keep the end of the
// text (offset 11) apart from the last place of the field (offset 13), which the cases for one and
// two End keys depend on.
const std::string words = "WORD1 WORD2   ";

// Ctrl is read from the keyboard flags after the key is taken, while the terminal driver's drain
// of the keyboard has already asked for the next key: a script's Ctrl key holds Ctrl until the
// flags are read, so keys back to back edit as a person's would.

INSTANTIATE_TEST_SUITE_P(
    Keys, Edits,
    testing::Values(
        EditCase{"Esc puts the text back", "hello", "XY<Esc>", 27, "hello"},
        EditCase{"Enter keeps the edit", "hello", "XY<Enter>", 13, "XYllo"},
        EditCase{"Up ends the edit", "hello", "X<Up>", 5, "Xello"},
        EditCase{"Down", "hello", "X<Down>", 24, "Xello"},
        EditCase{"PgUp", "hello", "X<PgUp>", 18, "Xello"},
        EditCase{"PgDn", "hello", "X<PgDn>", 3, "Xello"},
        EditCase{"Ctrl-W", "hello", "X<Ctrl-W>", 23, "Xello"},
        EditCase{"Ctrl-Home", "hello", "X<Ctrl-Home>", 29, "Xello"},
        EditCase{"typing at the last place replaces it", "abc", "<End>XYZ<Enter>", 13, "abZ"},
        EditCase{"insert mode at a full field drops the last", "abc", "<Ins>X<Enter>", 13, "Xab"},
        EditCase{"Backspace at the start changes nothing", "abc", "<BS><Enter>", 13, "abc"},
        EditCase{"Backspace removes the character before", "abc", "<Right><Right><BS><Enter>", 13,
                 "ac "},
        EditCase{"Del at the last place blanks it", "abc", "<End><Del><Enter>", 13, "ab "},
        EditCase{"Del moves the rest left", "abc", "<Del><Enter>", 13, "bc "},
        EditCase{"Left and Right stay inside the field", "abc",
                 "<Left>1<Right><Right><Right>2<Left>3<Enter>", 13, "132"},
        EditCase{"End goes to the end of the text", words, "<End>!<Enter>", 13, "WORD1 WORD2!  "},
        EditCase{"a second End goes to the end of the field", words, "<End><End>!<Enter>", 13,
                 "WORD1 WORD2  !"},
        EditCase{"Ctrl-Right goes to the next word", words, "<Ctrl-Right>!<Enter>", 13,
                 "WORD1 !ORD2   "},
        EditCase{"Ctrl-F is a word right", words, "<Ctrl-F>!<Enter>", 13, "WORD1 !ORD2   "},
        EditCase{"Ctrl-Right with no word after goes to the last place", words,
                 "<Ctrl-Right><Ctrl-Right>!<Enter>", 13, "WORD1 WORD2  !"},
        EditCase{"Ctrl-Left goes to the start of the word", words, "<End><Ctrl-Left>!<Enter>", 13,
                 "WORD1 !ORD2   "},
        EditCase{"Ctrl-A is a word left", words, "<End><Ctrl-A><Ctrl-A>!<Enter>", 13,
                 "!ORD1 WORD2   "},
        EditCase{"Ctrl-A right after End, then a letter", words, "<End><Ctrl-A>X<Enter>", 13,
                 "WORD1 XORD2   "},
        EditCase{"Ctrl-F and Ctrl-T back to back", words, "<Ctrl-F><Ctrl-T>!<Enter>", 13,
                 "WORD1 !       "},
        EditCase{"Home goes to the start", words, "<End><Home>!<Enter>", 13, "!ORD1 WORD2   "},
        EditCase{"Ctrl-T deletes the word and its blanks", words, "<Ctrl-T><Enter>", 13,
                 "WORD2         "},
        EditCase{"Ctrl-T on a blank deletes the blanks", words,
                 "<End><Ctrl-Left><Left><Ctrl-T><Enter>", 13, "WORD1WORD2    "},
        EditCase{"Ctrl-T in a word deletes its rest", words, "<Right><Right><Ctrl-T><Enter>", 13,
                 "WOWORD2       "},
        EditCase{"Ctrl-Y blanks to the end", "abcdef", "<Right><Right><Ctrl-Y><Enter>", 13,
                 "ab    "},
        EditCase{"Ctrl-U puts the text back and starts again", "hello", "XY<Ctrl-U>Z<Enter>", 13,
                 "Zello"},
        EditCase{"Tab and keys above 127 are ignored", "abc", "<Tab>\xC3\xA9<Enter>", 13, "abc"},
        EditCase{"a validation that fails keeps the edit going", "abc", "<Enter><Esc>", 27, "abc",
                 ", 31, 'v = \"xbc\"'"},
        EditCase{"the validation sees the text being edited", "abc", "<Enter>x<Enter>", 13, "xbc",
                 ", 31, 'v = \"xbc\"'"},
        EditCase{"Esc is not validated", "abc", "x<Esc>", 27, "abc", ", 31, '.F.'"},
        EditCase{"a hot-key procedure sees the text being edited", "abc", "X<F1>Y<Enter>", 13,
                 "XYc", "", "SETKEY(28, 'seen := v')\n? 'seen'\n"},
        EditCase{"what a hot-key procedure assigns is edited on", "abc", "<F2>Q<Enter>", 13, "Qzz",
                 "", "SETKEY(-1, 'v := \"zzz\"')\n"}));

// Keys back to back: the trace's screen before each key shows the key before it handled.
TEST(ReadsInTheTrace, TheScreenBeforeEachKeyShowsTheOneBeforeHandled) {
    WenkmenuRunner run;
    const auto outcome =
        run.run("v := 'WORD1 WORD2   '\nk := READS(5, 10, @v)\n", {"--keys", "<Right><End>z"});
    std::vector<std::pair<std::string, int>> cursor_before_key;
    // Stays -1 until a screen event arrives, so a key traced before any screen would fail the
    // comparison rather than pass by chance.
    int cursor_column = -1;
    for (const nlohmann::json& event : outcome.trace) {
        if (event["type"] == "screen") {
            cursor_column = event["cursor"][1].get<int>();
        } else if (event["type"] == "key" && event.contains("key")) {
            // Pairs the key with the cursor column of the latest screen event before it, which is
            // where the previous key left the cursor.
            cursor_before_key.emplace_back(event["key"].get<std::string>(), cursor_column);
        }
    }
    // The field starts at column 10. Right moves to 11, and End goes just past the eleven
    // characters of text, 10 + 11 = 21, where z is then typed.
    const std::vector<std::pair<std::string, int>> expected{
        {"<Right>", 10}, {"<End>", 11}, {"z", 21}};
    EXPECT_EQ(cursor_before_key, expected);
}

TEST(HotKeyDuringReads, KeepsTheCursorWhereTheEditHadIt) {
    WenkmenuRunner run;
    const auto outcome = run.run("v := 'abc'\nSETKEY(28, 'DEVOUT(\"!\")')\nk := READS(5, 10, @v)\n",
                                 {"--keys", "X<F1><Enter>"});
    // An assertion rather than an expectation, since the rows are indexed below and a short screen
    // must stop the test first.
    ASSERT_EQ(outcome.rows.size(), 25u);
    // The procedure wrote at the run time's own cursor, which moved the hardware cursor.
    EXPECT_TRUE(shows(outcome, "!"));
    EXPECT_EQ(outcome.rows[5].substr(10, 3), "Xbc");
    EXPECT_EQ(outcome.cursor_row, 5);
    // Typing X moved the cursor from column 10 to 11. It has to be there again after the
    // procedure's output, and Enter doesn't move it.
    EXPECT_EQ(outcome.cursor_column, 11);
}

TEST(FieldOnTheScreen, RunsOnIntoTheNextRowWithTheCursor) {
    WenkmenuRunner run;
    // Twenty characters from column 70 put ten on row 3 and ten on row 4. Twelve Rights reach
    // offset 12, and 70 + 12 = 82 is column 2 of the next row.
    const auto outcome = run.run("v := 'abcdefghijklmnopqrst'\nk := READS(3, 70, @v, 30)\n",
                                 {"--keys", "<Right><Right><Right><Right><Right><Right><Right>"
                                            "<Right><Right><Right><Right><Right><Enter>"});
    ASSERT_EQ(outcome.rows.size(), 25u);
    EXPECT_EQ(outcome.rows[3].substr(70), "abcdefghij");
    EXPECT_EQ(outcome.rows[4].substr(0, 11), "klmnopqrst ");
    // Attributes are read as two hex digits a cell, so four digits cover two cells. The colour 30
    // passed to READS is 1E in hex, which shows that the colour follows the field into the second
    // row.
    EXPECT_EQ(outcome.attributes[4].substr(0, 4), "1E1E");
    EXPECT_EQ(outcome.cursor_row, 4);
    EXPECT_EQ(outcome.cursor_column, 2);
}

TEST(FieldOnTheScreen, StopsAtTheLastCellOfThePage) {
    WenkmenuRunner run;
    // Only four of the eight characters fit, in columns 76 to 79. The test holds READS to neither
    // scrolling the page nor moving the cursor past the last cell, even after two End keys.
    const auto outcome =
        run.run("v := 'abcdefgh'\nk := READS(24, 76, @v)\n", {"--keys", "<End><End><Enter>"});
    ASSERT_EQ(outcome.rows.size(), 25u);
    EXPECT_EQ(outcome.rows[24].substr(76), "abcd");
    EXPECT_EQ(outcome.cursor_row, 24);
    EXPECT_EQ(outcome.cursor_column, 79);
}

// Keys put into the BIOS buffer, as typed ahead.
void type_ahead(LibrarySession& session, std::initializer_list<std::uint16_t> keys) {
    for (const std::uint16_t key : keys) {
        session.type_key(key);
    }
}

// BIOS key words: the scan code in the high byte and the character in the low one. Enter is scan
// code 1Ch with character 0Dh, the 13 that READS returns.
constexpr std::uint16_t ins_key = 0x52E0;
constexpr std::uint16_t enter_key = 0x1C0D;

// INT 10h function 03h returns the cursor's first scan line in CH and its last in CL, so a lower
// CH means a taller cursor.
std::uint16_t cursor_shape(LibrarySession& session) {
    guest::Registers registers;
    registers.set_ah(0x03);
    session.runtime.cpu().interrupt(0x10, registers);
    return registers.cx;
}

// Calls READS through the run time inside one program instead of running a script through
// WENKMENU, so that the BIOS data and cursor can be inspected between edits. Keys must be queued
// before the call, which doesn't return until one of them ends the edit.
class FieldEditor : public FileLibraryTest {};

TEST_F(FieldEditor, InsertModeIsMirroredInTheBiosFlagsAndATallerCursor) {
    on_machine([&](LibrarySession& session) {
        pc::Memory& memory = session.machine.memory();
        session.value("v := 'abc'");
        // Taken before the first edit, as the normal shape that the later ones are measured
        // against.
        const std::uint16_t shape = cursor_shape(session);
        type_ahead(session, {ins_key, enter_key});
        EXPECT_EQ(session.shown("READS(1, 1, @v)"), "13");
        // Bit 80h of the keyboard flags at 40:17 is the BIOS insert state. It is still set after
        // Enter has ended the edit.
        EXPECT_NE(memory.read8(pc::FarPtr{0x40, 0x17}) & 0x80, 0);
        // Subtracting 0200h lowers CH by two, so the cursor starts two scan lines higher and ends
        // on the same line: 0607h would become 0407h.
        EXPECT_EQ(cursor_shape(session), shape - 0x0200);
        // The next edit starts with insert mode off, and the cursor to match.
        type_ahead(session, {enter_key});
        EXPECT_EQ(session.shown("READS(1, 1, @v)"), "13");
        EXPECT_EQ(memory.read8(pc::FarPtr{0x40, 0x17}) & 0x80, 0);
        EXPECT_EQ(cursor_shape(session), shape);
        // Ins pressed twice switches insert mode on and off again, so the shape must be back to
        // normal within a single edit.
        type_ahead(session, {ins_key, ins_key, enter_key});
        session.value("READS(1, 1, @v)");
        EXPECT_EQ(cursor_shape(session), shape);
    });
}

TEST_F(FieldEditor, EscBringsBackAFieldLongerThanTheSavedTextOfOld) {
    on_machine([&](LibrarySession& session) {
        session.value("v := REPLICATE('a', 300)");
        type_ahead(session, {0x1519, 0x011B}); // Ctrl-Y blanks it all, Esc
        EXPECT_EQ(session.shown("READS(0, 0, @v)"), "27");
        // Compares all 300 characters, so a text restored only in part, with the rest left blank
        // by Ctrl-Y, would fail.
        EXPECT_EQ(session.shown("v == REPLICATE('a', 300)"), ".T.");
    });
}

TEST_F(FieldEditor, AnEmptyVariableReturnsTheLastKeyAtOnce) {
    on_machine([&](LibrarySession& session) {
        session.value("v := 'abc'");
        session.value("e := ''");
        type_ahead(session, {0x011B}); // Esc
        // This edit takes the only queued key and makes Esc the last key. The two calls after it
        // must return that 27 without waiting, as nothing is left in the buffer to end an edit.
        EXPECT_EQ(session.shown("READS(1, 1, @v)"), "27");
        EXPECT_EQ(session.shown("READS(1, 1, @e)"), "27");
        // A plain number instead of a variable passed by reference leaves nothing to edit, and is
        // answered the same way as the empty text.
        EXPECT_EQ(session.shown("READS(1, 1, 5)"), "27");
        EXPECT_EQ(session.shown("e"), "");
    });
}

} // namespace
} // namespace menulib
