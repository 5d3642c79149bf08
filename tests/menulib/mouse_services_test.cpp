// The mouse services on the emulated mouse driver: the keyboard emulation's keys, the pointer
// in cells, regions and buttons, the switch MOUSE, no driver at all, and no handler left behind.
#include "library_fixture.hpp"
#include "pc/input/mouse_driver.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using Button = pc::MouseDriver::Button;
using runtime::Value;
using testing_support::integer;
using testing_support::LibraryOnMachine;

// Moves and clicks an emulated mouse, then checks the answers of library functions called by name
// and the keys that turn up in the BIOS buffer. M_SET_ON gives the driver an event handler, which
// turns clicks and motion into key words. Reported input takes effect only as emulated time
// passes, so tests settle before they look. Position, region and button functions work without
// that handler. The last tests cover removing the handler and a machine that has no mouse driver.
constexpr std::uint16_t enter = 0x1C0D;
constexpr std::uint16_t escape = 0x011B;
constexpr std::uint16_t f1 = 0x3B00;
constexpr std::uint16_t right = 0x4D00;
constexpr std::uint16_t left = 0x4B00;
constexpr std::uint16_t down = 0x5000;
constexpr std::uint16_t up = 0x4800;
// Head and tail are offsets in segment 40h: the next key to read and the next free place. Equal
// values mean an empty buffer.
constexpr pc::FarPtr buffer_head{0x40, 0x1A};
constexpr pc::FarPtr buffer_tail{0x40, 0x1C};
constexpr std::uint16_t buffer_start = 0x1E;
// One past the last slot. The 32 bytes from 1Eh give 16 words, of which 15 can be used, because a
// sixteenth key would make head equal tail.
constexpr std::uint16_t buffer_end = 0x3E;

pc::MachineConfig without_mouse() {
    pc::MachineConfig config;
    config.mouse = false;
    return config;
}

class MouseTest : public testing::Test {
  protected:
    explicit MouseTest(pc::MachineConfig config = {}) : library(std::move(config)) {
        library.start();
    }

    // Needs a machine with a mouse; tests on the configuration without one must not call it.
    pc::MouseDriver& mouse() { return *library.machine.mouse(); }
    // Lets the driver's interrupts for what was reported come in.
    void settle() {
        for (int step = 0; step < 64; ++step) {
            // Time is spent in short steps, 64 times 200 cycles, so that several interrupts in a
            // row get their turn. Reading a result without this wait could see the state before
            // the event.
            library.cpu().spend(200);
        }
    }
    void click(Button button) {
        mouse().set_button(button, true);
        // Both changes are reported before time passes, so the handler has a press and a release
        // to deal with.
        mouse().set_button(button, false);
        settle();
    }
    bool truth(std::string_view name, std::vector<Value> arguments = {}) {
        const Value result = library.call_function(name, std::move(arguments));
        EXPECT_TRUE(result.is_logical()) << name;
        return result.is_logical() && result.as_logical();
    }
    // The keys waiting in the BIOS buffer, taken out.
    std::vector<std::uint16_t> take_keys() {
        std::vector<std::uint16_t> keys;
        pc::Memory& memory = library.memory();
        std::uint16_t head = memory.read16(buffer_head);
        while (head != memory.read16(buffer_tail)) {
            keys.push_back(memory.read16(pc::FarPtr{0x40, head}));
            // The buffer is a ring: after the word at 3Ch, head + 2 is 3Eh and reading goes on at
            // 1Eh.
            head = std::uint16_t(head + 2 == buffer_end ? buffer_start : head + 2);
        }
        // Head now equals tail, so the BIOS sees an empty buffer and a second call returns only
        // newer keys.
        memory.write16(buffer_head, head);
        return keys;
    }

    LibraryOnMachine library;
};

struct Motion {
    // Mickeys for each event, positive to the right and down.
    int dx;
    int dy;
    int events;
};

struct CountdownCase {
    const char* what;
    std::vector<Motion> motions;
    std::vector<std::uint16_t> keys;
};

void PrintTo(const CountdownCase& c, std::ostream* out) {
    *out << c.what;
}

class MotionCountdowns : public MouseTest, public testing::WithParamInterface<CountdownCase> {};

TEST_P(MotionCountdowns, TurnMotionIntoArrowKeys) {
    const CountdownCase& c = GetParam();
    ASSERT_TRUE(truth("M_SET_ON"));
    for (const Motion& motion : c.motions) {
        for (int event = 0; event < motion.events; ++event) {
            mouse().move_by_mickeys(motion.dx, motion.dy);
            // Settling after each move keeps the events apart; the handler counts events, not the
            // distance covered.
            settle();
        }
    }
    EXPECT_EQ(take_keys(), c.keys) << c.what;
}

// Across and down have separate countdowns of ten. The larger distance picks the one to count, so
// -40, 3 counts across, and a tie also counts across. The key follows the direction of the event
// that ends the countdown: nine to the right and one to the left give left. Either key restarts
// both countdowns, so the nine down that follow give nothing, although nine were counted before.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotionCountdowns,
    testing::Values(CountdownCase{"ten to the right", {{40, 0, 10}}, {right}},
                    CountdownCase{"nine are not enough", {{40, 0, 9}}, {}},
                    CountdownCase{"ten to the left", {{-40, 3, 10}}, {left}},
                    CountdownCase{"ten down", {{0, 40, 10}}, {down}},
                    CountdownCase{"ten up", {{5, -40, 10}}, {up}},
                    CountdownCase{"a tie counts across", {{30, -30, 10}}, {right}},
                    CountdownCase{"twenty give two", {{40, 0, 20}}, {right, right}},
                    CountdownCase{"nine and nine, then across",
                                  {{40, 0, 9}, {0, 40, 9}, {-40, 0, 1}, {0, 40, 9}},
                                  {left}},
                    CountdownCase{"nine and nine, then down, and both start again",
                                  {{40, 0, 9}, {0, 40, 9}, {0, 40, 1}, {40, 0, 9}, {0, 40, 9}},
                                  {down}}));

struct ClickCase {
    const char* what;
    Button button;
    std::uint16_t key;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.what;
}

class Clicks : public MouseTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, GiveOneKeyAndReleasesNone) {
    const ClickCase& c = GetParam();
    ASSERT_TRUE(truth("M_SET_ON"));
    click(c.button);
    // Comparing the whole list proves that the release added no second key.
    EXPECT_EQ(take_keys(), std::vector<std::uint16_t>{c.key}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Clicks,
                         testing::Values(ClickCase{"left is Enter", Button::left, enter},
                                         ClickCase{"right is Esc", Button::right, escape},
                                         ClickCase{"middle is F1", Button::middle, f1}));

TEST_F(MouseTest, AFullBufferDropsTheMouseKey) {
    ASSERT_TRUE(truth("M_SET_ON"));
    // Function 05h stores 15 made-up keys, which is as many as the buffer takes.
    for (std::uint16_t key = 1; key <= 15; ++key) {
        pc::Registers store;
        store.ax = 0x0500;
        store.cx = key;
        library.call(0x16, store);
    }
    const std::uint16_t tail = library.memory().read16(buffer_tail);
    click(Button::left);
    // An unmoved tail shows that the key was dropped; had it been stored, the tail would have met
    // the head and the buffer would look empty.
    EXPECT_EQ(library.memory().read16(buffer_tail), tail);
    EXPECT_EQ(take_keys().size(), 15u);
}

TEST_F(MouseTest, PointerPixelsAreCellsOfTheScreen) {
    // Text cells are 8 by 8 driver pixels in 80 columns: 639 / 8 is column 79 and 199 / 8 is row
    // 24.
    mouse().move_to_pixel(639, 199);
    settle();
    EXPECT_EQ(library.number("M_ROW"), 24);
    EXPECT_EQ(library.number("M_COL"), 79);
    library.call_function("SETMODE", {integer(1)}); // 40 columns
    mouse().move_to_pixel(320, 8);
    settle();
    // With 40 columns a cell is 16 pixels wide, so 320 / 16 is column 20; rows stay 8 high.
    EXPECT_EQ(library.number("M_COL"), 20);
    EXPECT_EQ(library.number("M_ROW"), 1);
}

TEST_F(MouseTest, LimitsFollowTheScreen) {
    library.call_function("SETMODE", {integer(50)});
    // Far outside the screen, so the driver stops the pointer at its limits. Row 49 shows that
    // these were widened for 50 rows.
    mouse().move_to_pixel(5000, 5000);
    settle();
    EXPECT_EQ(library.number("M_ROW"), 49);
    EXPECT_EQ(library.number("M_COL"), 79);
    EXPECT_EQ(library.number("M_DATA", {integer(10)}), 49);
}

struct RegionCase {
    const char* what;
    // In the order top, left, bottom, right, with all four edges inside the region.
    std::vector<int> bounds;
    bool inside;
};

void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << c.what;
}

class Regions : public MouseTest, public testing::WithParamInterface<RegionCase> {};

TEST_P(Regions, CompareUnsigned) {
    const RegionCase& c = GetParam();
    mouse().move_to_pixel(10 * 8, 5 * 8); // row 5, column 10
    settle();
    std::vector<Value> arguments;
    for (int bound : c.bounds) {
        arguments.push_back(integer(bound));
    }
    EXPECT_EQ(truth("M_REGION", arguments), c.inside) << c.what;
}

// Taken as unsigned, -1 becomes the largest value. As a top it lies below every row, so nothing is
// inside; as a bottom or right edge it shuts nothing out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Regions,
    testing::Values(RegionCase{"a negative top never holds it", {-1, 0, 5, 79}, false},
                    RegionCase{"negative bottom and right always do", {0, 0, -1, -1}, true},
                    RegionCase{"the very cell", {5, 10, 5, 10}, true},
                    RegionCase{"a row below", {6, 0, 24, 79}, false},
                    RegionCase{"a column to the right", {0, 11, 24, 79}, false},
                    RegionCase{"a column to the left", {0, 0, 24, 9}, false}));

TEST_F(MouseTest, ARegionArrayGivesTheFirstThatHoldsThePointer) {
    mouse().move_to_pixel(10 * 8, 5 * 8);
    settle();
    const auto numbers = [](std::vector<int> values) {
        runtime::ArrayElements elements;
        for (int value : values) {
            elements.push_back(integer(value));
        }
        return Value::array(elements);
    };
    // The arrays hold tops, lefts, bottoms and rights, and one index across them makes a region.
    // The first, 0, 0, 2, 79, ends above row 5; the second, 5, 0, 24, 79, holds the pointer. The
    // third is exactly its cell but comes too late. Results count from 1, leaving 0 for no region.
    EXPECT_EQ(library.number("M_AREGION", {numbers({0, 5, 5}), numbers({0, 0, 10}),
                                           numbers({2, 24, 5}), numbers({79, 79, 10})}),
              2);
    EXPECT_EQ(
        library.number("M_AREGION", {numbers({0}), numbers({0}), numbers({2}), numbers({79})}), 0);
    EXPECT_EQ(library.number("M_AREGION", {numbers({}), numbers({}), numbers({}), numbers({})}), 0);
    // Elements the other arrays lack read as 0: the third region is 5, 0, 0, 0 and misses; the
    // second, 0, 0 to its bottom and right, holds it.
    EXPECT_EQ(library.number("M_AREGION", {numbers({9, 0, 5}), numbers({0, 0}), numbers({24, 24}),
                                           numbers({79, 79})}),
              2);
}

TEST_F(MouseTest, IsButtonTestsTheButtonsByNumber) {
    const auto buttons = [this] {
        std::vector<bool> held;
        for (int button = 0; button <= 3; ++button) {
            held.push_back(truth("_ISBUTTON", {integer(button)}));
        }
        return held;
    };
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false, false}));
    mouse().set_button(Button::middle, true);
    settle();
    // Button 0 is left, 1 is right and 2 is middle; 3 answers as 2 does in every state tried here.
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, true, true}));
    mouse().set_button(Button::middle, false);
    mouse().set_button(Button::right, true);
    settle();
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, false, false}));
    mouse().set_button(Button::left, true);
    settle();
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(MouseTest, MouseSwitchesTheLibrarysMouseSupport) {
    EXPECT_EQ(library.number("M_ROW"), 12);
    library.call_function("MOUSE", {Value::logical(false)});
    EXPECT_EQ(library.number("M_ROW"), -1);
    EXPECT_EQ(library.number("M_COL"), -1);
    // These bounds hold any pointer position while the mouse is on, so false comes from the switch
    // alone.
    EXPECT_FALSE(truth("M_REGION", {integer(0), integer(0), integer(-1), integer(-1)}));
    library.call_function("MOUSE", {Value::logical(true)});
    // The position outlasts switching off and on: the pointer is still in the middle row.
    EXPECT_EQ(library.number("M_ROW"), 12);
}

// The software text pointer: the cell's character, colours inverted, blink and intensity off.
TEST_F(MouseTest, TheTextPointerShowsAndHidesOnce) {
    // Text memory has two bytes a cell, so row 12, column 40 lies at (960 + 40) * 2 = 2000. The
    // pointer starts there.
    const pc::FarPtr centre{0xB800, std::uint16_t((12 * 80 + 40) * 2)};
    library.memory().write16(centre, 0x9E41); // 'A', yellow on blinking blue
    library.call_function("M_CSRON");
    // Without blink and intensity the attribute 9Eh is 16h; inverting its colour bits with 77h
    // gives 61h. The character 41h stays.
    EXPECT_EQ(library.memory().read16(centre), 0x6141);
    library.call_function("M_CSRON");
    library.call_function("M_CSROFF");
    // One M_CSROFF undoes two M_CSRON calls and brings back the cell with its blink and intensity.
    EXPECT_EQ(library.memory().read16(centre), 0x9E41);
    EXPECT_EQ(library.library.mouse().state().pointer_shown, 0);
}

TEST_F(MouseTest, AfterSetOnCsronDoesNothingWhenTheFlagWasSet) {
    const pc::FarPtr centre{0xB800, std::uint16_t((12 * 80 + 40) * 2)};
    library.memory().write16(centre, 0x0741);
    library.call_function("M_CSRON");
    ASSERT_TRUE(truth("M_SET_ON")); // the reset hides the pointer
    EXPECT_EQ(library.memory().read16(centre), 0x0741);
    // The library's flag is still set from the first M_CSRON, although the driver's reset has
    // hidden the pointer. The call therefore takes it as shown and the cell stays as it was.
    library.call_function("M_CSRON");
    EXPECT_EQ(library.memory().read16(centre), 0x0741);
}

TEST_F(MouseTest, SetOffTakesTheHandlerAway) {
    ASSERT_TRUE(truth("M_SET_ON"));
    EXPECT_TRUE(truth("M_SET_OFF"));
    click(Button::left);
    // The click has already settled, so an empty buffer means that no handler ran, not that its
    // key is still to come.
    EXPECT_TRUE(take_keys().empty());
}

TEST_F(MouseTest, ShutdownLeavesNoHandlerBehindEvenAfterMouseOff) {
    ASSERT_TRUE(truth("M_SET_ON"));
    library.call_function("MOUSE", {Value::logical(false)});
    // The switch is off by now, but the driver still has the handler. Shutdown must remove it
    // whatever the switch says, or the driver would go on calling into a program that has ended.
    library.library.shut_down();
    click(Button::left);
    EXPECT_TRUE(take_keys().empty());
}

class NoMouseDriver : public MouseTest {
  protected:
    // The base constructor also starts the library, so start-up itself has to cope with a missing
    // driver.
    NoMouseDriver() : MouseTest(without_mouse()) {}
};

TEST_F(NoMouseDriver, EveryFunctionGivesItsNeutralResult) {
    EXPECT_FALSE(truth("M_SET_ON"));
    // Switching off succeeds even with nothing to switch off, while M_SET_ON reports failure.
    EXPECT_TRUE(truth("M_SET_OFF"));
    EXPECT_EQ(library.number("M_ROW"), -1);
    EXPECT_EQ(library.number("M_COL"), -1);
    EXPECT_FALSE(truth("M_REGION", {integer(0), integer(0), integer(-1), integer(-1)}));
    EXPECT_EQ(library.number("M_AREGION"), 0);
    EXPECT_FALSE(truth("_ISBUTTON", {integer(0)}));
    library.call_function("M_CSRON");
    EXPECT_EQ(library.library.mouse().state().pointer_shown, 0);
    // The switch cannot make up for the missing driver, so the row stays -1 afterwards.
    library.call_function("MOUSE", {Value::logical(true)});
    EXPECT_EQ(library.number("M_ROW"), -1);
    library.library.shut_down();
}

} // namespace
} // namespace menulib
