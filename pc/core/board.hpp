#pragma once
// The parts every device is wired to: the board that joins the chips and services.
#include "pc/board/machine_config.hpp"
#include "pc/core/clock.hpp"
#include "pc/core/cpu.hpp"
#include "pc/core/interrupt_controller.hpp"
#include "pc/core/machine_events.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/port_bus.hpp"
#include "pc/core/scheduler.hpp"

namespace pc {

struct Board {
    const MachineConfig& config;
    Memory& memory;
    Clock& clock;
    Scheduler& scheduler;
    InterruptController& pic;
    PortBus& ports;
    Cpu& cpu;
    MachineEvents& events;

    // Points interrupt vector `number` at `handler`, with its stub at `stub`.
    FarPtr set_vector_handler(std::uint8_t number, FarPtr stub, Handler handler);
    void set_vector(std::uint8_t number, FarPtr address);
    FarPtr vector(std::uint8_t number) const;
};

} // namespace pc
