// What one service call costs on the host: programs poll the keyboard and the display status
// in tight loops, so these must cost next to nothing. Each call runs with the clock and
// interrupt delivery working, on the default machine.
#include "pc/board/machine.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t keyboard_interrupt = 0x16;
constexpr std::uint8_t video_interrupt = 0x10;
constexpr std::uint16_t colour_status_port = 0x3DA;

pc::MachineConfig headless_machine() {
    pc::MachineConfig config;
    config.mouse = false;
    return config;
}

void BM_DosGetVersion(benchmark::State& state) {
    pc::Machine machine(headless_machine());
    pc::Registers registers;
    for (auto _ : state) {
        registers.ax = 0x3000;
        machine.cpu().interrupt(dos_interrupt, registers);
        benchmark::DoNotOptimize(registers.ax);
    }
}
BENCHMARK(BM_DosGetVersion);

void BM_KeyboardStatus(benchmark::State& state) {
    pc::Machine machine(headless_machine());
    pc::Registers registers;
    for (auto _ : state) {
        registers.ax = 0x0100;
        machine.cpu().interrupt(keyboard_interrupt, registers);
        benchmark::DoNotOptimize(registers.flags);
    }
}
BENCHMARK(BM_KeyboardStatus);

void BM_SetCursorPosition(benchmark::State& state) {
    pc::Machine machine(headless_machine());
    pc::Registers registers;
    std::uint16_t column = 0;
    for (auto _ : state) {
        registers.ax = 0x0200;
        registers.bx = 0;
        registers.dx = std::uint16_t(0x0C00 | (column++ % 80));
        machine.cpu().interrupt(video_interrupt, registers);
    }
}
BENCHMARK(BM_SetCursorPosition);

void BM_StatusPortRead(benchmark::State& state) {
    pc::Machine machine(headless_machine());
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.cpu().in8(colour_status_port));
    }
}
BENCHMARK(BM_StatusPortRead);

} // namespace

BENCHMARK_MAIN();
