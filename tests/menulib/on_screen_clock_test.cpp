// The on-screen clock: the text each tick count gives, the eight cells the handler writes on
// every tick, its vector taken and given back, and the positions that lie off the page.
#include "library_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using runtime::Value;
using testing_support::integer;
using testing_support::LibraryOnMachine;
using testing_support::machine_with;
using testing_support::PortSpy;

// INT 1Ch is the hook the BIOS calls from its own timer interrupt, after it has raised the tick
// count. A handler here therefore sees the count already one higher than before the tick, and the
// tests store a value one below the one they want shown.
constexpr std::uint8_t timer_tick = 0x1C;
// The BIOS keeps the ticks since midnight here as a 32-bit value, so the tests set the time of day
// by writing a double word.
constexpr pc::FarPtr tick_count{0x40, 0x6C};

struct TextCase {
    std::uint32_t ticks;
    const char* text;
};

class ClockText : public testing::TestWithParam<TextCase> {};

TEST_P(ClockText, FollowsTheTickArithmetic) {
    // The text is built from the whole range, so a result longer or shorter than eight characters
    // fails as well.
    const auto text = clock_text(GetParam().ticks);
    EXPECT_EQ(std::string(text.begin(), text.end()), GetParam().text) << GetParam().ticks;
}

// The expected texts fit 65544 ticks to an hour, 1092 to a minute and 18 to a second, with a 60
// carried upwards. 1080 leaves 60 seconds and shows 00:01:00. 65543 is still short of an hour but
// holds 60 minutes and 23 ticks, hence 01:00:01, while 65544 is a full hour and shows 01:00:00:
// the clock steps back a second there. 1573039 carries to hour 24, shown as 00. 0xFFFFFFFF gives
// 65528 hours, of which the last two digits, 28, remain.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ClockText,
    testing::Values(TextCase{0, "00:00:00"}, TextCase{17, "00:00:00"}, TextCase{18, "00:00:01"},
                    TextCase{19, "00:00:01"}, TextCase{1079, "00:00:59"},
                    TextCase{1080, "00:01:00"}, TextCase{1092, "00:01:00"},
                    TextCase{65543, "01:00:01"}, TextCase{65544, "01:00:00"},
                    TextCase{786528, "12:00:00"}, TextCase{1573039, "00:00:00"},
                    // Carries through the tens of the minutes and the hours.
                    TextCase{655406, "10:00:00"},
                    // No BIOS keeps such a count; it still gives two digits a field.
                    TextCase{0xFFFFFFFF, "28:00:03"}));

class ClockTest : public testing::Test {
  protected:
    // The defaults serve the plain tests; a derived fixture passes another adapter and the
    // snow-free setting. The library is started here, so each test begins with its functions ready
    // to call.
    explicit ClockTest(pc::MachineConfig config = {}, SnowFreeOutput snow_free = SnowFreeOutput::no)
        : library(std::move(config), snow_free) {
        library.start();
    }

    // The BIOS tick count that the next tick makes 09:00:00.
    void set_time_before_nine() { library.memory().write32(tick_count, 589896 - 1); }
    // The target is counted in timer clocks from the present one and only then turned into a
    // cycle, so the time run is whole tick periods, whatever the phase at the start.
    void run_ticks(int ticks) {
        pc::Clock& clock = library.machine.clock();
        const std::uint64_t until = clock.cycle_of_timer_clock(
            clock.timer_clocks() + std::uint64_t(ticks) * pc::timer_clocks_per_tick);
        library.cpu().spend_long(until - clock.now());
    }
    // Reads the character bytes straight from video memory, so looking at the screen runs no
    // library code.
    std::string row_text(int row, int first_column, int cells) {
        std::string text;
        for (int column = first_column; column < first_column + cells; ++column) {
            text.push_back(char(library.memory().read8(cell(row, column))));
        }
        return text;
    }
    // A text cell is two bytes, the character first and its attribute after it.
    std::uint8_t attribute_at(int row, int column) {
        return library.memory().read8(cell(row, column).plus(1));
    }
    // Assumes 80 columns and page 0 of colour text memory: row 3, column 12 is cell 252, at offset
    // 504.
    static pc::FarPtr cell(int row, int column) {
        return {0xB800, std::uint16_t((row * 80 + column) * 2)};
    }
    // Without arguments CLOCK24 only reports whether the clock runs; with a position it installs
    // or moves it. A result that is not logical records a failure and reads as false, so the test
    // can go on.
    bool clock24(std::vector<Value> arguments = {}) {
        const Value result = library.call_function("CLOCK24", std::move(arguments));
        EXPECT_TRUE(result.is_logical());
        return result.is_logical() && result.as_logical();
    }
    pc::FarPtr tick_vector() { return library.machine.board().vector(timer_tick); }

    LibraryOnMachine library;
};

TEST_F(ClockTest, ReportsWhetherItRuns) {
    EXPECT_FALSE(clock24());
    EXPECT_TRUE(clock24({integer(0), integer(72)}));
    EXPECT_TRUE(clock24());
    library.call_function("UNCLOCK24");
    EXPECT_FALSE(clock24());
}

TEST_F(ClockTest, FillsEightCellsOnTheNextTick) {
    // The tick raises this to 65543, which the clock shows as 01:00:01. The handler must thus use
    // the count as it stands after the BIOS has raised it.
    library.memory().write32(tick_count, 65542);
    ASSERT_TRUE(clock24({integer(0), integer(72)}));
    EXPECT_EQ(row_text(0, 72, 8), std::string(8, ' ')) << "nothing before the tick";
    run_ticks(1);
    EXPECT_EQ(row_text(0, 72, 8), "01:00:01");
    EXPECT_EQ(attribute_at(0, 72), 0x07);
    EXPECT_EQ(attribute_at(0, 79), 0x07);
    // The cell after column 79 is the first one of row 1, so a ninth cell written would show up
    // here.
    EXPECT_EQ(row_text(1, 0, 1), " ");
}

TEST_F(ClockTest, TakesTheAttributeGivenAndMovesWhenCalledAgain) {
    // 112 + 256 is 0x170; only the low byte, 0x70, is used as the attribute.
    ASSERT_TRUE(clock24({integer(0), integer(72), integer(112 + 256)}));
    run_ticks(1);
    EXPECT_EQ(attribute_at(0, 75), 0x70);
    // No attribute is given this time, and the 0x70 of the first call is not remembered: the
    // colour goes back to 0x07.
    ASSERT_TRUE(clock24({integer(3), integer(10)}));
    run_ticks(1);
    // The text starts at column 10, so column 12 holds the first colon.
    EXPECT_EQ(row_text(3, 12, 1), ":");
    EXPECT_EQ(attribute_at(3, 12), 0x07);
}

TEST_F(ClockTest, RedrawsEveryTickOverWhatWasWritten) {
    ASSERT_TRUE(clock24({integer(5), integer(0)}));
    set_time_before_nine();
    run_ticks(1);
    // An 'X' in attribute 0x07 over the first digit. The second tick brings the count to 589897,
    // still 09:00:00, so the digit returns though the text has not changed.
    library.memory().write16(cell(5, 0), 0x0758);
    run_ticks(1);
    EXPECT_EQ(row_text(5, 0, 3), "09:");
}

TEST_F(ClockTest, ASingleArgumentMeansColumnZero) {
    ASSERT_TRUE(clock24({integer(2)}));
    set_time_before_nine();
    run_ticks(1);
    EXPECT_EQ(row_text(2, 0, 8), "09:00:00");
}

// The position may lie outside the screen. With drawn at 0 the test compares the following page
// only and skips the text.
struct OffPageCase {
    const char* what;
    int row;
    int column;
    int drawn; // cells from the position that are written
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping the bytes of the struct.
void PrintTo(const OffPageCase& c, std::ostream* out) {
    *out << c.what;
}

class ClockOffThePage : public ClockTest, public testing::WithParamInterface<OffPageCase> {};

TEST_P(ClockOffThePage, WritesOnlyTheCellsOnThePage) {
    // A page of 25 rows of 80 cells takes 4000 bytes, so the marks cover the first hundred cells
    // behind it.
    const OffPageCase& c = GetParam();
    // Past the end of the page lies the next page; it must stay as it was.
    for (std::uint16_t offset = 4000; offset < 4200; offset += 2) {
        library.memory().write16({0xB800, offset}, 0x1111);
    }
    ASSERT_TRUE(clock24({integer(c.row), integer(c.column)}));
    set_time_before_nine();
    run_ticks(1);
    for (std::uint16_t offset = 4000; offset < 4200; offset += 2) {
        ASSERT_EQ(library.memory().read16({0xB800, offset}), 0x1111) << c.what << " " << offset;
    }
    if (c.drawn > 0) {
        EXPECT_EQ(row_text(c.row, c.column, c.drawn), std::string("09:00:00").substr(0, c.drawn))
            << c.what;
    }
}

// Row 24, column 75 is offset 3990: five cells fit up to 3998, and the last three of the eight
// would land at 4000, 4002 and 4004, where the marks lie.
INSTANTIATE_TEST_SUITE_P(Cases, ClockOffThePage,
                         testing::Values(OffPageCase{"the last row's end", 24, 75, 5},
                                         OffPageCase{"below the screen", 30, 0, 0},
                                         OffPageCase{"a negative row", -1, 0, 0},
                                         OffPageCase{"a negative column", 0, -3, 0}));

TEST_F(ClockTest, KeepsItsOffsetAfterAModeChangeButNotOffThePage) {
    library.call_function("SETMODE", {integer(50)});
    ASSERT_TRUE(clock24({integer(45), integer(0)}));
    library.call_function("SETMODE", {integer(3)});
    // Row 45 exists only while the screen has 50 rows. Its offset, 7200, lies well past the 4000
    // bytes of the 25-row page that is set afterwards.
    const std::uint16_t offset = 45 * 160;
    // The mark goes in after the second SETMODE, because setting a mode can clear video memory.
    library.memory().write16({0xB800, offset}, 0x1111);
    run_ticks(1);
    EXPECT_EQ(library.memory().read16({0xB800, offset}), 0x1111);
}

TEST_F(ClockTest, ChainsToTheVectorItFound) {
    int calls = 0;
    const pc::FarPtr hook = library.program.install_handler([&calls](pc::Registers&) { ++calls; });
    // The hook has to be in the vector before the clock is installed, as the clock chains to
    // whatever it finds at that moment.
    library.machine.board().set_vector(timer_tick, hook);
    ASSERT_TRUE(clock24({integer(0), integer(0)}));
    run_ticks(3);
    // A lower bound: what matters is that no tick is kept from the earlier handler.
    EXPECT_GE(calls, 3);
    library.call_function("UNCLOCK24");
    EXPECT_EQ(tick_vector(), hook);
}

TEST_F(ClockTest, UnclockLeavesAVectorHookedAfterTheClock) {
    const pc::FarPtr before = tick_vector();
    library.call_function("UNCLOCK24"); // no clock: nothing
    EXPECT_EQ(tick_vector(), before);
    ASSERT_TRUE(clock24({integer(0), integer(0)}));
    const pc::FarPtr clock = tick_vector();
    // Stands for a resident program that hooks the tick after the clock and passes each call on to
    // it.
    const pc::FarPtr later = library.program.install_handler(
        [this, clock](pc::Registers& registers) { library.cpu().call_handler(clock, registers); });
    library.machine.board().set_vector(timer_tick, later);
    // The vector no longer points at the clock, so UNCLOCK24 must not put the old one back: that
    // would cut off the later handler. The clock stays installed and still reports that it runs.
    library.call_function("UNCLOCK24");
    EXPECT_EQ(tick_vector(), later);
    EXPECT_TRUE(clock24());
    // Installed again after a successful UNCLOCK24, the clock chains to the same vector.
    library.machine.board().set_vector(timer_tick, clock);
    library.call_function("UNCLOCK24");
    EXPECT_EQ(tick_vector(), before);
    ASSERT_TRUE(clock24({integer(0), integer(0)}));
    library.call_function("UNCLOCK24");
    EXPECT_EQ(tick_vector(), before);
}

TEST_F(ClockTest, ShutdownGivesBackTheTickVector) {
    // Taken before the clock is installed; shutting down has to undo the hook without an UNCLOCK24
    // call.
    const pc::FarPtr before = tick_vector();
    ASSERT_TRUE(clock24({integer(0), integer(72)}));
    library.library.shut_down();
    EXPECT_EQ(tick_vector(), before);
}

class SnowFreeClock : public ClockTest {
  protected:
    SnowFreeClock() : ClockTest(machine_with(pc::Adapter::cga), SnowFreeOutput::yes) {}
};

TEST_F(SnowFreeClock, WaitsForARetracePerCellWithInterruptsOff) {
    // The clock is installed before the spy takes the port, so only the reads made from then on
    // are counted.
    ASSERT_TRUE(clock24({integer(0), integer(0)}));
    // Display enable and retrace in turn, so that every wait ends at its first look.
    PortSpy status(library, 0x3DA, [](int read) { return std::uint8_t(read % 2); });
    set_time_before_nine();
    run_ticks(1);
    EXPECT_EQ(row_text(0, 0, 8), "09:00:00");
    // Eight cells with two waits each, one for display enable and one for retrace, make 16 reads.
    EXPECT_EQ(status.accesses.size(), 16u);
    for (const PortSpy::Access& access : status.accesses) {
        EXPECT_FALSE(access.interrupts_enabled);
    }
}

} // namespace
} // namespace menulib
