// CLS, SCROLL, SAVESCREEN and RESTSCREEN on the screen's cells: the regions they cut, what they
// fill with, the round trip of an image and the images too short for their region.
#include "library_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using runtime::Value;
using testing_support::integer;
using testing_support::LibraryOnMachine;
using testing_support::machine_with;
using testing_support::PortSpy;

// A row of one letter, or its first `count` cells.
std::string letters(char letter, int count = 80) {
    // The count must not be negative, as the cast would turn it into a huge length.
    return std::string(std::size_t(count), letter);
}

class RegionsTest : public testing::Test {
  protected:
    explicit RegionsTest(pc::MachineConfig config = {},
                         SnowFreeOutput snow_free = SnowFreeOutput::no)
        : library(std::move(config), snow_free) {
        // The pattern is written after the start, so nothing the library does to the screen while
        // starting can disturb it.
        library.start();
        // Row r shows the letter 'A' + r in attribute r + 1.
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                // The character is the low byte and the attribute the high one: row 0 holds
                // 0x0141, row 2 0x0343 and row 24 0x1959. Each row differs from the others in
                // both, so a cell tells which row it came from.
                library.memory().write16(cell(row, column),
                                         std::uint16_t(('A' + row) | ((row + 1) << 8)));
            }
        }
    }

    static pc::FarPtr cell(int row, int column) {
        return {0xB800, std::uint16_t((row * 80 + column) * 2)};
    }
    std::uint16_t word(int row, int column) { return library.memory().read16(cell(row, column)); }
    char character(int row, int column) { return char(word(row, column) & 0xFF); }
    // The characters of a row.
    std::string row_text(int row) {
        std::string text;
        for (int column = 0; column < 80; ++column) {
            text.push_back(character(row, column));
        }
        return text;
    }
    // A result that is not a character value records a failure and becomes an empty string, so the
    // comparison in the test still runs.
    std::string saved(std::vector<Value> arguments) {
        const Value result = library.call_function("SAVESCREEN", std::move(arguments));
        EXPECT_TRUE(result.is_character());
        return result.is_character() ? result.as_character() : std::string();
    }
    // The driver's own state, for checking that a call puts the attribute and the fill character
    // back.
    const TerminalState& terminal() { return library.library.terminal().state(); }

    LibraryOnMachine library;
};

// Only the rows listed are compared; a case lists those at the edges of its region and next to
// them.
struct ScrollCase {
    const char* what;
    std::vector<Value> arguments;
    std::vector<std::pair<int, std::string>> rows; // rows and what they show after
};

// Gives GoogleTest the case's name to print. It must stand in the namespace of the struct to be
// found.
void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.what;
}

class Scroll : public RegionsTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(Scroll, MovesAndFillsTheRegion) {
    const ScrollCase& c = GetParam();
    library.call_function("SCROLL", c.arguments);
    for (const auto& [row, text] : c.rows) {
        EXPECT_EQ(row_text(row), text) << c.what << ", row " << row;
    }
    // An attribute or fill character given to SCROLL holds for that call alone; the state must be
    // back at its defaults, also when the region was refused.
    EXPECT_EQ(terminal().fill_character, ' ') << c.what;
    EXPECT_EQ(terminal().attribute, 0x07) << c.what;
}

const std::string blank = letters(' ');

// The arguments are top, left, bottom, right, count, attribute and fill character. Rows 2 to 20 up
// by one: 'D' moves from row 3 to 2, 'U' from 20 to 19, row 20 is blanked, and rows 1 and 21 stay.
// By -2, 'C' lands in row 4 and 'S' in row 20, and rows 2 and 3 are blanked. A bottom of 25 is not
// cut to 24: the whole call does nothing, unlike SAVESCREEN, which cuts its bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scroll,
    testing::Values(
        ScrollCase{"no arguments clear the screen", {}, {{0, blank}, {12, blank}, {24, blank}}},
        ScrollCase{"one row by one",
                   {integer(0), integer(0), integer(0), integer(79), integer(1)},
                   {{0, blank}, {1, letters('B')}}},
        ScrollCase{"up by one",
                   {integer(2), integer(0), integer(20), integer(79), integer(1)},
                   {{1, letters('B')},
                    {2, letters('D')},
                    {19, letters('U')},
                    {20, blank},
                    {21, letters('V')}}},
        ScrollCase{"down by two",
                   {integer(2), integer(0), integer(20), integer(79), integer(-2)},
                   {{2, blank}, {3, blank}, {4, letters('C')}, {20, letters('S')}}},
        ScrollCase{"by 0 clears",
                   {integer(2), integer(0), integer(3), integer(79), integer(0)},
                   {{1, letters('B')}, {2, blank}, {3, blank}, {4, letters('E')}}},
        ScrollCase{"a one-row region is cleared whatever the count",
                   {integer(5), integer(0), integer(5), integer(79), integer(3)},
                   {{5, blank}, {6, letters('G')}}},
        ScrollCase{"a NIL in the middle reads as 0",
                   {integer(5), Value(), integer(5), integer(9), integer(1)},
                   {{5, letters(' ', 10) + letters('F', 70)}}},
        ScrollCase{"the fill character is the seventh",
                   {integer(5), integer(0), integer(5), integer(79), integer(0), integer(-1),
                    Value::character("#!")},
                   {{5, letters('#')}}},
        ScrollCase{"a region off the screen does nothing",
                   {integer(20), integer(0), integer(25), integer(79), integer(1)},
                   {{20, letters('U')}, {24, letters('Y')}}},
        ScrollCase{"an upside-down region does nothing",
                   {integer(6), integer(0), integer(5), integer(79), integer(0)},
                   {{5, letters('F')}, {6, letters('G')}}}));

TEST_F(RegionsTest, ScrollFillsInTheAttributeGiven) {
    library.call_function(
        "SCROLL", {integer(5), integer(0), integer(5), integer(79), integer(0), integer(0x1F)});
    // 0x1F20 is a space in attribute 0x1F: the colour reaches the cells but not the state.
    EXPECT_EQ(word(5, 0), 0x1F20);
    EXPECT_EQ(terminal().attribute, 0x07);
}

TEST_F(RegionsTest, ClsFillsWithTheCharacterAndPutsTheFillBack) {
    // An attribute of -1 leaves the current one, 0x07, in use. Of the text only the first
    // character counts: '*' is 0x2A, so the cells read 0x072A.
    library.call_function("CLS", {integer(-1), Value::character("*x")});
    EXPECT_EQ(word(0, 0), 0x072A);
    EXPECT_EQ(word(24, 79), 0x072A);
    EXPECT_EQ(terminal().attribute, 0x07);
    EXPECT_EQ(terminal().fill_character, ' ');
    // No character is given, and 0x1E20 is a space, so the '*' of the first call has not stuck.
    library.call_function("CLS", {integer(0x1E)});
    EXPECT_EQ(word(12, 40), 0x1E20);
    EXPECT_EQ(terminal().attribute, 0x07);
    library.call_function("CLS", {integer(0x70), Value::character("")});
    EXPECT_EQ(word(3, 3), 0x7000);
}

// An image holds two bytes a cell, so the length is rows times columns times two. The first cell
// tells where the region begins, and it is not looked at when the length is 0.
struct SaveCase {
    const char* what;
    std::vector<Value> arguments;
    std::size_t length;
    std::uint16_t first_cell; // character and attribute of the image's first cell
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.what;
}

class SaveScreen : public RegionsTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveScreen, CutsItsRegionToTheScreen) {
    const SaveCase& c = GetParam();
    const std::string image = saved(c.arguments);
    ASSERT_EQ(image.size(), c.length) << c.what;
    if (!image.empty()) {
        // The bytes go through an unsigned type first; a plain char of 0x80 or more could be
        // negative and would spoil the combined word.
        EXPECT_EQ(std::uint8_t(image[0]) | (std::uint8_t(image[1]) << 8), c.first_cell) << c.what;
    }
}

// Rows 2 to 3 and columns 2 to 4 make six cells, 12 bytes, starting with 0x0343. Any bound below 0
// or past the edge becomes the last row or column, so -1 for top and left means row 24, column 79,
// and four times -1 leaves the one cell 0x1959. Missing bounds on the right or at the bottom also
// reach the edge: {1, 78, 1} saves columns 78 and 79, 4 bytes. Bounds in the wrong order give an
// empty image.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveScreen,
    testing::Values(
        SaveCase{"the whole screen", {}, 4000, 0x0141},
        SaveCase{"bottom above top", {integer(5), integer(5), integer(4), integer(10)}, 0, 0},
        SaveCase{"right left of left", {integer(5), integer(5), integer(9), integer(4)}, 0, 0},
        SaveCase{"far bounds reach the edges",
                 {integer(0), integer(0), integer(99), integer(99)},
                 4000,
                 0x0141},
        SaveCase{"six cells", {integer(2), integer(2), integer(3), integer(4)}, 12, 0x0343},
        SaveCase{"negative top and left are cut to the last cell",
                 {integer(-1), integer(-1), integer(-1), integer(-1)},
                 2,
                 0x1959},
        SaveCase{"a negative bottom and right reach the edge",
                 {integer(20), integer(70), integer(-1), integer(-1)},
                 5 * 10 * 2,
                 0x1555},
        SaveCase{"one argument: from that row to the end", {integer(24)}, 160, 0x1959},
        SaveCase{"three arguments: to the last column",
                 {integer(1), integer(78), integer(1)},
                 4,
                 0x0242}));

TEST_F(RegionsTest, RoundTripLeavesTheScreenUnchanged) {
    const std::string image = saved({});
    library.call_function("RESTSCREEN", {Value::character(image)});
    EXPECT_EQ(saved({}), image);
    // Both functions have handed back what they took from the allocator, even for an image of the
    // whole screen.
    EXPECT_EQ(library.runtime.allocator().blocks_in_use(), 0u);
}

TEST_F(RegionsTest, RestoresARegionCellByCellFromTheImage) {
    // The image is read row by row, so 'a' to 'c' fill row 2 and 'd' to 'f' row 3, columns 2 to 4.
    // The literal is split because a hex escape takes in all hex digits after it: \x1F followed
    // directly by b would be one escape.
    library.call_function("RESTSCREEN", {integer(2), integer(2), integer(3), integer(4),
                                         Value::character("a\x1F"
                                                          "b\x1F"
                                                          "c\x1F"
                                                          "d\x1F"
                                                          "e\x1F"
                                                          "f\x1F")});
    EXPECT_EQ(row_text(2).substr(0, 6), "CCabcC");
    EXPECT_EQ(row_text(3).substr(0, 6), "DDdefD");
    EXPECT_EQ(word(3, 4), 0x1F66);
}

TEST_F(RegionsTest, AShortImageRestoresOnlyTheCellsItHolds) {
    // Seven bytes hold three whole cells and a lone character. The 'd' has no attribute byte, so
    // its cell is not written and row 3 keeps its own letters.
    library.call_function("RESTSCREEN", {integer(2), integer(2), integer(3), integer(4),
                                         Value::character("a\x1F"
                                                          "b\x1F"
                                                          "c\x1F"
                                                          "d")});
    EXPECT_EQ(row_text(2).substr(0, 6), "CCabcC");
    EXPECT_EQ(row_text(3).substr(0, 6), "DDDDDD");
    // A single character argument is an image for the whole screen. Its two bytes are one cell,
    // 'x' (0x78) in attribute 0x79, and the cell beside it stays.
    library.call_function("RESTSCREEN", {Value::character("xy")});
    EXPECT_EQ(word(0, 0), 0x7978);
    EXPECT_EQ(word(0, 1), 0x0141);
}

TEST_F(RegionsTest, RestscreenWithoutAnImageDoesNothing) {
    const std::string before = saved({});
    library.call_function("RESTSCREEN", {integer(0), integer(0), integer(24), integer(79)});
    library.call_function("RESTSCREEN", {integer(0), integer(0)});
    // Here an image is given, but the bottom lies above the top, so the region has no cells to
    // write to.
    library.call_function("RESTSCREEN", {integer(5), integer(5), integer(4), integer(10),
                                         Value::character(std::string(100, 'z'))});
    EXPECT_EQ(saved({}), before);
}

// With a fifth argument the region is cut from that image, laid out like the full screen, and not
// from video memory. Cell (3, 4) is number 244, at byte 488.
TEST_F(RegionsTest, SavescreenReadsAWholeScreenImageWhenGivenOne) {
    std::string image(4000, '\0');
    image[(3 * 80 + 4) * 2] = 'Q';
    image[(3 * 80 + 4) * 2 + 1] = 0x4E;
    EXPECT_EQ(saved({integer(3), integer(4), integer(3), integer(4), Value::character(image)}),
              "Q\x4E");
    // The cells a short image lacks are blanks.
    EXPECT_EQ(saved({integer(3), integer(4), integer(3), integer(5),
                     Value::character(image.substr(0, (3 * 80 + 5) * 2 + 1))}),
              std::string("Q\x4E \x07", 4));
    // A fifth argument that is not a character value counts as an image with no cells: the result
    // is blanks, not the screen's contents.
    EXPECT_EQ(saved({integer(0), integer(0), integer(0), integer(1), integer(7)}),
              std::string(" \x07 \x07", 4));
}

TEST_F(RegionsTest, TheLibrarysNamesAreTheOnesBound) {
    // The library was started by the fixture, so this built-in is bound after it and must still
    // not take the name away. The answer has to be the first cell, 'A' in attribute 1.
    library.runtime.symbols().bind(
        "SAVESCREEN", [](runtime::CallContext& call) { call._retc("built-in"); },
        runtime::Binding::builtin);
    EXPECT_EQ(saved({integer(0), integer(0), integer(0), integer(0)}), "A\x01");
}

class SnowFreeRegions : public RegionsTest {
  protected:
    SnowFreeRegions() : RegionsTest(machine_with(pc::Adapter::cga), SnowFreeOutput::yes) {}
};

TEST_F(SnowFreeRegions, MoveEachCellInARetraceWithInterruptsOffAroundIt) {
    // Display enable and retrace in turn, so that every wait ends at its first look.
    PortSpy status(library, 0x3DA, [](int read) { return std::uint8_t(read % 2); });
    EXPECT_EQ(saved({integer(2), integer(2), integer(3), integer(4)}).size(), 12u);
    // Six cells with two reads each. That the image is 12 bytes long as well is only because a
    // cell also has two bytes.
    ASSERT_EQ(status.accesses.size(), 12u);
    for (std::size_t read = 0; read < status.accesses.size(); read += 2) {
        // The wait for display enable runs with interrupts on; they go off before the wait for
        // retrace, so no interrupt can come between its start and the move of the cell. They are
        // thus off for one cell at a time and not for the whole region.
        EXPECT_TRUE(status.accesses[read].interrupts_enabled) << read;
        EXPECT_FALSE(status.accesses[read + 1].interrupts_enabled) << read;
    }
    // Empties the list only: the spy goes on numbering its reads. Twelve is even, so the next read
    // again gives 0 and the two waits stay in step.
    status.accesses.clear();
    library.call_function("RESTSCREEN", {integer(0), integer(0), integer(0), integer(2),
                                         Value::character("a\x07"
                                                          "b\x07"
                                                          "c\x07")});
    EXPECT_EQ(status.accesses.size(), 6u);
    EXPECT_EQ(row_text(0).substr(0, 4), "abcA");
    // The last cell must also leave interrupts on for the caller.
    EXPECT_TRUE(library.cpu().interrupts_enabled());
}

} // namespace
} // namespace menulib
