// The menu library's screen services on the host: a whole-screen SAVESCREEN and RESTSCREEN
// through the call context, as the program's code calls them under every pop-up, against the
// host copying the same 8,000 bytes; and the clock handler's cost per timer tick on the 17
// ticks of 18 that only redraw its eight cells.
#include "bench/comparison.hpp"
#include "menu/menu_library.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/runtime.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t program_segment = 0x2000;
constexpr pc::FarPtr program_code{0x2010, 0};
constexpr std::uint16_t program_code_size = 0x400;
constexpr std::uint16_t heap_segment = 0x4000;
constexpr std::uint16_t heap_paragraphs = 0x1000;
constexpr std::uint8_t timer_tick = 0x1C;
constexpr int ticks_without_division = 17;
constexpr std::size_t whole_screen_bytes = 4000;

pc::MachineConfig headless_machine() {
    pc::MachineConfig config;
    config.mouse = false;
    return config;
}

// The library started as the run time starts it, with the retrace setting off.
struct StartedLibrary {
    StartedLibrary()
        : machine(headless_machine()),
          program(machine.cpu(), program_segment, program_code, program_code_size),
          library(program, menulib::SnowFreeOutput::no), runtime(program, library.terminal()) {
        library.bind(runtime.symbols());
        runtime.allocator().assign(heap_segment, heap_paragraphs);
        library.terminal().initialise();
        library.start_up();
    }

    runtime::Value call(std::string_view name, std::vector<runtime::Value> arguments = {}) {
        runtime::CallContext context(runtime, std::move(arguments));
        (*runtime.symbols().lookup(name))(context);
        context.complete();
        return context.take_result();
    }

    pc::Machine machine;
    guest::ProgramContext program;
    menu::MenuLibrary library;
    runtime::Runtime runtime;
};

void BM_SaveAndRestoreScreen(benchmark::State& state) {
    StartedLibrary started;
    for (auto _ : state) {
        runtime::Value image = started.call("SAVESCREEN");
        started.call("RESTSCREEN", {std::move(image)});
    }
}
BENCHMARK(BM_SaveAndRestoreScreen);

void BM_HostCopyOfTwoScreens(benchmark::State& state) {
    std::vector<char> from(2 * whole_screen_bytes, 'x');
    std::vector<char> to(from.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HostCopyOfTwoScreens);

// Each iteration times the 17 ticks that only redraw, then runs the 18th, which recomputes the
// text, untimed. Hardware interrupts stay off, so that no tick of the machine's own comes in
// between.
void BM_ClockTick(benchmark::State& state) {
    StartedLibrary started;
    started.call("CLOCK24", {runtime::Value::integer(0), runtime::Value::integer(72)});
    pc::Cpu& cpu = started.machine.cpu();
    cpu.cli();
    pc::Registers registers;
    cpu.interrupt(timer_tick, registers); // the first tick recomputes
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < ticks_without_division; ++tick) {
            cpu.interrupt(timer_tick, registers);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / ticks_without_division);
        cpu.interrupt(timer_tick, registers);
    }
}
BENCHMARK(BM_ClockTick)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> goals = {
        {"SAVESCREEN + RESTSCREEN, 80x25", "BM_SaveAndRestoreScreen", "BM_HostCopyOfTwoScreens",
         Goal::ratio_at_most, 20},
        {"clock handler, a tick without division", "BM_ClockTick", "", Goal::time_at_most, 200e-9},
    };
    return bench::run_and_compare(
        argc, argv, [] {}, goals);
}
