// The BIOS tick: timer channel 0 requests IRQ 0 every 65,536 timer clocks, and INT 08h counts
// it at 0040:006C.
#include "bios_test_support.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

struct ClockCase {
    ProcessorClass processor;
    std::uint64_t cpu_hz;
};

class TickArithmeticTest : public ::testing::TestWithParam<ClockCase> {};

// The tick falls due on the first cycle at which the timer has counted a whole 65,536 clocks,
// never a cycle early or late, however long the run: an hour later as on the first.
TEST_P(TickArithmeticTest, TickCountsExactlyOnTheCycleItFallsDue) {
    TimerBoard machine(GetParam().processor, GetParam().cpu_hz);
    const std::uint32_t start = tick_count(machine.memory);
    // 65,543 × 65,536 is 4,295,426,048, more than 32 bits hold; the ull literals make the product
    // below a 64-bit one.
    for (const std::uint64_t ticks : {1ull, 2ull, 65'543ull}) {
        // At 12 MHz a tick lasts 659,104.81 cycles, so the first falls due at cycle 659,105 and
        // must not yet be counted at 659,104.
        const std::uint64_t due = cycle_of(machine.clock, ticks * timer_clocks_per_tick);
        run_until(machine.cpu, due - 1);
        EXPECT_EQ(tick_count(machine.memory), start + ticks - 1)
            << ticks << " ticks, a cycle early";
        run_until(machine.cpu, due);
        EXPECT_EQ(tick_count(machine.memory), start + ticks) << ticks << " ticks, on time";
    }
}

INSTANTIATE_TEST_SUITE_P(ClockRates, TickArithmeticTest,
                         ::testing::Values(ClockCase{ProcessorClass::i8086, 4'772'727},
                                           ClockCase{ProcessorClass::i80286, 12'000'000},
                                           ClockCase{ProcessorClass::i80386, 33'000'000}));

class TickDeliveryTest : public ::testing::Test {
  protected:
    Machine machine{MachineConfig{}};
    Cpu& cpu = machine.cpu();
    Memory& memory = machine.memory();

    // Converts through timer clocks: 5.5 ticks are 360,448 of them, scaled by processor rate over
    // timer rate. The result is cut to a whole cycle, so the tests choose waits that end near the
    // middle of a tick, well away from a boundary.
    std::uint64_t cycles_of_ticks(double ticks) {
        return std::uint64_t(ticks * double(timer_clocks_per_tick) *
                             double(machine.clock().cpu_hz()) / double(timer_input_hz));
    }
};

TEST_F(TickDeliveryTest, TicksWaitWhileInterruptsAreDisabledAndOnlyOneIsKept) {
    const std::uint32_t start = tick_count(memory);
    cpu.cli();
    cpu.spend_long(cycles_of_ticks(5.5));
    EXPECT_EQ(tick_count(memory), start);

    // As on the real machine, the controller holds one request: the others are lost.
    cpu.sti();
    EXPECT_EQ(tick_count(memory), start + 1);
    // The first wait ended about half way through a tick, so one more whole tick crosses a single
    // boundary.
    cpu.spend_long(cycles_of_ticks(1.0));
    EXPECT_EQ(tick_count(memory), start + 2);
}

TEST_F(TickDeliveryTest, LongOperationsTakeEveryTickOnTheWay) {
    const std::uint32_t start = tick_count(memory);
    // This one call has to let the handler run at each tick inside it; the extra half tick keeps
    // the expected 100 clear of rounding.
    cpu.spend_long(cycles_of_ticks(100.5));
    EXPECT_EQ(tick_count(memory), start + 100);
}

TEST_F(TickDeliveryTest, UserTickHandlerRunsOnEveryTickWithInterruptsDisabled) {
    int calls = 0;
    bool interrupts_seen = false;
    // Read before the vector is replaced: the hook calls this handler, and after set_vector the
    // vector would lead back to the hook itself.
    const FarPtr previous = machine.board().vector(bios_interrupt::user_timer_tick);
    const FarPtr hook = cpu.install_handler(test_code(0), [&](Registers& registers) {
        ++calls;
        interrupts_seen = interrupts_seen || cpu.interrupts_enabled();
        cpu.call_handler(previous, registers);
    });
    machine.board().set_vector(bios_interrupt::user_timer_tick, hook);

    cpu.spend_long(cycles_of_ticks(10.5));

    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(interrupts_seen);
}

TEST_F(TickDeliveryTest, MidnightWrapsTheCountAndRaisesTheFlagUntilRead) {
    Registers set_time;
    set_time.set_ah(time_service::set_ticks);
    // The count is passed in two halves, high word in CX and low word in DX, and starts one short
    // of a day so that the next tick wraps it.
    set_time.cx = std::uint16_t((bda::ticks_per_day - 1) >> 16);
    set_time.dx = std::uint16_t(bda::ticks_per_day - 1);
    call(cpu, bios_interrupt::time_of_day, set_time);
    // Whole ticks so far plus one, back in timer clocks: at clock 70,000 that is (1 + 1) × 65,536
    // = 131,072.
    const std::uint64_t next_tick =
        cycle_of(machine.clock(), (machine.clock().timer_clocks() / timer_clocks_per_tick + 1) *
                                      timer_clocks_per_tick);
    run_until(cpu, next_tick);

    EXPECT_EQ(tick_count(memory), 0u);
    // The run stopped on the tick itself, so the next one is too far off to come between the two
    // reads.
    const Registers first = call_ax(cpu, bios_interrupt::time_of_day, 0x0000);
    EXPECT_EQ(first.al(), 1);
    EXPECT_EQ(first.cx, 0);
    const Registers second = call_ax(cpu, bios_interrupt::time_of_day, 0x0000);
    EXPECT_EQ(second.al(), 0) << "reading the flag clears it";
}

} // namespace
} // namespace pc::testing
