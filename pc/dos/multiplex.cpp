#include "pc/dos/multiplex.hpp"

#include "guest/interrupts.hpp"
#include "pc/core/bios_data_area.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

// Multiplex numbers (Ralf Brown's interrupt list, INT 2F).
namespace multiplex {
constexpr std::uint8_t windows = 0x16;
constexpr std::uint8_t extended_memory = 0x43;
} // namespace multiplex

namespace windows_function {
constexpr std::uint8_t enhanced_mode_check = 0x00;
constexpr std::uint8_t release_time_slice = 0x80;
} // namespace windows_function

constexpr std::uint8_t not_running = 0x00;
constexpr std::uint8_t time_released = 0x00;
// The idle wait looks at the tick count this many times a tick.
constexpr std::uint64_t looks_per_tick = 64;

} // namespace

Multiplex::Multiplex(Board& board) : board_(board) {}

void Multiplex::dispatch(Registers& registers) {
    switch (registers.ah()) {
    case multiplex::windows: return windows(registers);
    case multiplex::extended_memory: return; // AL stays as it came: no manager
    default:
        board_.report_unsupported(service_name(guest::interrupt_number::multiplex, registers.ah()));
        return;
    }
}

void Multiplex::windows(Registers& registers) {
    switch (registers.al()) {
    case windows_function::enhanced_mode_check: registers.set_al(not_running); return;
    case windows_function::release_time_slice:
        idle_until_tick();
        registers.set_al(time_released);
        return;
    default:
        board_.report_unsupported(
            service_name(guest::interrupt_number::multiplex, registers.ah(), registers.al()));
        return;
    }
}

void Multiplex::idle_until_tick() {
    Cpu& cpu = board_.cpu;
    const FarPtr ticks{memory_map::bios_data_segment, bda::timer_ticks};
    const std::uint32_t before = board_.memory.read32(ticks);
    const std::uint64_t look = std::max<std::uint64_t>(
        1, board_.clock.cycles_for_seconds(double(timer_clocks_per_tick) / timer_input_hz) /
               looks_per_tick);
    const bool enabled = cpu.interrupts_enabled();
    cpu.sti();
    // A timer that does not tick (its interrupt masked) ends the wait after two ticks' time.
    for (std::uint64_t looked = 0;
         board_.memory.read32(ticks) == before && looked < 2 * looks_per_tick; ++looked) {
        cpu.spend(look);
    }
    if (!enabled) {
        cpu.cli();
    }
}

} // namespace pc::dos
