#pragma once
// What the BIOS, timer, keyboard and mouse tests share: machines to test on, and the few
// steps a test program takes on them.
#include "core_board.hpp"
#include "pc/bios/system_bios.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/machine/machine.hpp"
#include "pc/timer/pit.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pc::testing {

// The system BIOS and the timer on a board of their own, for clock rates that a machine
// description cannot give (the PC's 4.77 MHz).
struct TimerBoard : CoreBoard {
    TimerBoard(ProcessorClass processor, std::uint64_t cpu_hz)
        : CoreBoard(MachineConfig{}, processor, cpu_hz), bios(board), pit(board) {}

    SystemBios bios;
    Pit pit;
};

inline MachineConfig machine_with(ProcessorClass processor, std::uint32_t mhz) {
    MachineConfig config;
    config.processor = processor;
    config.mhz = mhz;
    return config;
}

inline Registers call(Cpu& cpu, std::uint8_t interrupt, Registers registers) {
    cpu.interrupt(interrupt, registers);
    return registers;
}

inline Registers call_ax(Cpu& cpu, std::uint8_t interrupt, std::uint16_t ax) {
    Registers registers;
    registers.ax = ax;
    return call(cpu, interrupt, registers);
}

inline FarPtr data_area(std::uint16_t offset) {
    return {memory_map::bios_data_segment, offset};
}

inline std::uint32_t tick_count(const Memory& memory) {
    return memory.read32(data_area(bda::timer_ticks));
}

// Free conventional memory where a test program keeps its own interrupt routines.
inline FarPtr test_code(std::uint16_t slot) {
    return {0x2000, std::uint16_t(slot * 8)};
}

// The cycle at which the timer has counted `timer_clocks` since power-on.
inline std::uint64_t cycle_of(const Clock& clock, std::uint64_t timer_clocks) {
    return clock.cycle_of_timer_clock(timer_clocks);
}

// Lets time pass, with interrupts delivered as they fall due, up to an absolute cycle.
inline void run_until(Cpu& cpu, std::uint64_t cycle) {
    if (cycle > cpu.clock().now()) {
        cpu.spend_long(cycle - cpu.clock().now());
    }
}

// Ends a test that waits for a key that never comes, instead of letting it wait for ever.
inline void stop_waiting_after(Machine& machine, double seconds) {
    machine.scheduler().schedule(machine.clock().now() +
                                     machine.clock().cycles_for_seconds(seconds),
                                 [] { throw RunStopped{"the test waited too long"}; });
}

// A test name from a case's `what`, without its blanks.
template <typename Case> std::string name_of_case(const ::testing::TestParamInfo<Case>& test) {
    std::string name = test.param.what;
    std::erase(name, ' ');
    return name;
}

// Records what the machine tells its observers.
struct RecordingObserver : MachineObserver {
    std::vector<bool> looks;
    std::vector<std::uint16_t> taken;
    std::vector<std::pair<std::uint32_t, double>> started;
    std::vector<Tone> ended;

    void key_look(bool found) override { looks.push_back(found); }
    void key_taken(std::uint16_t key) override { taken.push_back(key); }
    void tone_started(std::uint32_t hz, double start_ticks) override {
        started.emplace_back(hz, start_ticks);
    }
    void tone_ended(const Tone& tone) override { ended.push_back(tone); }
};

} // namespace pc::testing
