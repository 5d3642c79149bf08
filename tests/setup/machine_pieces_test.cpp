// The installer's console, tones and hardware services on a machine of their own, without DOS.
#include "pc/machine/machine.hpp"
#include "pc/timer/speaker.hpp"
#include "pc/video/video_adapter.hpp"
#include "setup/console.hpp"
#include "setup/disk_prompt.hpp"
#include "setup/keyboard.hpp"
#include "setup/panels.hpp"
#include "setup/screen_wipe.hpp"
#include "setup/services.hpp"
#include "setup/sounds.hpp"
#include "setup/tone_player.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t colour_text_segment = 0xB800;
constexpr std::uint16_t some_program_segment = 0x2000;

pc::MachineConfig machine_of(pc::ProcessorClass processor, std::uint32_t mhz = 33,
                             pc::Adapter adapter = pc::Adapter::vga) {
    pc::MachineConfig config;
    config.processor = processor;
    config.mhz = mhz;
    config.adapter = adapter;
    return config;
}

// Puts the console and the services on the processor of one emulated machine. The readers below go
// to display memory instead of asking the console, so a test sees what really reached the screen.
struct InstallerMachine {
    explicit InstallerMachine(pc::MachineConfig config = machine_of(pc::ProcessorClass::i80386))
        : machine(std::move(config)), data(some_program_segment), console(machine.cpu()),
          services(machine.cpu(), data) {}

    char character(int row, int column) { return char(machine.memory().read8(cell(row, column))); }
    std::uint8_t attribute(int row, int column) {
        return machine.memory().read8(cell(row, column).plus(1));
    }
    std::string text(int row, int column, int length) {
        std::string result;
        // A span that passes column 80 reads on into the next row, because column 81 of a row has
        // the same address as column 1 of the row below.
        for (int c = column; c < column + length; ++c) {
            result.push_back(character(row, c));
        }
        return result;
    }
    // Rows and columns count from 1. Each cell takes two bytes, the character and then its
    // attribute, which is why attribute() reads one byte further on. Row 12, column 7 is (11 * 80
    // + 6) * 2 = 1772 bytes into the segment.
    static pc::FarPtr cell(int row, int column) {
        return {colour_text_segment, std::uint16_t(((row - 1) * 80 + column - 1) * 2)};
    }
    // Row 25 gets only 79 characters, so the output never runs past the last cell of the screen.
    // Row 25, column 80 therefore keeps what it held before.
    void fill_screen(char character) {
        for (int row = 1; row <= 25; ++row) {
            console.write_at(row, 1, std::string(row == 25 ? 79 : 80, character),
                             setup::LineEnd::no);
        }
    }

    // Members are initialised in the order they are declared here. The machine must stay first,
    // because the console and the services are built from its processor, and data must come before
    // the services that take it.
    pc::Machine machine;
    setup::DataArea data;
    setup::Console console;
    setup::Services services;
};

struct WrapCase {
    std::string name;
    int row, column;
    int length;
    setup::LineEnd line_end;
    int first_row, first_column; // where the text began
    int end_row, end_column;     // where the output went on
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleWrapping : public ::testing::TestWithParam<WrapCase> {};

// The screen is filled with dots first, so any cell the text wrongly touches shows up. The cell
// just left of the text must still be a dot, which pins the exact column where the text began; at
// column 1 there is no such cell.
TEST_P(ConsoleWrapping, BeginsATextThatDoesNotFitOnTheNextRow) {
    const WrapCase& c = GetParam();
    InstallerMachine pc;
    pc.fill_screen('.');
    pc.console.set_colours(15, 1);
    pc.console.write_at(c.row, c.column, std::string(std::size_t(c.length), '#'), c.line_end);
    EXPECT_EQ(pc.character(c.first_row, c.first_column), '#');
    if (c.first_column > 1) {
        EXPECT_EQ(pc.character(c.first_row, c.first_column - 1), '.');
    }
    if (c.first_row != c.row) {
        EXPECT_EQ(pc.text(c.row, c.column, 80 - c.column + 1), std::string(81 - c.column, '.'))
            << "the row the text did not fit on is left alone";
    }
    EXPECT_EQ(pc.console.row(), c.end_row);
    EXPECT_EQ(pc.console.column(), c.end_column);
    EXPECT_EQ(pc.attribute(c.first_row, c.first_column), 0x1F);
}

// Ten characters from column 71 end exactly at column 80, so that text stays on its row. A text
// from column 1 gains nothing by moving down and is broken at the row's end: 100 characters fill
// row 3 and 20 cells of row 4, and the output goes on at column 21. 300 characters fill rows 2 to
// 4 and 60 cells of row 5, and the line end then leads to row 6.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleWrapping,
    ::testing::Values(
        // The scan's 244 blanks: rows 19 to 21 and columns 1 to 4 of row 22.
        WrapCase{"ScanBlanks", 18, 5, 244, setup::LineEnd::no, 19, 1, 22, 5},
        // The post-scan prompt's 404: rows 19 to 23 and the start of row 24, no scrolling.
        WrapCase{"PostScanBlanks", 18, 5, 404, setup::LineEnd::no, 19, 1, 24, 5},
        WrapCase{"FitsExactly", 3, 71, 10, setup::LineEnd::yes, 3, 71, 4, 1},
        WrapCase{"FromColumnOneWraps", 3, 1, 100, setup::LineEnd::no, 3, 1, 4, 21},
        WrapCase{"LongFromColumnOne", 2, 1, 300, setup::LineEnd::yes, 2, 1, 6, 1}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(Console, EndingALineOnRowTwentyFourScrollsRowsOneToTwentyFour) {
    InstallerMachine pc;
    pc.console.write_at(1, 1, "first", setup::LineEnd::yes);
    pc.console.write_at(2, 1, "second", setup::LineEnd::yes);
    // The status row is written before the line end that scrolls, so the checks below can show
    // that row 25 stays put while "last" moves from row 24 to row 23.
    pc.console.write_at(25, 1, "status", setup::LineEnd::no);
    pc.console.write_at(24, 1, "last", setup::LineEnd::yes);
    EXPECT_EQ(pc.text(1, 1, 6), "second");
    EXPECT_EQ(pc.text(23, 1, 4), "last");
    EXPECT_EQ(pc.text(24, 1, 4), "    ");
    EXPECT_EQ(pc.text(25, 1, 6), "status");
    EXPECT_EQ(pc.console.row(), 24);
    EXPECT_EQ(pc.console.column(), 1);
}

TEST(Console, ClearsInTheColoursInForceAndKeepsTheHardwareCursorAtTheOutput) {
    InstallerMachine pc;
    pc.console.set_colours(0, 4);
    pc.console.clear();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The attribute holds the background in its high four bits and the foreground in the
            // low ones: background 4 and foreground 0 give 0x40.
            ASSERT_EQ(pc.attribute(row, column), 0x40) << row << "," << column;
        }
    }
    pc.console.set_foreground(30); // the background stays
    pc.console.write_at(12, 7, "abc", setup::LineEnd::no);
    // Foreground 30 is 16 + 14. The 14 goes into the low four bits, the 16 sets the top bit
    // (0x80), and background 4 adds 0x40, which makes 0xCE.
    EXPECT_EQ(pc.attribute(12, 7), 0xCE);
    const pc::TextScreen screen = pc.machine.video().snapshot();
    // The snapshot counts from 0 and the console from 1. After "abc" in columns 7 to 9 the output
    // stands at row 12, column 10, which is 11 and 9 here.
    EXPECT_EQ(screen.cursor_row, 11);
    EXPECT_EQ(screen.cursor_column, 9);
}

struct ClassCase {
    pc::ProcessorClass processor;
    int processor_class;
};

class ProcessorClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ProcessorClass, IsToldByThePushShiftAndFlagsProbes) {
    InstallerMachine pc(machine_of(GetParam().processor, 8));
    EXPECT_EQ(pc.services.processor_class(), GetParam().processor_class);
}

INSTANTIATE_TEST_SUITE_P(Processors, ProcessorClass,
                         ::testing::Values(ClassCase{pc::ProcessorClass::i8086, 1},
                                           ClassCase{pc::ProcessorClass::i80186, 2},
                                           ClassCase{pc::ProcessorClass::i80286, 3},
                                           ClassCase{pc::ProcessorClass::i80386, 4}));

TEST(SpeedMeasurement, GrowsWithTheClockAndIsZeroForAnUnknownClass) {
    InstallerMachine slow(machine_of(pc::ProcessorClass::i80386, 16));
    InstallerMachine fast(machine_of(pc::ProcessorClass::i80386, 33));
    // The argument is the class that processor_class() reports for an i80386, so both machines run
    // the measurement meant for them and differ only in clock rate.
    const std::uint16_t slow_factor = slow.services.speed_measurement(4);
    const std::uint16_t fast_factor = fast.services.speed_measurement(4);
    EXPECT_GE(slow_factor, 4);
    EXPECT_GT(fast_factor, slow_factor);
    EXPECT_EQ(fast.services.speed_measurement(5), 0);
    EXPECT_EQ(fast.services.speed_measurement(0), 0);
}

// Two machines are needed: the look into the middle of a wipe must be scheduled before the wipe
// starts, so its length has to be known by then. The first machine measures it in emulated time,
// and the second is filled with text and observed.
TEST(ScreenWipe, BlanksEveryCellFirstEveryEighthFromColumnOne) {
    // How long a whole wipe takes on this machine.
    InstallerMachine timing;
    const std::uint64_t start = timing.machine.clock().now();
    timing.services.screen_wipe(0x1E);
    const std::uint64_t duration = timing.machine.clock().now() - start;
    EXPECT_GT(timing.machine.clock().seconds(), 0.1) << "each cell waits for display lines";

    InstallerMachine pc;
    pc.fill_screen('x');
    std::vector<std::uint8_t> written_in_first_pass;
    // Halfway through the first of the eight passes.
    pc.machine.scheduler().schedule(pc.machine.clock().now() + duration / 16, [&] {
        // Each pass takes an eighth of the duration, so a sixteenth is the middle of the first.
        // Row 1 has been passed by then and the second pass has not begun: columns 1 and 9 are
        // blank and the others still hold their text.
        for (int column = 1; column <= 16; ++column) {
            written_in_first_pass.push_back(std::uint8_t(pc.character(1, column)));
        }
    });
    pc.services.screen_wipe(0x1E);
    // This also proves that the scheduled look took place; without it the loop below would index
    // an empty vector.
    ASSERT_EQ(written_in_first_pass.size(), 16u);
    for (int column = 1; column <= 16; ++column) {
        EXPECT_EQ(written_in_first_pass[std::size_t(column - 1)], column % 8 == 1 ? ' ' : 'x')
            << "column " << column;
    }
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(pc.character(row, column), ' ') << row << "," << column;
            ASSERT_EQ(pc.attribute(row, column), 0x1E) << row << "," << column;
        }
    }
}

// A row takes two bytes a column. 4096 bytes at 160 a row are 25.6 rows, and the incomplete one
// does not count; 8000 bytes are exactly 50. Zero columns must give zero rows and not a division
// by zero.
TEST(ScreenWipe, RowsComeFromTheBufferSizeAndColumns) {
    EXPECT_EQ(setup::ScreenWipe::rows_of({0x3D4, 80, 4096}), 25);
    EXPECT_EQ(setup::ScreenWipe::rows_of({0x3D4, 80, 8000}), 50);
    EXPECT_EQ(setup::ScreenWipe::rows_of({0x3B4, 0, 4096}), 0);
}

TEST(DiskAnimation, FirstStepDrawsTheFloppyOnTheBottomRowsWithoutScrolling) {
    InstallerMachine pc;
    setup::Keyboard keyboard(pc.machine.cpu());
    setup::Panels panels(pc.console, keyboard, pc.services);
    setup::Random random;
    setup::DiskPrompt prompt(pc.machine.cpu(), pc.console, panels, random);
    prompt.draw_screen();
    // Taken before the animation starts and compared during it: a write that scrolled the screen
    // would move this title off row 1.
    const std::string title = pc.text(1, 5, 14);
    std::vector<std::string> floppy;
    std::uint8_t word_attribute = 0;
    // Well inside the pause of the first step.
    pc.machine.scheduler().schedule(pc.machine.clock().now() + 100'000, [&] {
        for (int row = 23; row <= 25; ++row) {
            floppy.push_back(pc.text(row, 44, 7));
        }
        // Column 5 holds the blank in front of the words, so column 6 is the first letter.
        word_attribute = pc.attribute(18, 6);
        EXPECT_EQ(pc.text(1, 5, 14), title) << "nothing scrolled";
    });
    // The function scheduled above runs inside this call, so what it collects can only be checked
    // afterwards.
    prompt.animation_cycle(setup::delay_count(11));
    const std::vector<std::string> expected{"\xDA\xC4\xC4\xD2\xC4\xC4\xBF", "\xB3  o  \xB3",
                                            "\xC0\xC4\xC4\xC4\xC4\xC4\xD9"};
    EXPECT_EQ(floppy, expected);
    EXPECT_EQ(word_attribute & 0xF0, 0x10) << "a random colour on blue";
    // The random colour never reaches 15, the bright white that the words have at the end of the
    // cycle.
    EXPECT_LE(word_attribute & 0x0F, 14);
    // At the end of the cycle the picture is gone and the words are bright white on blue.
    for (int row = 17; row <= 25; ++row) {
        EXPECT_EQ(pc.text(row, 44, 31), std::string(31, ' ')) << "row " << row;
    }
    EXPECT_EQ(pc.text(18, 5, 33), " Place a WENK Disk into Drive A: ");
    for (int column = 5; column < 38; ++column) {
        EXPECT_EQ(pc.attribute(18, column), 0x1F) << "column " << column;
    }
}

class TonePlayer : public ::testing::TestWithParam<pc::ProcessorClass> {};

// Both processors run at 8 MHz but need different times for the same instructions, so equal tone
// lengths show that the player adapts to the machine.
TEST_P(TonePlayer, HoldsEachToneForATenthOfATick) {
    InstallerMachine pc(machine_of(GetParam(), 8));
    setup::TonePlayer player(pc.machine.cpu());
    setup::Random random;
    setup::Sounds sounds(player, random);
    sounds.rising_run(setup::RisingRun{5});
    const std::vector<pc::Tone>& tones = pc.machine.speaker().tones();
    ASSERT_EQ(tones.size(), 5u);
    for (std::size_t k = 0; k < tones.size(); ++k) {
        // The run climbs from 1600 to 2000 Hz. The speaker's timer takes only whole divisors, so a
        // pitch may be slightly off: 2000 Hz needs 596.59, gets 597 and sounds as 1999, just
        // within the tolerance of 1.
        EXPECT_NEAR(double(tones[k].hz), 1600.0 + 100.0 * double(k), 1.0);
        EXPECT_NEAR(tones[k].length_ticks, 0.1, 0.005) << "tone " << k;
    }
    // Starts that lie one tone length apart mean that the tones follow each other without a
    // noticeable gap.
    for (std::size_t k = 1; k < tones.size(); ++k) {
        EXPECT_NEAR(tones[k].start_ticks, tones[k - 1].start_ticks + 0.1, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, TonePlayer,
                         ::testing::Values(pc::ProcessorClass::i8086, pc::ProcessorClass::i80386));

} // namespace
