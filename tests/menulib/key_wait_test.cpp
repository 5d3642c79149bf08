// WAITKEY: the key poll, the time limit in emulated ticks and the hot keys.
#include "library_fixture.hpp"
#include "pc/input/keyboard_bios.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using runtime::Value;
using testing_support::integer;
using testing_support::LibraryOnMachine;

// Calls WAITKEY by name on an emulated machine and measures its wait as a difference of the BIOS
// tick count. Keys are either stored before the call or stored by a scheduled event that comes due
// while WAITKEY waits. The tests then compare the result, the ticks gone by and the state left in
// the terminal, and two of them bind a procedure to F1 first.
constexpr std::uint16_t key_a = 0x1E61;
// BIOS key words hold the scan code above and the character below. F1 has no character, so its low
// byte is 0, and hot keys are bound by the translated code 28 instead.
constexpr std::uint16_t key_f1 = 0x3B00;
constexpr std::int16_t f1_code = 28;

class KeyWaitTest : public testing::Test {
  protected:
    KeyWaitTest() { library.start(); }

    std::uint32_t ticks() { return library.memory().read32(pc::FarPtr{0x40, 0x6C}); }
    // A key that arrives after `delay` ticks of emulated time.
    void key_after(std::uint32_t delay, std::uint16_t key) {
        pc::Clock& clock = library.machine.clock();
        // The scheduler wants a CPU cycle, so the delay goes from ticks to timer clocks, is added
        // to the present count and is then converted. Delay is widened before the multiplication
        // to keep a long one from overflowing.
        const std::uint64_t at = clock.cycle_of_timer_clock(
            clock.timer_clocks() + std::uint64_t(delay) * pc::timer_clocks_per_tick);
        library.machine.scheduler().schedule(
            at, [this, key] { library.machine.keyboard().store_key(key); });
    }

    LibraryOnMachine library;
};

TEST_F(KeyWaitTest, WithoutAnArgumentPollsOnce) {
    const std::uint32_t start = ticks();
    EXPECT_EQ(library.number("WAITKEY"), 0);
    EXPECT_LE(ticks() - start, 1u);
    library.machine.keyboard().store_key(key_a);
    EXPECT_EQ(library.number("WAITKEY"), 'a');
    const KeyboardState& keys = library.library.terminal().key_state();
    // Taking the key clears the current code but keeps the last one.
    EXPECT_EQ(keys.key_mode, 4);
    EXPECT_EQ(keys.current_key_code, 0);
    EXPECT_EQ(keys.last_key_code, 'a');
}

struct WaitCase {
    const char* what;
    std::int64_t argument;
    std::uint32_t key_delay; // 0: no key comes
    double result;
    std::uint32_t fewest_ticks;
    // Both bounds are inclusive; the extra tick allows for a call that notices the end just after
    // a tick boundary.
    std::uint32_t most_ticks;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.what;
}

class WaitKeyLimits : public KeyWaitTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitKeyLimits, WaitAsLongAsTheyShould) {
    const WaitCase& c = GetParam();
    if (c.key_delay != 0) {
        key_after(c.key_delay, key_a);
    }
    const std::uint32_t start = ticks();
    EXPECT_EQ(library.number("WAITKEY", {integer(c.argument)}), c.result) << c.what;
    const std::uint32_t waited = ticks() - start;
    EXPECT_GE(waited, c.fewest_ticks) << c.what;
    EXPECT_LE(waited, c.most_ticks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitKeyLimits,
                         testing::Values(WaitCase{"18 ticks without a key", 18, 0, 0, 18, 19},
                                         WaitCase{"a key ends the wait early", 18, 5, 'a', 5, 6},
                                         WaitCase{"0 waits as long as it takes", 0, 40, 'a', 40,
                                                  41},
                                         // Taken as 65535 ticks: a signed count would end at once.
                                         WaitCase{"-1 waits up to an hour", -1, 30, 'a', 30, 31}));

TEST_F(KeyWaitTest, AHotKeyRunsItsProcedureAndNeverReachesTheCaller) {
    int runs = 0;
    library.runtime.hot_keys().bind(f1_code, [this, &runs] {
        ++runs;
        library.library.terminal().set_cursor(10, 10);
    });
    library.library.terminal().set_cursor(3, 7);
    library.machine.keyboard().store_key(key_f1);
    key_after(4, key_a);
    // F1 is already waiting, yet the call goes on until 'a' comes 4 ticks later.
    EXPECT_EQ(library.number("WAITKEY", {integer(0)}), 'a');
    EXPECT_EQ(runs, 1);
    const pc::Registers cursor = library.call(0x10, [] {
        pc::Registers registers;
        registers.ax = 0x0300;
        return registers;
    }());
    // The procedure left the cursor at 10, 10, so 3, 7 shows that it was put back.
    EXPECT_EQ(cursor.dh(), 3);
    EXPECT_EQ(cursor.dl(), 7);
}

TEST_F(KeyWaitTest, AHotKeyUsesUpTheOnePoll) {
    library.runtime.hot_keys().bind(f1_code, [] {});
    library.machine.keyboard().store_key(key_f1);
    EXPECT_EQ(library.number("WAITKEY"), 0);
    // A second 0 shows that F1 was removed from the buffer, not merely passed over.
    EXPECT_EQ(library.number("WAITKEY"), 0);
}

} // namespace
} // namespace menulib
