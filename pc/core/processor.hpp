#pragma once
// Processor classes and what their instructions cost, in clock cycles (Intel's programmer's
// reference manuals: 8086 family user's manual, 80186/80188, 80286 and 80386 instruction timings,
// real mode, register operands, taken branches).
#include <cstdint>

namespace pc {

enum class ProcessorClass { i8086, i80186, i80286, i80386 };

struct InstructionCosts {
    std::uint32_t software_interrupt; // INT n plus the handler's IRET
    std::uint32_t port_access;        // IN or OUT through DX
    std::uint32_t memory_access;      // one byte moved between a register and memory
    std::uint32_t ascii_adjust;       // AAM
    std::uint32_t loop;               // LOOP, taken
    // One pass of an empty counting loop as compiled code of the time makes it: a single-precision
    // counter stepped and compared in software floating point. Chosen so that the installer's
    // animation pause comes out at a similar, visible pace on every class.
    std::uint32_t counting_loop_pass;
};

constexpr InstructionCosts costs_of(ProcessorClass processor) {
    switch (processor) {
    case ProcessorClass::i8086: return {75, 10, 10, 83, 17, 2400};
    case ProcessorClass::i80186: return {60, 10, 8, 19, 16, 1800};
    case ProcessorClass::i80286: return {40, 5, 3, 16, 8, 1500};
    case ProcessorClass::i80386: return {59, 12, 2, 17, 11, 1400};
    }
    return {59, 12, 2, 17, 11, 1400};
}

} // namespace pc
