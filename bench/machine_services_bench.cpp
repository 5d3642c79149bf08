// What one service call costs on the host: programs poll the keyboard and the display status
// in tight loops, so these must cost next to nothing. Each call runs with the clock and
// interrupt delivery working, on the default machine.
//
// Programs also wait by polling: the installer times its tones by reading the timer's count and
// its screen wipe by watching the display status. Headless, such a wait costs the host what its
// polls cost, so the last two figures give the host time of one emulated millisecond of each.
#include "bench/comparison.hpp"
#include "pc/machine/machine.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t keyboard_interrupt = 0x16;
constexpr std::uint8_t video_interrupt = 0x10;
constexpr std::uint16_t colour_status_port = 0x3DA;
constexpr std::uint16_t timer_channel_0_port = 0x40;
constexpr std::uint16_t timer_control_port = 0x43;
constexpr std::uint8_t latch_channel_0 = 0x00;
constexpr double emulated_millisecond = 1e-3;

pc::MachineConfig headless_machine() {
    pc::MachineConfig config;
    config.mouse = false;
    return config;
}

// One service call that reads nothing but AX, again and again.
void BM_ServiceCall(benchmark::State& state, std::uint8_t interrupt, std::uint16_t ax) {
    pc::Machine machine(headless_machine());
    pc::Registers registers;
    for (auto _ : state) {
        registers.ax = ax;
        machine.cpu().interrupt(interrupt, registers);
        benchmark::DoNotOptimize(registers);
    }
}
BENCHMARK_CAPTURE(BM_ServiceCall, DosGetVersion, dos_interrupt, std::uint16_t(0x3000));
BENCHMARK_CAPTURE(BM_ServiceCall, KeyboardStatus, keyboard_interrupt, std::uint16_t(0x0100));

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

// Latches timer channel 0 and reads its count, low byte then high: one poll of a tone wait.
std::uint16_t read_timer_count(pc::Cpu& cpu) {
    cpu.out8(timer_control_port, latch_channel_0);
    const std::uint8_t low = cpu.in8(timer_channel_0_port);
    const std::uint8_t high = cpu.in8(timer_channel_0_port);
    return std::uint16_t(low | (high << 8));
}

void BM_TimerCountRead(benchmark::State& state) {
    pc::Machine machine(headless_machine());
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_timer_count(machine.cpu()));
    }
}
BENCHMARK(BM_TimerCountRead);

// Polls with `poll` until an emulated millisecond has passed.
template <typename Poll> void poll_for_a_millisecond(benchmark::State& state, Poll poll) {
    pc::Machine machine(headless_machine());
    const std::uint64_t cycles = machine.clock().cycles_for_seconds(emulated_millisecond);
    for (auto _ : state) {
        const std::uint64_t end = machine.clock().now() + cycles;
        while (machine.clock().now() < end) {
            benchmark::DoNotOptimize(poll(machine.cpu()));
        }
    }
}

void BM_StatusPollingMillisecond(benchmark::State& state) {
    poll_for_a_millisecond(state, [](pc::Cpu& cpu) { return cpu.in8(colour_status_port); });
}
BENCHMARK(BM_StatusPollingMillisecond)->Unit(benchmark::kMicrosecond);

void BM_TimerPollingMillisecond(benchmark::State& state) {
    poll_for_a_millisecond(state, read_timer_count);
}
BENCHMARK(BM_TimerPollingMillisecond)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> goals = {
        {"INT 21h 30h (DOS version)", "BM_ServiceCall/DosGetVersion", "", Goal::time_at_most, 6e-9},
        {"INT 16h 01h (keyboard status)", "BM_ServiceCall/KeyboardStatus", "", Goal::time_at_most,
         6e-9},
        {"INT 10h 02h (cursor position)", "BM_SetCursorPosition", "", Goal::time_at_most, 30e-9},
        {"IN 3DAh (display status)", "BM_StatusPortRead", ""},
        {"timer count: latch, two reads", "BM_TimerCountRead", ""},
        {"1 ms emulated, polling 3DAh", "BM_StatusPollingMillisecond", ""},
        {"1 ms emulated, polling the timer", "BM_TimerPollingMillisecond", ""},
    };
    return bench::run_and_compare(
        argc, argv, [] {}, goals);
}
