// The 8254 at ports 40h-43h as programs use it: reading channel 0 between ticks, changing the
// tick rate, and loading channel 2 for the speaker.
#include "bios_test_support.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

constexpr std::uint8_t latch_channel_0 = 0x00;
constexpr std::uint8_t channel_0_square_wave = 0x36; // low then high byte, mode 3
constexpr std::uint8_t channel_2_square_wave = 0xB6;
constexpr std::uint8_t read_back_channel_0 = 0xC2; // latch status and count of channel 0

class PitTest : public ::testing::Test {
  protected:
    Machine machine{MachineConfig{}};
    Cpu& cpu = machine.cpu();

    // Runs to the cycle at which a port access that starts now lands on `timer_clock`.
    void run_to_port_access_at(std::uint64_t timer_clock) {
        run_until(cpu, cycle_of(machine.clock(), timer_clock) - cpu.costs().port_access);
        ASSERT_EQ(machine.clock().timer_clocks_at(machine.clock().now() + cpu.costs().port_access),
                  timer_clock);
    }
    std::uint16_t read_count(std::uint16_t port) {
        const std::uint8_t low = cpu.in8(port);
        return std::uint16_t(low | (cpu.in8(port) << 8));
    }
    void load(std::uint16_t port, std::uint16_t count) {
        cpu.out8(port, std::uint8_t(count));
        cpu.out8(port, std::uint8_t(count >> 8));
    }
    // The tick falls due on the cycle at which the timer reaches `timer_clock`: not before.
    void expect_tick_at(std::uint64_t timer_clock) {
        const std::uint32_t before = tick_count(machine.memory());
        const std::uint64_t due = cycle_of(machine.clock(), timer_clock);
        run_until(cpu, due - 1);
        EXPECT_EQ(tick_count(machine.memory()), before) << "early, at " << timer_clock;
        run_until(cpu, due);
        EXPECT_EQ(tick_count(machine.memory()), before + 1) << "missing, at " << timer_clock;
    }
};

struct LatchCase {
    std::uint64_t clocks_into_tick;
    std::uint16_t count;
};

class PitLatchTest : public PitTest, public ::testing::WithParamInterface<LatchCase> {};

// In mode 3 the count falls by 2 each timer clock and runs through its range twice a tick: a
// program timing less than a tick must allow for the turn halfway. (Just after the tick itself
// the BIOS's tick handler is running, so the cases start a few clocks in.)
TEST_P(PitLatchTest, LatchedCountOfChannel0) {
    run_to_port_access_at(3 * timer_clocks_per_tick + GetParam().clocks_into_tick);
    cpu.out8(pit_port::mode_command, latch_channel_0);
    // The count was frozen by the latch: reading it later changes nothing.
    cpu.spend(1000);
    EXPECT_EQ(read_count(pit_port::channel_0), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(ThroughATick, PitLatchTest,
                         ::testing::Values(LatchCase{10, 0xFFEC}, LatchCase{100, 0xFF38},
                                           LatchCase{32767, 0x0002}, LatchCase{32768, 0x0000},
                                           LatchCase{32769, 0xFFFE}, LatchCase{65535, 0x0002}));

TEST_F(PitTest, UnlatchedReadsFollowTheCountAsItRuns) {
    run_to_port_access_at(timer_clocks_per_tick + 1000);
    const std::uint8_t low = cpu.in8(pit_port::channel_0);
    run_to_port_access_at(timer_clocks_per_tick + 1000 + 0x100);
    const std::uint8_t high = cpu.in8(pit_port::channel_0);
    // Low byte at 1000 clocks in, high byte 256 clocks (512 counts) later.
    EXPECT_EQ(low, std::uint8_t(65536 - 2000));
    EXPECT_EQ(high, std::uint8_t((65536 - 2 * (1000 + 0x100)) >> 8));
}

TEST_F(PitTest, ReadBackGivesStatusThenCount) {
    run_to_port_access_at(2 * timer_clocks_per_tick + 10);
    cpu.out8(pit_port::mode_command, read_back_channel_0);
    // Output high (first half of the period), low then high byte access, mode 3, binary.
    EXPECT_EQ(cpu.in8(pit_port::channel_0), 0x80 | channel_0_square_wave);
    EXPECT_EQ(read_count(pit_port::channel_0), 65536 - 20);
}

TEST_F(PitTest, NewDivisorSetsTheTickRate) {
    run_until(cpu, cycle_of(machine.clock(), 5 * timer_clocks_per_tick + 500));
    cpu.out8(pit_port::mode_command, channel_0_square_wave);
    load(pit_port::channel_0, 1193);
    const std::uint64_t loaded_at = machine.clock().timer_clocks();

    expect_tick_at(loaded_at + 1193);
    const std::uint32_t before = tick_count(machine.memory());
    run_until(cpu, cycle_of(machine.clock(), loaded_at + 1193 * 1001));
    EXPECT_EQ(tick_count(machine.memory()) - before, 1000u);
}

TEST_F(PitTest, CountWithoutControlWordWaitsForTheEndOfThePeriod) {
    run_until(cpu, cycle_of(machine.clock(), 5 * timer_clocks_per_tick + 500));
    load(pit_port::channel_0, 1193);

    expect_tick_at(6 * timer_clocks_per_tick);
    expect_tick_at(6 * timer_clocks_per_tick + 1193);
    expect_tick_at(6 * timer_clocks_per_tick + 2 * 1193);
}

TEST_F(PitTest, Channel2CountIsLoadedWithItsHighByte) {
    int changes = 0;
    machine.pit().on_channel2_divisor([&] { ++changes; });

    cpu.out8(pit_port::mode_command, channel_2_square_wave);
    cpu.out8(pit_port::channel_2, 0x34);
    EXPECT_EQ(changes, 0);
    cpu.out8(pit_port::channel_2, 0x12);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(machine.pit().channel2_divisor(), 0x1234u);

    load(pit_port::channel_2, 0x0000);
    EXPECT_EQ(machine.pit().channel2_divisor(), 65536u) << "count 0 is 65,536";
}

// The ISA bus decodes ten address bits: port 443h is port 43h.
TEST_F(PitTest, AliasedPortsReachTheSameTimer) {
    cpu.out8(0x400 + pit_port::mode_command, channel_2_square_wave);
    load(0x400 + pit_port::channel_2, 0x4321);
    EXPECT_EQ(machine.pit().channel2_divisor(), 0x4321u);
    EXPECT_EQ(cpu.in8(0xC00 + pit_port::mode_command), 0xFF) << "the control word is write-only";
}

} // namespace
} // namespace pc::testing
