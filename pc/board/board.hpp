#pragma once
// The parts every device is wired to: the board that joins the chips and services, with the
// description of the machine they make up. It sits beside that description rather than in the
// core, which knows nothing of machine descriptions.
#include "pc/board/machine_config.hpp"
#include "pc/core/clock.hpp"
#include "pc/core/cpu.hpp"
#include "pc/core/interrupt_controller.hpp"
#include "pc/core/machine_events.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/core/port_bus.hpp"
#include "pc/core/scheduler.hpp"

#include <string>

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
    FarPtr set_vector_handler(std::uint8_t number, FarPtr stub, Handler handler) {
        cpu.install_handler(stub, std::move(handler));
        set_vector(number, stub);
        return stub;
    }
    void set_vector(std::uint8_t number, FarPtr address) {
        memory.write_far(vector_slot(number), address);
    }
    FarPtr vector(std::uint8_t number) const { return memory.read_far(vector_slot(number)); }

    // A service a program asked for that this machine does not have, told once per service.
    void report_unsupported(std::string service) {
        events.report_unsupported({std::move(service), cpu.interrupt_caller()});
    }

  private:
    static FarPtr vector_slot(std::uint8_t number) {
        return {memory_map::vector_table_segment,
                std::uint16_t(memory_map::vector_address(number))};
    }
};

} // namespace pc
