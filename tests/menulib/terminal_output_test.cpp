// The terminal driver's screen side: text, cursor, scrolling, boxes, clearing, colours and the
// retrace setting, seen in video memory of a fresh machine.
#include "menulib/terminal/terminal_driver.hpp"
#include "program_fixture.hpp"

#include <gtest/gtest.h>
#include <string>

namespace menulib {
namespace {

using testing_support::InterruptSpy;
using testing_support::PortSpy;
using testing_support::ProgramOnMachine;

constexpr std::uint16_t colour_segment = 0xB800;
// A visible character that differs from both fill values in use, character 0 and the space, so a
// cleared cell can be told from an untouched one.
constexpr std::uint8_t background = '.';

// Fixture with a known 25 by 80 screen full of dots. The helpers read cells straight from video
// memory, so what they see does not depend on the driver's own idea of its output.
class TerminalOutput : public testing::Test {
  protected:
    explicit TerminalOutput(pc::MachineConfig config = {},
                            SnowFreeOutput snow_free = SnowFreeOutput::no)
        : on(std::move(config)), terminal(on.program, snow_free) {
        // Has to come before fill_screen, because cell_address takes the video segment from the
        // state that initialise sets up.
        terminal.initialise();
        use_screen(25, 80);
        fill_screen([](int, int) { return background; });
    }

    // What the video state hands over after a mode change.
    void use_screen(std::uint16_t rows, std::uint16_t columns) {
        // The state holds the last valid indexes, 24 and 79, while the geometry below holds the
        // counts, 25 and 80, with 160 bytes to a row. Both have to describe the same screen.
        terminal.state().last_row = std::uint16_t(rows - 1);
        terminal.state().last_column = std::uint16_t(columns - 1);
        terminal.screen().take_geometry({std::uint16_t(columns * 2), rows, columns});
    }

    pc::FarPtr cell_address(int row, int column) {
        // Two bytes a cell, character first and attribute second. The row size is fixed at 160, so
        // this holds for 80 columns only: row 1, column 2 lies at offset 164.
        return {terminal.state().video_segment, std::uint16_t(row * 160 + column * 2)};
    }
    std::uint8_t character(int row, int column) {
        return on.memory().read8(cell_address(row, column));
    }
    std::uint8_t attribute(int row, int column) {
        return on.memory().read8(cell_address(row, column).plus(1));
    }
    // Returns the raw characters, with character 0 kept inside the string, so expectations for
    // cleared cells are built as std::string(n, '\0').
    std::string row_text(int row, int first = 0, int count = 80) {
        std::string text;
        for (int column = first; column < first + count; ++column) {
            text.push_back(char(character(row, column)));
        }
        return text;
    }
    // Writes past the driver, directly to memory, and gives every cell attribute 0x07, so neither
    // the cursor nor the driver's state is touched.
    template <typename CharacterAt> void fill_screen(CharacterAt character_at) {
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                on.memory().write8(cell_address(row, column), character_at(row, column));
                on.memory().write8(cell_address(row, column).plus(1), 0x07);
            }
        }
    }
    // Row 0 holds A and row 24 holds Y, so after a scroll each row tells which row it came from.
    void fill_rows_with_letters() {
        fill_screen([](int row, int) { return std::uint8_t('A' + row); });
    }
    // The driver reads its text from guest memory, hence the copy through place. The length is
    // passed along, which lets the text contain character 0.
    void write_text(std::string_view bytes) {
        terminal.write_text(on.place(bytes), std::uint16_t(bytes.size()));
    }
    void write_raw(std::string_view bytes) {
        terminal.write_raw(on.place(bytes), std::uint16_t(bytes.size()));
    }
    // The driver packs the position into one word with the row in the high byte: 0x1807 is row 24,
    // column 7.
    std::pair<int, int> cursor() {
        const std::uint16_t word = terminal.get_cursor();
        return {word >> 8, word & 0xFF};
    }

    // Declared before the terminal because the terminal is constructed from on.program and must be
    // destroyed first.
    ProgramOnMachine on;
    TerminalDriver terminal;
};

// Nothing has been selected or cleared yet, so these are the values initialise leaves. The fill
// character 0 matters later: rows freed by a scroll receive it.
TEST_F(TerminalOutput, InitialisesFromTheEquipmentListAndTheStandardColour) {
    EXPECT_EQ(terminal.state().video_segment, colour_segment);
    EXPECT_EQ(terminal.state().colour_flag, 1);
    EXPECT_EQ(terminal.state().cursor_shape, 0x0607);
    EXPECT_EQ(terminal.state().attribute, 0x07);
    EXPECT_EQ(terminal.state().fill_character, 0);
}

// One text written from a start position, with the cursor expected afterwards and the complete
// list of changed cells. A cell listed here must not hold a dot, since that would not count as a
// change.
struct WriteCase {
    const char* what;
    int row, column;
    std::string bytes;
    int expected_row, expected_column;
    // Cells that change: row, column, character.
    std::vector<std::tuple<int, int, char>> cells;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << '"' << c.what << '"';
}

class WriteText : public TerminalOutput, public testing::WithParamInterface<WriteCase> {};

// Checks the listed cells first and then counts the changes on the whole screen, so a stray write
// anywhere fails even if all the listed cells are right.
TEST_P(WriteText, InterpretsControlBytesAndWraps) {
    const WriteCase& c = GetParam();
    terminal.set_cursor(std::uint16_t(c.row), std::uint16_t(c.column));
    write_text(c.bytes);
    EXPECT_EQ(cursor(), std::make_pair(c.expected_row, c.expected_column));
    for (const auto& [row, column, expected] : c.cells) {
        EXPECT_EQ(character(row, column), std::uint8_t(expected)) << row << "," << column;
    }
    std::size_t changed = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            changed += character(row, column) != background;
        }
    }
    EXPECT_EQ(changed, c.cells.size()) << "cells outside the expected ones changed";
}

// In "AB\bC" the backspace moves from column 2 to column 1 and blanks the B; C then takes that
// cell and the cursor ends at column 2. From column 0 the backspace goes to column 79 of the row
// above and blanks it, but at the home position there is nowhere to go and nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteText,
    testing::Values(
        WriteCase{"backspace erases and stays", 0, 0, "AB\bC", 0, 2, {{0, 0, 'A'}, {0, 1, 'C'}}},
        WriteCase{"backspace at the home position", 0, 0, "\b", 0, 0, {}},
        WriteCase{
            "backspace from column 0 goes to the row above", 1, 0, "\b", 0, 79, {{0, 79, ' '}}},
        WriteCase{"line feed keeps the column", 3, 5, "\n", 4, 5, {}},
        WriteCase{"carriage return", 3, 5, "\r", 3, 0, {}},
        WriteCase{"new line", 3, 5, "X\r\nY", 4, 1, {{3, 5, 'X'}, {4, 0, 'Y'}}},
        WriteCase{"bell writes nothing", 3, 5, "\a", 3, 5, {}},
        WriteCase{"other control bytes are cells",
                  2,
                  2,
                  std::string("\x01\x1B\0", 3),
                  2,
                  5,
                  {{2, 2, '\x01'}, {2, 3, '\x1B'}, {2, 4, '\0'}}},
        WriteCase{"wrap at the last column", 5, 79, "XY", 6, 1, {{5, 79, 'X'}, {6, 0, 'Y'}}}));

TEST_F(TerminalOutput, WriteTextScrollsAtTheBottomRight) {
    fill_rows_with_letters();
    // The 80 characters fill row 24 exactly. The last one wraps the cursor below the screen, which
    // scrolls everything up at once, so the text ends in row 23 and the cursor in row 24, column
    // 0.
    terminal.set_cursor(24, 0);
    write_text(std::string(80, '#'));
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(row_text(0), std::string(80, 'B'));
    EXPECT_EQ(row_text(23), std::string(80, '#'));
    // Before CLS or SCROLL have set a fill character, freed rows hold character 0.
    EXPECT_EQ(row_text(24), std::string(80, '\0'));
    EXPECT_EQ(attribute(24, 0), 0x07);
}

// The column survives the scroll because a line feed alone does not return to column 0. Row 23 now
// shows Y, the letter of the former last row.
TEST_F(TerminalOutput, LineFeedOnTheLastRowScrolls) {
    fill_rows_with_letters();
    terminal.set_cursor(24, 7);
    write_text("\n");
    EXPECT_EQ(cursor(), std::make_pair(24, 7));
    EXPECT_EQ(row_text(23), std::string(80, 'Y'));
}

TEST_F(TerminalOutput, RawTextStopsOnTheLastCellWithoutScrolling) {
    fill_rows_with_letters();
    terminal.set_cursor(24, 0);
    // The 79 signs take columns 0 to 78 and $ takes column 79. The % and & have no cell left and
    // are dropped, and they must not overwrite the $.
    write_raw(std::string(79, '#') + "$%&");
    EXPECT_EQ(cursor(), std::make_pair(24, 79));
    EXPECT_EQ(row_text(0), std::string(80, 'A'));
    EXPECT_EQ(row_text(24), std::string(79, '#') + "$");
}

// Unlike write_text, the raw form gives control bytes no effect. The carriage return and line feed
// fill columns 78 and 79, and the bell byte becomes the first cell of row 6.
TEST_F(TerminalOutput, RawTextWrapsToTheNextRowAndWritesControlBytes) {
    terminal.set_cursor(5, 78);
    write_raw("\r\n\a");
    EXPECT_EQ(row_text(5, 78, 2), "\r\n");
    EXPECT_EQ(character(6, 0), '\a');
    EXPECT_EQ(cursor(), std::make_pair(6, 1));
}

TEST_F(TerminalOutput, TextTakesTheCurrentAttribute) {
    // The low digit of the first value, F, becomes the foreground and that of the second, 1, the
    // background: 0x1F.
    terminal.set_colours({{0x4F, 0x41}, {}, {}, 0, 0});
    write_text("W");
    EXPECT_EQ(attribute(0, 0), 0x1F);
}

// Tries the first row and the first column beyond the window, and 0xFFFF, which would look like
// row -1 if taken as signed. The position before the bad calls must survive each of them.
TEST_F(TerminalOutput, SetCursorOutsideTheWindowIsIgnored) {
    terminal.set_cursor(5, 7);
    for (const auto& [row, column] : {std::pair{25, 0}, {0, 80}, {0xFFFF, 0}}) {
        terminal.set_cursor(std::uint16_t(row), std::uint16_t(column));
        EXPECT_EQ(cursor(), std::make_pair(5, 7));
    }
    // Video BIOS function 3 returns the cursor the hardware shows, with the row in DH and the
    // column in DL. The driver's own record could be right while this one lags behind.
    pc::Registers read;
    read.set_ah(0x03);
    read = on.call(0x10, read);
    EXPECT_EQ(read.dh(), 5) << "the hardware cursor follows";
    EXPECT_EQ(read.dl(), 7);
}

// The text is 105 characters long and so passes the end of a row. The hardware cursor is still
// moved just once, after the last character, through function 2 with no calls per cell.
TEST_F(TerminalOutput, OneBiosCallPerWriteForTheHardwareCursor) {
    InterruptSpy video(on, 0x10);
    write_text("a longer text that wraps " + std::string(80, '-'));
    EXPECT_EQ(video.calls.size(), 1u);
    EXPECT_EQ(video.calls[0].registers.ah(), 0x02);
}

TEST_F(TerminalOutput, BellRingsThroughTheBiosTeletype) {
    InterruptSpy video(on, 0x10);
    write_text("\a");
    // The same interrupt also positions the cursor, so the teletype calls are filtered out before
    // counting.
    const auto teletype = video.with_function(0x0E);
    ASSERT_EQ(teletype.size(), 1u);
    EXPECT_EQ(teletype[0].registers.al(), 0x07);
}

struct RegionCase {
    const char* what;
    std::uint16_t top, left, bottom, right;
    bool accepted;
};

void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << '"' << c.what << '"';
}

// Uses the terminal fixture and adds the parameter, so each region starts on a fresh screen of
// dots.
class RegionTest : public TerminalOutput, public testing::WithParamInterface<RegionCase> {};

TEST_P(RegionTest, RefusesRegionsOffTheScreenOrInsideOut) {
    const RegionCase& c = GetParam();
    // A count of 0 clears the region with the fill character, still 0 at this point. An accepted
    // region therefore shows up as a 0 in its top left cell.
    terminal.scroll_region(c.top, c.left, c.bottom, c.right, 0);
    // A corner that lies off the screen is replaced by row or column 0 to keep the read inside
    // video memory; for the region starting at row 30 the cell examined is in row 0.
    const bool cleared = character(c.top < 25 ? c.top : 0, c.left < 80 ? c.left : 0) == 0;
    EXPECT_EQ(cleared, c.accepted) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionTest,
                         testing::Values(RegionCase{"whole screen", 0, 0, 24, 79, true},
                                         RegionCase{"one cell", 24, 79, 24, 79, true},
                                         RegionCase{"bottom above top", 5, 0, 4, 79, false},
                                         RegionCase{"right left of left", 0, 10, 24, 9, false},
                                         RegionCase{"bottom off the screen", 0, 0, 25, 79, false},
                                         RegionCase{"right off the screen", 0, 0, 24, 80, false},
                                         RegionCase{"top and bottom off the screen", 30, 0, 31, 79,
                                                    false}));

// The strings are 13 cells wide for a region of 11, so the first and last letter show that the
// neighbouring columns stayed put.
TEST_F(TerminalOutput, ScrollRegionUpAndDownMovesOnlyTheRegion) {
    fill_rows_with_letters();
    // Rows 2 to 5 move up by one: row 2 shows the D of row 3, row 4 the F of row 5, and row 5 is
    // freed. Row 6, just below, keeps its G.
    terminal.scroll_region(2, 10, 5, 20, 1);
    EXPECT_EQ(row_text(2, 9, 13), "CDDDDDDDDDDDC");
    EXPECT_EQ(row_text(4, 9, 13), "EFFFFFFFFFFFE");
    EXPECT_EQ(row_text(5, 9, 13), "F" + std::string(11, '\0') + "F");
    EXPECT_EQ(row_text(6, 10, 11), std::string(11, 'G'));

    fill_rows_with_letters();
    // A negative count moves down. Rows 2 and 3 are freed, and their C and D arrive in rows 4 and
    // 5; the old E and F are lost.
    terminal.scroll_region(2, 10, 5, 20, -2);
    EXPECT_EQ(row_text(2, 10, 11), std::string(11, '\0'));
    EXPECT_EQ(row_text(3, 10, 11), std::string(11, '\0'));
    EXPECT_EQ(row_text(4, 9, 13), "ECCCCCCCCCCCE");
    EXPECT_EQ(row_text(5, 10, 11), std::string(11, 'D'));
    EXPECT_EQ(row_text(1, 10, 11), std::string(11, 'B'));
}

// Counts of 0, or as large as the region or larger in either direction, leave no row to keep, so
// the whole region is cleared. 32767 and -100 guard the comparison against overflow and sign
// mistakes.
TEST_F(TerminalOutput, ScrollCountsThatClearTheRegion) {
    for (const int count : {3, 0, 100, -100, 32767}) {
        fill_rows_with_letters();
        terminal.scroll_region(7, 0, 7, 79, std::int16_t(count)); // one row: always cleared
        // For the count 3 this region is given 0 instead, so 3 itself is tried on the single row
        // above only. Row 13 lies right below and must keep its N.
        terminal.scroll_region(10, 0, 12, 79, std::int16_t(count == 3 ? 0 : count));
        EXPECT_EQ(row_text(7), std::string(80, '\0')) << count;
        EXPECT_EQ(row_text(11), std::string(80, '\0')) << count;
        EXPECT_EQ(row_text(13), std::string(80, 'N')) << count;
    }
}

// The whole screen is scrolled, and the next text still lands where the cursor was set; the
// position does not travel with the contents.
TEST_F(TerminalOutput, ScrollingLeavesTheCursorAlone) {
    terminal.set_cursor(3, 4);
    terminal.scroll_region(0, 0, 24, 79, 1);
    write_text("x");
    EXPECT_EQ(character(3, 4), 'x');
}

// A frame string and the three rows expected from it for a box of 3 rows by 5 columns.
struct BoxCase {
    std::string frame;
    const char* top;
    const char* middle;
    const char* bottom;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << '"' << c.frame << '"';
}

class DrawBox : public TerminalOutput, public testing::WithParamInterface<BoxCase> {};

// The box covers rows 2 to 4 and columns 2 to 6. Besides the box itself, the rows directly above
// and below must be unchanged, and the cursor moves to the first cell inside, row 3, column 3.
TEST_P(DrawBox, FramesOfEveryLength) {
    const BoxCase& c = GetParam();
    terminal.draw_box(2, 2, 4, 6, on.place(c.frame));
    EXPECT_EQ(row_text(2, 2, 5), c.top) << c.frame;
    EXPECT_EQ(row_text(3, 2, 5), c.middle) << c.frame;
    EXPECT_EQ(row_text(4, 2, 5), c.bottom) << c.frame;
    EXPECT_EQ(row_text(1, 1, 7), std::string(7, background));
    EXPECT_EQ(row_text(5, 1, 7), std::string(7, background));
    EXPECT_EQ(cursor(), std::make_pair(3, 3));
}

// The characters run clockwise from the top left corner: corner, top, corner, right, corner,
// bottom, corner, left, and the ninth fills the inside. A shorter string repeats its last
// character for the rest of the border, so "123" uses 3 from the top right corner onwards. Up to
// eight characters leave the inside alone, the empty string draws all spaces, and a tenth
// character is ignored.
INSTANTIATE_TEST_SUITE_P(Frames, DrawBox,
                         testing::Values(BoxCase{"", "     ", "     ", "     "},
                                         BoxCase{"1", "11111", "1...1", "11111"},
                                         BoxCase{"12", "12222", "2...2", "22222"},
                                         BoxCase{"123", "12223", "3...3", "33333"},
                                         BoxCase{"1234", "12223", "4...4", "44444"},
                                         BoxCase{"12345", "12223", "5...4", "55555"},
                                         BoxCase{"123456", "12223", "6...4", "66665"},
                                         BoxCase{"1234567", "12223", "7...4", "76665"},
                                         BoxCase{"12345678", "12223", "8...4", "76665"},
                                         BoxCase{"12345678.", "12223", "8...4", "76665"},
                                         BoxCase{"123456789", "12223", "89994", "76665"},
                                         BoxCase{"123456789X", "12223", "89994", "76665"}));

// With a single row the top edge character covers the corners as well, hence five Bs. With a
// single column the right edge character does the same, hence D in all four rows.
TEST_F(TerminalOutput, BoxesOfOneRowOrOneColumn) {
    terminal.draw_box(3, 10, 3, 14, on.place("ABCDEFGHI"));
    EXPECT_EQ(row_text(3, 9, 7), ".BBBBB.");
    terminal.draw_box(6, 20, 9, 20, on.place("ABCDEFGHI"));
    for (int row = 6; row <= 9; ++row) {
        EXPECT_EQ(row_text(row, 19, 3), ".D.") << row;
    }
    EXPECT_EQ(character(10, 20), background);
}

// One row too low, one column too wide, bottom above top, and right left of left. A refused box
// must neither draw the part that would fit nor move the cursor.
TEST_F(TerminalOutput, BoxesOffTheWindowOrInsideOutDrawNothing) {
    terminal.set_cursor(1, 1);
    const pc::FarPtr frame = on.place("*");
    terminal.draw_box(20, 70, 25, 79, frame);
    terminal.draw_box(20, 70, 24, 80, frame);
    terminal.draw_box(5, 5, 4, 10, frame);
    terminal.draw_box(5, 10, 6, 9, frame);
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(row_text(row), std::string(80, background)) << row;
    }
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// The first inside position would be row 25, which the window does not have, so the cursor remains
// where it was while the row itself is drawn.
TEST_F(TerminalOutput, ABoxOnTheLastRowLeavesTheCursor) {
    terminal.set_cursor(1, 1);
    terminal.draw_box(24, 0, 24, 79, on.place("="));
    EXPECT_EQ(row_text(24), std::string(80, '='));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// The new colours are set after the screen was filled with attribute 0x07, so 0x1F in column 79
// shows that clearing writes the current attribute along with the spaces.
TEST_F(TerminalOutput, ClearingToTheEndOfTheLineAndToTheBottomRight) {
    terminal.set_colours({{0x4F, 0x41}, {}, {}, 0, 0});
    terminal.set_cursor(3, 10);
    terminal.clear_to_end_of_line();
    EXPECT_EQ(row_text(3), std::string(10, '.') + std::string(70, ' '));
    EXPECT_EQ(attribute(3, 79), 0x1F);
    EXPECT_EQ(row_text(4), std::string(80, '.'));
    EXPECT_EQ(cursor(), std::make_pair(3, 10));

    terminal.set_cursor(20, 70);
    // What is cleared is a rectangle from the cursor to the bottom right corner, not the rest of
    // the text: columns 60 to 69 keep their dots in the lower rows too.
    terminal.clear_to_bottom_right();
    for (int row = 20; row < 25; ++row) {
        EXPECT_EQ(row_text(row, 60, 20), std::string(10, '.') + std::string(10, ' ')) << row;
    }
    EXPECT_EQ(row_text(19, 60, 20), std::string(20, '.'));
    EXPECT_EQ(cursor(), std::make_pair(20, 70));
}

TEST_F(TerminalOutput, ClearWindowUsesTheFillCharacterAndHomesTheCursor) {
    terminal.set_cursor(12, 40);
    // Set by hand because the state starts with character 0; a space in every cell shows that the
    // clearing uses the state's value.
    terminal.state().fill_character = ' ';
    terminal.clear_window();
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(row_text(row), std::string(80, ' '));
    }
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(TerminalOutput, SaveAndRestoreTheWindow) {
    fill_rows_with_letters();
    // 25 rows of 80 cells with two bytes each take 4,000 bytes. The block has the layout of the
    // screen, so row 1 begins at 160 and the last cell at 3998.
    const pc::FarPtr block = on.scratch_block(4000);
    terminal.save_window(block);
    EXPECT_EQ(on.memory().read8(block), 'A');
    EXPECT_EQ(on.memory().read8(block.plus(160)), 'B');
    EXPECT_EQ(on.memory().read8(block.plus(3998)), 'Y');
    // Wipes the screen between saving and restoring; otherwise a restore that did nothing would
    // pass.
    terminal.clear_window();
    terminal.restore_window(block);
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(row_text(row), std::string(80, char('A' + row)));
    }
}

TEST_F(TerminalOutput, SelectingColourPairs) {
    // Three pairs for standard, enhanced and unselected. Each select call has to produce its own
    // attribute, and the return to the standard colour shows that the stored pairs are not used
    // up.
    terminal.set_colours({{0x4F, 0x41}, {0x40, 0x57}, {0x44, 0x42}, 0, 0});
    EXPECT_EQ(terminal.state().attribute, 0x1F) << "the standard colour is selected";
    terminal.select_enhanced();
    EXPECT_EQ(terminal.state().attribute, 0xF0);
    terminal.select_unselected();
    EXPECT_EQ(terminal.state().attribute, 0x24);
    terminal.select_standard();
    EXPECT_EQ(terminal.state().attribute, 0x1F);
}

TEST_F(TerminalOutput, SetColoursReplacesOnlyWhatIsGiven) {
    terminal.set_colours({{0x4F, 0x41}, {0x40, 0x57}, {0x44, 0x42}, 0x41, 0x42});
    // A pair with both halves 0 counts as not given and keeps the old value, and so does a 0 for
    // border or background. Here one half is set, so the pair is replaced as a whole, including
    // its 0.
    terminal.set_colours({{0, 0x44}, {}, {}, 0, 0});
    EXPECT_EQ(terminal.state().standard, (ColourPair{0, 0x44}));
    EXPECT_EQ(terminal.state().enhanced, (ColourPair{0x40, 0x57}));
    EXPECT_EQ(terminal.state().unselected, (ColourPair{0x44, 0x42}));
    EXPECT_EQ(terminal.state().border, 0x41);
    EXPECT_EQ(terminal.state().background, 0x42);

    // With nothing given at all, the call restores every default instead of keeping everything,
    // and the attribute returns to 0x07.
    terminal.set_colours({});
    EXPECT_EQ(terminal.state().standard, (ColourPair{0x80, 0x40}));
    EXPECT_EQ(terminal.state().enhanced, (ColourPair{0x100, 0x40}));
    EXPECT_EQ(terminal.state().unselected, (ColourPair{0x100, 0x40}));
    EXPECT_EQ(terminal.state().border, 0x40);
    EXPECT_EQ(terminal.state().background, 0x40);
    EXPECT_EQ(terminal.state().attribute, 0x07);
}

TEST_F(TerminalOutput, SelectingAColourSetsTheBorderOnAColourAdapter) {
    PortSpy border(on, 0x3D9);
    terminal.set_colours({{}, {}, {}, 0x41, 0});
    terminal.select_enhanced();
    terminal.set_colours({{}, {}, {}, 0x80, 0});
    // Every selection writes the border port, and set_colours selects the standard colour itself,
    // so three calls give three writes: 0x41 becomes 1 twice, then 0x80 becomes 7.
    EXPECT_EQ(border.written(), (std::vector<std::uint8_t>{0x01, 0x01, 0x07}));
}

// The start line is in the high byte of the shape, and its bit 0x20, 0x2000 in the word, hides the
// cursor on the adapter. Turning it back on has to clear just that bit.
TEST_F(TerminalOutput, CursorOnAndOffTogglesTheStartLineBit) {
    terminal.cursor_on_off(0);
    EXPECT_FALSE(terminal.cursor_visible());
    EXPECT_EQ(terminal.state().cursor_shape & 0x2000, 0x2000);
    terminal.cursor_on_off(1);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.state().cursor_shape & 0x2000, 0);
}

class MonochromeTerminal : public TerminalOutput {
  protected:
    // Static because it is called to build the base class argument, before any part of the object
    // exists.
    static pc::MachineConfig mda() {
        pc::MachineConfig config;
        config.adapter = pc::Adapter::mda;
        config.monochrome = true;
        return config;
    }
    // Asks for snow-free output although the adapter is monochrome, so the test can show that the
    // request is dropped there.
    MonochromeTerminal() : TerminalOutput(mda(), SnowFreeOutput::yes) {}
};

TEST_F(MonochromeTerminal, UsesMonochromeMemoryAndNeverTheColourPorts) {
    EXPECT_EQ(terminal.state().video_segment, 0xB000);
    EXPECT_EQ(terminal.state().colour_flag, 0);
    EXPECT_EQ(terminal.state().cursor_shape, 0x1213);
    EXPECT_FALSE(terminal.state().retrace) << "snow-free output matters only in colour";
    // Spies on the border and mode ports of the colour adapter. The calls below would use them in
    // colour with snow-free output, so both access lists must stay empty.
    PortSpy border(on, 0x3D9);
    PortSpy mode(on, 0x3D8);
    terminal.set_colours({{0x60, 0x40}, {}, {}, 0x41, 0});
    EXPECT_EQ(terminal.state().attribute, 0x01) << "U underlines";
    terminal.scroll_region(0, 0, 24, 79, 1);
    EXPECT_TRUE(border.accesses.empty());
    EXPECT_TRUE(mode.accesses.empty());
}

class SnowFreeTerminal : public TerminalOutput {
  protected:
    SnowFreeTerminal() : TerminalOutput({}, SnowFreeOutput::yes) {}
};

TEST_F(SnowFreeTerminal, BlockMovesBlankTheDisplay) {
    ASSERT_TRUE(terminal.state().retrace);
    PortSpy mode(on, 0x3D8);
    terminal.scroll_region(0, 0, 24, 79, 1);
    terminal.save_window(on.scratch_block(4000));
    // The two values differ in bit 3, which enables the picture on the colour adapter. Each block
    // move switches it off before copying and on again afterwards, so the scroll and the save give
    // two pairs.
    EXPECT_EQ(mode.written(), (std::vector<std::uint8_t>{0x21, 0x29, 0x21, 0x29}));
}

TEST_F(SnowFreeTerminal, EachCellWaitsForAHorizontalRetraceWithInterruptsOff) {
    // The status register shows the display, then a retrace, then the display again...
    PortSpy status(on, 0x3DA, [](int read) { return std::uint8_t(read % 2); });
    // Each character takes two reads of the status port: one with interrupts on that sees the
    // display active, then one with interrupts off that sees the retrace. An interrupt between the
    // second read and the store could use up the short retrace, which is why they are off just
    // there.
    write_text("AB");
    EXPECT_EQ(row_text(0, 0, 2), "AB");
    ASSERT_EQ(status.accesses.size(), 4u);
    for (std::size_t read = 0; read < 4; ++read) {
        EXPECT_EQ(status.accesses[read].interrupts_enabled, read % 2 == 0) << read;
    }
    // The driver must turn interrupts on again after the last cell, or the timer and keyboard
    // would stay silent.
    EXPECT_TRUE(on.cpu().interrupts_enabled());
}

TEST_F(SnowFreeTerminal, AStatusRegisterThatNeverChangesCannotHangOutput) {
    // With every bit set, the wait for the active display can never be satisfied. The wait has to
    // give up after a limited number of reads and write the character all the same.
    PortSpy status(on, 0x3DA, [](int) { return std::uint8_t(0xFF); });
    write_text("A");
    EXPECT_EQ(character(0, 0), 'A');
}

} // namespace
} // namespace menulib
