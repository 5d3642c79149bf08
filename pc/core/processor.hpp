#pragma once
// Processor classes and what their instructions cost, in clock cycles (Intel's programmer's
// reference manuals: 8086 family user's manual, 80186/80188, 80286 and 80386 instruction timings,
// real mode, register operands, taken branches).
#include <cstdint>

namespace pc {

enum class ProcessorClass { i8086, i80186, i80286, i80386 };

struct InstructionCosts {
    std::uint32_t software_interrupt; // INT n plus the handler's IRET
    std::uint32_t port_access;        // IN or OUT through DX (the Cpu adds the bus cycle)
    std::uint32_t memory_access;      // one byte moved between a register and memory
    std::uint32_t ascii_adjust;       // AAM
    std::uint32_t loop;               // LOOP, taken
    // One pass of an empty counting loop as compiled code of the time makes it: a single-precision
    // counter stepped and compared in software floating point. Chosen so that the installer's
    // animation pause comes out at a similar, visible pace on every class.
    std::uint32_t counting_loop_pass;
};

// An I/O port on the ISA bus answers in a bus cycle of its own, whatever the processor's clock:
// about 720 ns (six cycles of the 8.33 MHz bus). A port access costs the instruction's cycles
// plus this time in processor cycles.
inline constexpr std::uint64_t isa_io_cycle_ns = 720;

constexpr std::uint32_t bus_cycles_of_port_access(std::uint64_t cpu_hz) {
    return std::uint32_t((cpu_hz * isa_io_cycle_ns + 999'999'999) / 1'000'000'000);
}

constexpr InstructionCosts costs_of(ProcessorClass processor) {
    switch (processor) {
    case ProcessorClass::i8086: return {75, 10, 10, 83, 17, 2400};
    case ProcessorClass::i80186: return {60, 10, 8, 19, 16, 1800};
    case ProcessorClass::i80286: return {40, 5, 3, 16, 8, 1500};
    case ProcessorClass::i80386: return {59, 12, 2, 17, 11, 1400};
    }
    return {59, 12, 2, 17, 11, 1400};
}

// What a module archive's unpacker of the time (a compiled inflate) spends on one byte of
// output, so that an install takes as long as it did: about 200 cycles on a 386, a 1.44 MB disk
// of deflated records in about half a minute at 33 MHz, the disk's reading included.
constexpr std::uint32_t unpacking_cycles_per_byte(ProcessorClass processor) {
    switch (processor) {
    case ProcessorClass::i8086: return 480;
    case ProcessorClass::i80186: return 360;
    case ProcessorClass::i80286: return 240;
    case ProcessorClass::i80386: return 200;
    }
    return 200;
}

} // namespace pc
