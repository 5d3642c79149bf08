// The mouse driver: INT 33h for programs, reports through IRQ 12 from the hardware side.
#include "bios_test_support.hpp"
#include "pc/input/mouse_driver.hpp"

#include <array>
#include <gtest/gtest.h>

namespace pc::testing {
namespace {

using Button = MouseDriver::Button;

// Drives an emulated machine's mouse from both ends and checks that they agree: tests move the
// pointer or set buttons as the hardware would, then ask the driver through its interrupt as a
// program would. Hardware-side changes wait as reports until the processor takes the interrupt,
// which deliver() lets it do. The fixture writes a text mode into the BIOS data area and resets
// the driver, so a test starts with the pointer at the middle of an 80 by 25 screen. A derived
// fixture adds an event handler that records its calls, and the pointer tests read text cells in
// video memory.
constexpr std::uint16_t colour_text_segment = 0xB800;

class MouseTest : public ::testing::Test {
  protected:
    MouseTest() { use_text_screen(80, 25); }

    // Declared before cpu and mouse, which refer into it: members are initialised in declaration
    // order.
    Machine machine{MachineConfig{}};
    Cpu& cpu = machine.cpu();
    MouseDriver& mouse = *machine.mouse();

    // A colour text mode as the video BIOS leaves it in the data area, and a driver reset to
    // take it up.
    void use_text_screen(std::uint16_t columns, std::uint8_t rows) {
        Memory& memory = machine.memory();
        memory.write8(data_area(bda::video_mode), columns == 40 ? 0x01 : 0x03);
        memory.write16(data_area(bda::video_columns), columns);
        memory.write8(data_area(bda::video_rows_minus_one), std::uint8_t(rows - 1));
        memory.write16(data_area(bda::video_page_offset), 0);
        // Comes after the writes above, since the reset is what makes the driver read the new
        // screen size.
        driver(mouse_service::reset);
    }
    // BX comes last here because few calls need it, while registers_of takes it before CX and DX.
    Registers driver(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0,
                     std::uint16_t bx = 0) {
        return call(cpu, mouse_interrupt, registers_of(function, bx, cx, dx));
    }
    // Lets the processor take the mouse's interrupts.
    void deliver() { cpu.spend(1); }
    std::pair<std::uint16_t, std::uint16_t> position() {
        const Registers answer = driver(mouse_service::position);
        return {answer.cx, answer.dx};
    }
    // Holds for 80-column screens only, at two bytes a cell: row 12, column 40 is (12 * 80 + 40) *
    // 2 = 2000.
    FarPtr cell(int row, int column) {
        return {colour_text_segment, std::uint16_t((row * 80 + column) * 2)};
    }
};

// The limits and ratio are changed first so that the reset has something to undo. The middle of
// the 640 by 200 screen is (320, 100), reported as (320, 96) in whole 8-pixel cells.
TEST_F(MouseTest, ResetReportsTwoButtonsAndRestoresTheDefaults) {
    driver(mouse_service::horizontal_limits, 100, 200);
    driver(mouse_service::mickey_ratio, 400, 800);

    const Registers reset = driver(mouse_service::reset);

    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 2);
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(320), std::uint16_t(96)));
    mouse.move_to_pixel(0, 0);
    mouse.move_by_mickeys(8, 16); // 8 pixels each way at the default ratio
    deliver();
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(8), std::uint16_t(8)));
}

struct PositionCase {
    std::uint16_t columns;
    std::uint8_t rows;
    int x, y;
    std::uint16_t reported_x, reported_y;
};

class MousePositionTest : public MouseTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(MousePositionTest, PositionIsClampedToTheScreenAndGivenInWholeCells) {
    const PositionCase& given = GetParam();
    use_text_screen(given.columns, given.rows);
    mouse.move_to_pixel(given.x, given.y);
    deliver();
    EXPECT_EQ(position(), std::make_pair(given.reported_x, given.reported_y));
}

// The last cell of 80 columns starts at 79 * 8 = 632, and the last of 25 rows at 24 * 8 = 192.
// With 40 columns a cell is 16 pixels wide, so x = 335 falls in column 20 and reads as 320.
INSTANTIATE_TEST_SUITE_P(
    Screens, MousePositionTest,
    ::testing::Values(PositionCase{80, 25, 639, 199, 632, 192},
                      PositionCase{80, 25, 700, 300, 632, 192}, PositionCase{80, 25, -5, -5, 0, 0},
                      PositionCase{40, 25, 320, 100, 320, 96}, PositionCase{40, 25, 335, 7, 320, 0},
                      PositionCase{80, 50, 0, 399, 0, 392}, PositionCase{80, 50, 0, 500, 0, 392}));

TEST_F(MouseTest, LimitsHoldThePointerAndMayBeGivenEitherWayRound) {
    driver(mouse_service::horizontal_limits, 200, 100);
    driver(mouse_service::vertical_limits, 16, 40);
    // The new limits pull the pointer in at once, with no motion: from the middle at (320, 100) to
    // the nearest corner allowed, (200, 40).
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(200), std::uint16_t(40)));

    mouse.move_to_pixel(0, 0);
    deliver();
    // The pointer is held at x = 100, and rounding down to a cell reports 96: a reported position
    // can lie just below the limit.
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(96), std::uint16_t(16)));
}

TEST_F(MouseTest, FractionsOfAPixelAddUp) {
    // The menu library's ratio: 400 and 800 mickeys per 8 pixels, a 25th of a pixel a mickey.
    driver(mouse_service::mickey_ratio, 400, 800);
    mouse.move_to_pixel(0, 0);
    // Each report moves 4 * 8 / 400 = 0.08 pixel across and 8 * 8 / 800 = 0.08 down. Dropping the
    // fraction each time would leave the pointer at 0; kept, 100 reports make 8 pixels.
    for (int report = 0; report < 100; ++report) {
        mouse.move_by_mickeys(4, 8);
        deliver();
    }
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(8), std::uint16_t(8)));
}

TEST_F(MouseTest, AMotionBeyondWhatOneReportCarriesIsHeldAtItsLimit) {
    mouse.move_to_pixel(0, 0);
    deliver();
    // Reading the counters clears them, so the mickeys of the move to the corner are not counted
    // below.
    driver(mouse_service::motion_counters);
    // This is 2 to the power 28, whose low 16 bits are zero: cutting it down to a word would give
    // no motion at all, where holding it gives the largest.
    mouse.move_by_mickeys(268'435'456, -268'435'456);
    deliver();
    const Registers counted = driver(mouse_service::motion_counters);
    EXPECT_EQ(std::int16_t(counted.cx), 32767);
    EXPECT_EQ(std::int16_t(counted.dx), -32768);
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(632), std::uint16_t(0))); // the last cell
}

TEST_F(MouseTest, AProgramPlacesThePointerWithinTheLimitsWithoutMotion) {
    driver(mouse_service::horizontal_limits, 0, 300);
    driver(mouse_service::set_position, 400, 17);
    // 400 is held at the limit of 300, which lies in the cell starting at 296; 17 lies in the one
    // starting at 16.
    EXPECT_EQ(position(), std::make_pair(std::uint16_t(296), std::uint16_t(16)));
    const Registers counters = driver(mouse_service::motion_counters);
    EXPECT_EQ(counters.cx, 0);
    EXPECT_EQ(counters.dx, 0);
}

TEST_F(MouseTest, PressesAndReleasesAreCountedPerButtonUntilAsked) {
    mouse.move_to_pixel(80, 40);
    mouse.set_button(Button::right, true);
    mouse.set_button(Button::right, false);
    mouse.set_button(Button::right, true);
    // One turn for the move and one for each of the three button changes.
    for (int i = 0; i < 4; ++i) {
        deliver();
    }
    // BX selects the button, 1 being the right one. Presses and releases have separate counts, so
    // asking for one leaves the other to be read below.
    const Registers presses = driver(mouse_service::press_data, 0, 0, 1);
    EXPECT_EQ(presses.ax, 0x02); // right held now
    EXPECT_EQ(presses.bx, 2);
    EXPECT_EQ(presses.cx, 80);
    EXPECT_EQ(presses.dx, 40);
    EXPECT_EQ(driver(mouse_service::press_data, 0, 0, 1).bx, 0); // cleared by asking
    EXPECT_EQ(driver(mouse_service::release_data, 0, 0, 1).bx, 1);
    EXPECT_EQ(driver(mouse_service::press_data, 0, 0, 0).bx, 0);
}

TEST_F(MouseTest, TheHandlerIsExchangedAndTheVersionGiven) {
    Registers first;
    first.ax = mouse_service::swap_handler;
    first.cx = 0x0002;
    first.es = 0x1234;
    first.dx = 0x0010;
    // The call returns the previous mask and address in the registers that carried the new ones;
    // zeros mean that no handler was installed.
    const Registers old = call(cpu, mouse_interrupt, first);
    EXPECT_EQ(old.cx, 0);
    EXPECT_EQ(old.es, 0);
    Registers second = first;
    second.cx = 0x0001;
    second.es = 0x5678;
    const Registers back = call(cpu, mouse_interrupt, second);
    EXPECT_EQ(back.cx, 0x0002);
    EXPECT_EQ((FarPtr{back.es, back.dx}), (FarPtr{0x1234, 0x0010}));
    const Registers version = driver(mouse_service::version);
    EXPECT_EQ(version.bx, 0x0626);
    EXPECT_EQ(driver(mouse_service::software_reset).ax, 0xFFFF);
}

TEST_F(MouseTest, MotionCountersCountMickeysSinceTheyWereLastRead) {
    mouse.move_by_mickeys(5, -3);
    mouse.move_by_mickeys(5, -3);
    deliver();
    deliver();
    const Registers first = driver(mouse_service::motion_counters);
    EXPECT_EQ(std::int16_t(first.cx), 10);
    EXPECT_EQ(std::int16_t(first.dx), -6);

    // A move to a pixel counts the mickeys it takes at the ratio in force.
    mouse.move_to_pixel(0, 0);
    deliver();
    driver(mouse_service::motion_counters);
    // At the default ratio 8 pixels take 8 mickeys across but 16 down, so a move of 16 by 8 pixels
    // counts 16 both ways.
    mouse.move_to_pixel(16, 8);
    deliver();
    const Registers second = driver(mouse_service::motion_counters);
    EXPECT_EQ(std::int16_t(second.cx), 16);
    EXPECT_EQ(std::int16_t(second.dx), 16);
    const Registers third = driver(mouse_service::motion_counters);
    EXPECT_EQ(third.cx, 0);
    EXPECT_EQ(third.dx, 0);
}

// Taken at the moment of the call, because the interrupt flag has changed again by the time a test
// can check it.
struct HandlerCall {
    Registers registers;
    bool interrupts_enabled;
};

class MouseHandlerTest : public MouseTest {
  protected:
    // Runs after the base constructor, whose reset would otherwise remove the handler installed
    // here.
    MouseHandlerTest() {
        const FarPtr handler = cpu.install_handler(test_code(0), [this](Registers& registers) {
            calls.push_back({registers, cpu.interrupts_enabled()});
        });
        Registers install;
        install.ax = mouse_service::event_handler;
        // Bits 0, 1, 3 and 5 are set; the release events are left out, so letting a button go must
        // not reach the handler.
        install.cx = 0x2B; // moved, left, right and middle pressed
        install.es = handler.segment;
        install.dx = handler.offset;
        call(cpu, mouse_interrupt, install);
    }
    std::vector<HandlerCall> calls;
};

TEST_F(MouseHandlerTest, HandlerIsCalledForMaskedEventsInOrder) {
    mouse.move_by_mickeys(16, 0);
    mouse.set_button(Button::left, true);
    mouse.set_button(Button::left, false);
    mouse.set_button(Button::left, false); // no change: no report
    mouse.set_button(Button::right, true);
    mouse.set_button(Button::middle, true);
    for (int report = 0; report < 6; ++report) {
        deliver();
    }

    // Five reports were made, but the left button's release is not in the mask. In the last call
    // BX is 06h, right and middle together, with the left already up.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].registers.ax, mouse_event::moved);
    EXPECT_EQ(calls[0].registers.cx, 336);
    EXPECT_EQ(calls[0].registers.dx, 96);
    EXPECT_EQ(calls[0].registers.ds, memory_map::mouse_driver_segment);
    EXPECT_EQ(calls[1].registers.ax, mouse_event::left_pressed);
    EXPECT_EQ(calls[1].registers.bx, 0x01);
    EXPECT_EQ(calls[2].registers.ax, mouse_event::right_pressed);
    EXPECT_EQ(calls[2].registers.bx, 0x02);
    EXPECT_EQ(calls[3].registers.ax, mouse_event::middle_pressed);
    EXPECT_EQ(calls[3].registers.bx, 0x06);
    for (const HandlerCall& handler_call : calls) {
        EXPECT_FALSE(handler_call.interrupts_enabled) << "called from the driver's interrupt";
    }
}

TEST_F(MouseHandlerTest, HandlerIsGivenTheRawMickeyCounts) {
    mouse.move_by_mickeys(3, 0);
    mouse.move_by_mickeys(-1, 7);
    deliver();
    deliver();
    ASSERT_EQ(calls.size(), 2u);
    // The counts run on from call to call rather than starting afresh: 3 - 1 = 2 across and 0 + 7
    // = 7 down.
    EXPECT_EQ(std::int16_t(calls[1].registers.di), 2);
    EXPECT_EQ(std::int16_t(calls[1].registers.si), 7);
}

TEST_F(MouseHandlerTest, ReportsWaitWhileInterruptsAreDisabled) {
    cpu.cli();
    mouse.set_button(Button::left, true);
    cpu.spend(1000);
    EXPECT_TRUE(calls.empty());
    cpu.sti();
    // The waiting report is taken by sti() itself, with no further cycles spent.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseHandlerTest, ResetRemovesTheHandler) {
    driver(mouse_service::reset);
    mouse.set_button(Button::left, true);
    deliver();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MouseTest, TextPointerMasksTheCellUnderItWhileShown) {
    Memory& memory = machine.memory();
    memory.write16(cell(12, 40), 0x1E41); // yellow A on blue, where the pointer starts
    memory.write16(cell(12, 41), 0x0742);

    driver(mouse_service::show_pointer);
    // (cell AND 77FFh) XOR 7700h: the colours swapped, blink and intensity cleared.
    EXPECT_EQ(memory.read16(cell(12, 40)), 0x6141);

    mouse.move_to_pixel(328, 96);
    deliver();
    EXPECT_EQ(memory.read16(cell(12, 40)), 0x1E41);
    EXPECT_EQ(memory.read16(cell(12, 41)), 0x7042);

    // An AND mask of 0 drops the cell's own contents, so the XOR mask appears as it is. Hiding
    // must then bring back the saved cell, since it can't be worked out from the screen.
    driver(mouse_service::text_pointer, 0x0000, 0x4F2A);
    EXPECT_EQ(memory.read16(cell(12, 41)), 0x4F2A);

    driver(mouse_service::hide_pointer);
    EXPECT_EQ(memory.read16(cell(12, 41)), 0x0742);
}

TEST_F(MouseTest, PointerShowsOnlyWhenShowsCatchUpWithHides) {
    Memory& memory = machine.memory();
    memory.write16(cell(12, 40), 0x0741);
    // The counter starts at -1 and the pointer shows at 0. These four calls take it to 0, -1, -2
    // and -1, so one more show is needed.
    driver(mouse_service::show_pointer);
    driver(mouse_service::hide_pointer);
    driver(mouse_service::hide_pointer);
    driver(mouse_service::show_pointer);
    EXPECT_EQ(memory.read16(cell(12, 40)), 0x0741);
    driver(mouse_service::show_pointer);
    EXPECT_EQ(memory.read16(cell(12, 40)), 0x7041);
    driver(mouse_service::show_pointer); // already shown: the counter stays at 0
    driver(mouse_service::hide_pointer);
    EXPECT_EQ(memory.read16(cell(12, 40)), 0x0741);
}

TEST_F(MouseTest, UnknownFunctionsChangeNothing) {
    for (const std::uint16_t function :
         std::array<std::uint16_t, 5>{0x0010, 0x0019, 0x0035, 0x00FF, 0xFFFF}) {
        // Each register gets a different value, so that one overwritten or exchanged would show.
        Registers registers;
        registers.ax = function;
        registers.bx = 0x1111;
        registers.cx = 0x2222;
        registers.dx = 0x3333;
        const Registers after = call(cpu, mouse_interrupt, registers);
        EXPECT_EQ(after.ax, function);
        EXPECT_EQ(after.bx, 0x1111);
        EXPECT_EQ(after.cx, 0x2222);
        EXPECT_EQ(after.dx, 0x3333);
    }
}

} // namespace
} // namespace pc::testing
