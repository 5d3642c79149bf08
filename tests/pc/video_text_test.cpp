// The BIOS's text services: teletype, scrolling, cells, pages and the bell.
#include "video_machine.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pc::test {
namespace {

// Calls the BIOS's text services on an emulated machine and checks what they leave in text memory,
// in the cursor and on the ports. Most tests are tables: each case starts a new machine, fills it
// with a known pattern, makes one call or prints one string, and compares chosen cells through
// expect_cells. Rows are often filled with 'A' plus the row number, so a cell's letter tells which
// row it came from.
struct ExpectedCell {
    int row;
    int column;
    TextCell cell;
};

// Reads colour text memory only, so it does not suit the MDA. EXPECT lets one run report every
// wrong cell of a case.
void expect_cells(VideoMachine& machine, const std::vector<ExpectedCell>& cells) {
    for (const ExpectedCell& expected : cells) {
        EXPECT_EQ(machine.cell_at(colour_text, expected.row, expected.column), expected.cell)
            << "row " << expected.row << ", column " << expected.column;
    }
}

struct TeletypeCase {
    const char* name;
    int row;
    int column;
    std::string text;
    int end_row;
    int end_column;
    std::vector<ExpectedCell> cells;
};

TEST(VideoTeletype, WritesCharactersInTheCellsAttributeAndMovesTheCursor) {
    const TeletypeCase cases[] = {
        {"keeps the attribute", 5, 0, "AB", 5, 2, {{5, 0, {'A', 0x1E}}, {5, 1, {'B', 0x1E}}}},
        {"wraps after the last column",
         3,
         79,
         "XY",
         4,
         1,
         {{3, 79, {'X', 0x1E}}, {4, 0, {'Y', 0x1E}}}},
        {"carriage return and line feed", 2, 10, "\r\n", 3, 0, {}},
        {"line feed keeps the column", 1, 20, "\n", 2, 20, {}},
        {"backspace moves back without erasing", 7, 5, "\b\b", 7, 3, {{7, 4, {'-', 0x1E}}}},
        {"backspace stops at the first column", 7, 0, "\b", 7, 0, {}},
    };
    for (const TeletypeCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(Adapter::vga));
        // A filler with attribute 1Eh shows that teletype keeps the attribute it finds, and that
        // backspace leaves the '-' it moves over.
        for (int row = 0; row < 25; ++row) {
            machine.put_text(colour_text, row, 0, std::string(80, '-'), 0x1E);
        }
        machine.set_cursor(std::uint8_t(test.row), std::uint8_t(test.column));
        machine.teletype(test.text);
        const Registers cursor = machine.video(0x0300);
        EXPECT_EQ(cursor.dh(), test.end_row);
        EXPECT_EQ(cursor.dl(), test.end_column);
        expect_cells(machine, test.cells);
        // The BIOS's record of the cursor and the controller's registers are separate, so both are
        // checked.
        const TextScreen screen = machine.adapter.snapshot();
        EXPECT_EQ(screen.cursor_row, test.end_row);
        EXPECT_EQ(screen.cursor_column, test.end_column);
    }
}

// "\n" at column 0 and 'Z' at column 79 both end at column 0 of a new last row. For 'Z' the cell
// written has attribute 07h, yet the blanks must be 4Fh: the attribute is read at column 0, after
// the wrap and before the scroll.
TEST(VideoTeletype, PastTheLastRowScrollsWithTheAttributeUnderTheCursor) {
    for (const std::string text : {"\n", "Z"}) {
        SCOPED_TRACE(text);
        VideoMachine machine(display_config(Adapter::vga));
        for (int row = 0; row < 25; ++row) {
            machine.put_text(colour_text, row, 0, std::string(80, char('A' + row)), 0x07);
        }
        machine.put_text(colour_text, 24, 0, "y", 0x4F);
        machine.set_cursor(24, text == "\n" ? 0 : 79);

        machine.teletype(text);

        const Registers cursor = machine.video(0x0300);
        EXPECT_EQ(cursor.dh(), 24);
        EXPECT_EQ(cursor.dl(), 0);
        expect_cells(machine, {{0, 0, {'B', 0x07}},
                               {22, 40, {'X', 0x07}},
                               {23, 0, {'y', 0x4F}},
                               {24, 0, {' ', 0x4F}},
                               {24, 79, {' ', 0x4F}}});
    }
}

// Records what the beep does to the timer and the speaker gate, and when.
class SpeakerPorts : public IoDevice {
  public:
    // The ports keep a reference to this object, so it must live as long as the machine may access
    // them.
    explicit SpeakerPorts(VideoMachine& machine) : machine_(machine) {
        for (const int port : {0x42, 0x43, 0x61}) {
            machine.ports.attach(std::uint16_t(port), *this);
        }
    }
    // Port 61h reads back what was last written, so code that changes only the speaker bits keeps
    // the rest: 30h becomes 33h and then 30h again.
    std::uint8_t read_port(std::uint16_t port) override { return port == 0x61 ? gate_ : 0; }
    void write_port(std::uint16_t port, std::uint8_t value) override {
        writes.push_back({port, value});
        if (port == 0x61) {
            gate_ = value;
            gate_changes.push_back(machine_.clock.seconds());
        }
    }
    struct Write {
        std::uint16_t port;
        std::uint8_t value;
        friend bool operator==(const Write&, const Write&) = default;
    };
    std::vector<Write> writes;
    std::vector<double> gate_changes;

  private:
    VideoMachine& machine_;
    std::uint8_t gate_ = 0x30;
};

TEST(VideoTeletype, BellBeepsAt896HertzForAboutHalfASecondWithTicksGoingOn) {
    VideoMachine machine(display_config(Adapter::vga));
    SpeakerPorts speaker(machine);
    int ticks = 0;
    machine.board.set_vector_handler(0x08, FarPtr{0x0600, 0}, [&](Registers&) { ++ticks; });
    // Raises a single timer interrupt 0.1 s into the beep, long before it ends, so the handler
    // must have counted exactly one tick.
    machine.scheduler.schedule(machine.clock.now() + machine.clock.cycles_for_seconds(0.1),
                               [&] { machine.pic.raise(irq::timer); });
    const TextScreen before = machine.adapter.snapshot();

    // The caller has interrupts off. The tick can arrive only if the beep enables them while it
    // waits, and the flag must be off again afterwards.
    machine.cpu.cli();
    machine.teletype("\a");

    // B6h sets timer channel 2 to a square wave with the low byte first. The divisor is 0533h =
    // 1331, and 1193182 / 1331 gives about 896 Hz. Bits 0 and 1 of port 61h then open and close
    // the gate.
    const std::vector<SpeakerPorts::Write> expected{
        {0x43, 0xB6}, {0x42, 0x33}, {0x42, 0x05}, {0x61, 0x33}, {0x61, 0x30}};
    EXPECT_EQ(speaker.writes, expected);
    // The next line indexes both entries, so a wrong count has to end the test here.
    ASSERT_EQ(speaker.gate_changes.size(), 2u);
    EXPECT_NEAR(speaker.gate_changes[1] - speaker.gate_changes[0], 31.0 / 64.0, 0.001);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(machine.cpu.interrupts_enabled());
    EXPECT_EQ(machine.adapter.snapshot(), before);
}

struct ScrollCase {
    const char* name;
    std::uint16_t ax;
    std::uint16_t cx; // top row, left column
    std::uint16_t dx; // bottom row, right column
    std::vector<ExpectedCell> cells;
};

// The window 050Ah to 0A14h is rows 5-10, columns 10-20. Up one, row 5 takes 'G' from row 6 and
// row 10 turns blank; down two, row 7 takes 'F' from row 5. Nine lines exceed its six rows and
// clear it, while a bottom right of FFFFh is cut to row 24, column 79.
TEST(VideoScroll, MovesTheWindowAndFillsWithBlanksOfTheGivenAttribute) {
    const TextCell blank{' ', 0x17};
    const ScrollCase cases[] = {
        {"up one",
         0x0601,
         0x050A,
         0x0A14,
         {{5, 10, {'G', 0x07}},
          {9, 20, {'K', 0x07}},
          {10, 10, blank},
          {10, 20, blank},
          {5, 9, {'F', 0x07}},
          {5, 21, {'F', 0x07}},
          {11, 10, {'L', 0x07}}}},
        {"down two",
         0x0702,
         0x050A,
         0x0A14,
         {{7, 10, {'F', 0x07}},
          {10, 20, {'I', 0x07}},
          {5, 10, blank},
          {6, 20, blank},
          {4, 10, {'E', 0x07}}}},
        {"zero lines clears",
         0x0600,
         0x050A,
         0x0A14,
         {{5, 10, blank}, {10, 20, blank}, {11, 20, {'L', 0x07}}}},
        {"more lines than rows clears", 0x0709, 0x050A, 0x0A14, {{5, 10, blank}, {10, 20, blank}}},
        {"window cut at the screen's edges",
         0x0601,
         0x0000,
         0xFFFF,
         {{0, 0, {'B', 0x07}}, {23, 79, {'Y', 0x07}}, {24, 0, blank}, {24, 79, blank}}},
        {"upside-down window does nothing", 0x0601, 0x0A14, 0x050A, {{5, 10, {'F', 0x07}}}},
    };
    for (const ScrollCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(Adapter::vga));
        for (int row = 0; row < 25; ++row) {
            machine.put_text(colour_text, row, 0, std::string(80, char('A' + row)));
        }
        // BH, here 17h, is the attribute of the blanks that fill the freed rows.
        machine.video(test.ax, 0x1700, test.cx, test.dx);
        expect_cells(machine, test.cells);
        // Beyond the screen, in the next page, nothing moved in.
        EXPECT_EQ(machine.cell_at(colour_text, 25, 0), (TextCell{' ', 0x07}));
    }
}

TEST(VideoCells, RepeatedWritesRunOnOverRowsAndLeaveTheCursor) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.set_cursor(2, 78);
    machine.video(0x0978, 0x002F, 4); // 'x' in white on green, four times
    // Function 0Ah writes characters only, so the first two cells turn into '=' but keep the 2Fh
    // that function 09h gave them.
    machine.video(0x0A3D, 0x0000, 2); // '=' twice, attributes kept
    expect_cells(machine, {{2, 78, {'=', 0x2F}},
                           {2, 79, {'=', 0x2F}},
                           {3, 0, {'x', 0x2F}},
                           {3, 1, {'x', 0x2F}},
                           {3, 2, {' ', 0x07}}});
    const Registers cursor = machine.video(0x0300);
    // 024Eh is row 2, column 78: neither call moves the cursor, so function 08h then reads the
    // first '='.
    EXPECT_EQ(cursor.dx, 0x024E);
    EXPECT_EQ(machine.video(0x0800).ax, 0x2F3D);
}

TEST(VideoCells, WritesStopAtTheEndOfVideoMemory) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.set_cursor(24, 0);
    // FFFFh cells would need 131070 bytes, far more than the 32K at B800h. The last cell, at
    // 7FFEh, is filled, and C000:0000, the first address after the memory, must stay untouched.
    machine.video(0x0941, 0x0007, 0xFFFF);
    EXPECT_EQ(machine.memory.read8(FarPtr{colour_text, 0x7FFE}), 'A');
    EXPECT_EQ(machine.memory.read16(FarPtr{0xC000, 0x0000}), 0);
}

struct PageCase {
    Adapter adapter;
    std::uint8_t page;
    bool shown;
};

TEST(VideoPages, ASelectedPageIsDisplayedWithItsOwnCursor) {
    const PageCase cases[] = {
        {Adapter::vga, 1, true},  {Adapter::vga, 7, true},  {Adapter::vga, 8, false},
        {Adapter::cga, 3, true},  {Adapter::cga, 4, false}, // 16K hold four pages of 80 x 25
        {Adapter::mda, 1, false},                           // 4K hold one
    };
    for (const PageCase& test : cases) {
        SCOPED_TRACE(int(test.page));
        VideoMachine machine(display_config(test.adapter));
        const std::uint16_t segment = machine.adapter.memory_window().segment;
        machine.memory.write8(FarPtr{segment, std::uint16_t(test.page * 0x1000)}, 'P');
        // Both cursors are set before the page is selected, so the displayed one can come only
        // from the position kept for that page.
        machine.set_cursor(10, 5, test.page);
        machine.set_cursor(2, 2, 0);

        machine.video(std::uint16_t(0x0500 | test.page));

        const TextScreen screen = machine.adapter.snapshot();
        // A page that does not fit the adapter's memory is refused, and page 0 stays displayed
        // with its own cursor.
        const std::uint8_t page = test.shown ? test.page : 0;
        EXPECT_EQ(machine.data8(bda::active_page), page);
        EXPECT_EQ(machine.video(0x0F00).bh(), page);
        EXPECT_EQ(screen.cells[0].character, test.shown ? 'P' : ' ');
        EXPECT_EQ(screen.cursor_row, test.shown ? 10 : 2);
        EXPECT_EQ(screen.cursor_column, test.shown ? 5 : 2);
        EXPECT_EQ(machine.video(0x0300, 0x0000).dx, 0x0202);
    }
}

TEST(VideoPages, CursorOfAPageBeyondTheEighthIsNotKept) {
    VideoMachine machine(display_config(Adapter::vga));
    const std::uint16_t shape = machine.data16(bda::cursor_shape);
    // The positions are eight words from 0040:0050, so page 7 ends at 005Fh. An unchecked page 8
    // would replace the shape with 1234h.
    machine.set_cursor(0x12, 0x34, 8); // would land on the cursor shape at 0040:0060
    EXPECT_EQ(machine.data16(bda::cursor_shape), shape);
}

} // namespace
} // namespace pc::test
