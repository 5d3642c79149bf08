#pragma once
// The core of a machine on its own: memory, clock, events, interrupt controller, the real port
// bus and the processor, joined on a board for the devices a test puts on it.
#include "pc/board/board.hpp"

#include <cstdint>

namespace pc::testing {

struct CoreBoard {
    // The clock runs at `cpu_hz` whatever the configuration says, for rates that a machine
    // description cannot give (the PC's 4.77 MHz).
    CoreBoard(const MachineConfig& machine_config, ProcessorClass processor, std::uint64_t cpu_hz)
        : config(machine_config), clock(cpu_hz),
          cpu(memory, clock, scheduler, pic, ports, processor), board{config,    memory, clock,
                                                                      scheduler, pic,    ports,
                                                                      cpu,       events} {}

    MachineConfig config;
    Memory memory;
    Clock clock;
    Scheduler scheduler;
    InterruptController pic;
    PortBus ports;
    Cpu cpu;
    MachineEvents events;
    Board board;
};

// The four general registers a service call takes.
inline Registers registers_of(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx,
                              std::uint16_t dx) {
    Registers registers;
    registers.ax = ax;
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    return registers;
}

} // namespace pc::testing
