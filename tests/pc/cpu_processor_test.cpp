// The processor as the installer and the menu library probe it: which class it is, and how
// fast its timing loops run against the BIOS tick.
#include "bios_test_support.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

// The installer's processor class test: 1 8086/8088, 2 80186/80188, 3 80286, 4 80386.
int installer_processor_class(Cpu& cpu) {
    if (cpu.push_and_pop_stack_pointer() != cpu.stack_pointer()) {
        return cpu.shift_left(0xFFFF, 33).carry ? 2 : 1;
    }
    return (cpu.load_and_read_flags(0x7000) & 0x7000) == 0 ? 3 : 4;
}

// The menu library's CPUTYPE.
int library_processor_type(Cpu& cpu) {
    if ((cpu.load_and_read_flags(0x0000) & 0xF000) == 0xF000) {
        return cpu.shift_left(0xFFFF, 33).value == 0 ? 8086 : 80186;
    }
    return (cpu.load_and_read_flags(0x7000) & 0x7000) == 0 ? 80286 : 80386;
}

struct ProcessorCase {
    ProcessorClass processor;
    int installer_class;
    int library_type;
};

class ProcessorClassTest : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorClassTest, BothProbesNameTheProcessor) {
    Machine machine(machine_with(GetParam().processor, 12));
    EXPECT_EQ(installer_processor_class(machine.cpu()), GetParam().installer_class);
    EXPECT_EQ(library_processor_type(machine.cpu()), GetParam().library_type);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ProcessorClassTest,
                         ::testing::Values(ProcessorCase{ProcessorClass::i8086, 1, 8086},
                                           ProcessorCase{ProcessorClass::i80186, 2, 80186},
                                           ProcessorCase{ProcessorClass::i80286, 3, 80286},
                                           ProcessorCase{ProcessorClass::i80386, 4, 80386}));

// The installer's speed measurement: 65,536 passes of a loop of AAM instructions, timed by
// the low word of the BIOS tick count, give K / (100 x ticks) rounded.
struct SpeedLoop {
    std::uint32_t adjusts_per_pass;
    std::uint32_t constant;
};
SpeedLoop speed_loop_of(ProcessorClass processor) {
    switch (processor) {
    case ProcessorClass::i8086: return {2, 21588};
    case ProcessorClass::i80186: return {7, 17459};
    case ProcessorClass::i80286: return {10, 19936};
    case ProcessorClass::i80386: return {20, 41524};
    }
    return {0, 0};
}

struct Measurement {
    std::uint16_t ticks;
    std::uint32_t factor;
};

Measurement measure_speed(Cpu& cpu, const Memory& memory) {
    const SpeedLoop loop = speed_loop_of(cpu.processor());
    cpu.sti();
    const auto before = std::uint16_t(tick_count(memory));
    cpu.run_ascii_adjust_loop(65536, loop.adjusts_per_pass);
    const auto ticks = std::uint16_t(std::uint16_t(tick_count(memory)) - before);
    if (ticks == 0 || loop.constant <= ticks) {
        return {ticks, 0};
    }
    return {ticks, (loop.constant / ticks + 50) / 100};
}

struct SpeedCase {
    ProcessorClass processor;
    std::uint64_t cpu_hz;
    double start_phase; // how far into a tick the measurement starts
    std::uint16_t ticks;
    std::uint32_t factor;
};

class SpeedMeasurementTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedMeasurementTest, FactorComesOutNearTheClockRate) {
    const SpeedCase& given = GetParam();
    TimerBoard machine(given.processor, given.cpu_hz);
    const auto phase_clocks = std::uint64_t(given.start_phase * double(timer_clocks_per_tick));
    run_until(machine.cpu, cycle_of(machine.clock, timer_clocks_per_tick + phase_clocks));

    const Measurement measured = measure_speed(machine.cpu, machine.memory);

    EXPECT_EQ(measured.ticks, given.ticks);
    EXPECT_EQ(measured.factor, given.factor);
}

// The loops take 45.75 ticks on a 4.77 MHz 8086, 22.22 on an 8 MHz 80186, 16.70 on a
// 12 MHz 80286 and 12.69 on a 33 MHz 80386: how many tick changes the loop sees depends on
// where in a tick it starts. The 80386's result is 32 from most starting points.
INSTANTIATE_TEST_SUITE_P(
    ClassAndClock, SpeedMeasurementTest,
    ::testing::Values(SpeedCase{ProcessorClass::i8086, 4'772'727, 0.1, 45, 5},
                      SpeedCase{ProcessorClass::i8086, 4'772'727, 0.5, 46, 5},
                      SpeedCase{ProcessorClass::i80186, 8'000'000, 0.5, 22, 8},
                      SpeedCase{ProcessorClass::i80186, 8'000'000, 0.9, 23, 8},
                      SpeedCase{ProcessorClass::i80286, 12'000'000, 0.1, 16, 12},
                      SpeedCase{ProcessorClass::i80286, 12'000'000, 0.5, 17, 12},
                      SpeedCase{ProcessorClass::i80386, 33'000'000, 0.5, 13, 32},
                      SpeedCase{ProcessorClass::i80386, 33'000'000, 0.9, 13, 32},
                      SpeedCase{ProcessorClass::i80386, 33'000'000, 0.1, 12, 35}));

TEST(SpeedMeasurementTest, LoopWithInterruptsDisabledSeesNoTick) {
    Machine machine(machine_with(ProcessorClass::i80386, 33));
    machine.cpu().cli();
    const std::uint32_t before = tick_count(machine.memory());

    machine.cpu().run_ascii_adjust_loop(65536, 20);

    EXPECT_EQ(tick_count(machine.memory()), before);
    // The timer's request waited in the interrupt controller: one tick, not the thirteen that
    // went by.
    machine.cpu().sti();
    EXPECT_EQ(tick_count(machine.memory()), before + 1);
}

} // namespace
} // namespace pc::testing
