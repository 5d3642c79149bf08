#pragma once
// The processor as programs see it: software interrupts through the vector table, I/O ports,
// memory at segment:offset, the interrupt flag, and the few instruction sequences whose exact
// behaviour or timing programs depend on. Every access costs cycles on the machine's clock, and
// hardware interrupts are delivered between accesses whenever they have fallen due and the
// interrupt flag is set.
//
// Handlers written in C++ (the BIOS, DOS, a program's own interrupt routines and callbacks) are
// given real far addresses: at each one the Cpu writes a small stub into emulated memory
//     0F FF lo hi CF      (an undefined opcode, the handler's index, IRET)
// so that the address can be stored in a vector, read back, compared and chained to, and the
// bytes there are what a program that inspects them expects (not an IRET).
#include "pc/core/clock.hpp"
#include "pc/core/far_pointer.hpp"
#include "pc/core/handler.hpp"
#include "pc/core/interrupt_controller.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/port_bus.hpp"
#include "pc/core/processor.hpp"
#include "pc/core/registers.hpp"
#include "pc/core/scheduler.hpp"

#include <span>
#include <vector>

namespace pc {

inline constexpr std::uint8_t iret_opcode = 0xCF;
inline constexpr std::uint8_t handler_stub_size = 5;

class Cpu {
  public:
    Cpu(Memory& memory, Clock& clock, Scheduler& scheduler, InterruptController& pic,
        PortBus& ports, ProcessorClass processor);
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    ProcessorClass processor() const { return processor_; }
    const InstructionCosts& costs() const { return costs_; }

    // INT n: calls whatever the vector table names.
    void interrupt(std::uint8_t number, Registers& registers);
    // PUSHF; CALL FAR address: how a handler chains to the vector it replaced.
    void call_handler(FarPtr address, Registers& registers);

    // Memory, as a program's MOV instructions reach it.
    std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset);
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset);
    void poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    void read_block(FarPtr from, std::span<std::uint8_t> into);
    void write_block(FarPtr to, std::span<const std::uint8_t> from);

    // IN and OUT.
    std::uint8_t in8(std::uint16_t port);
    void out8(std::uint16_t port, std::uint8_t value);

    // CLI and STI. STI delivers what is pending at once.
    void cli() { interrupts_enabled_ = false; }
    void sti();
    bool interrupts_enabled() const { return interrupts_enabled_; }

    // The processor class tests.
    std::uint16_t stack_pointer() const { return stack_pointer_; }
    // PUSH SP; POP AX: the value popped.
    std::uint16_t push_and_pop_stack_pointer();
    struct ShiftResult {
        std::uint16_t value;
        bool carry;
    };
    // SHL reg16, CL.
    ShiftResult shift_left(std::uint16_t value, std::uint8_t count);
    // PUSH value; POPF; PUSHF; POP AX: the flags as they read back. The interrupt flag of the
    // running program is left as it was, as the test's surrounding PUSHF/POPF leave it.
    std::uint16_t load_and_read_flags(std::uint16_t value);

    // Timing loops: passes of `adjusts_per_pass` AAM instructions and one LOOP, and passes of
    // an empty counting loop. Interrupts are delivered inside them as they fall due.
    void run_ascii_adjust_loop(std::uint32_t passes, std::uint32_t adjusts_per_pass);
    void run_counting_loop(std::uint32_t passes);

    // JMP FAR FFFF:0000.
    [[noreturn]] void jump_to_reset();

    // Writes a stub at `at` that calls handler, and returns its address.
    FarPtr install_handler(FarPtr at, Handler handler);
    // Forgets the handler whose stub is at `at` and leaves an IRET there.
    void remove_handler(FarPtr at);
    // Forgets every handler whose stub lies in [first, last] (linear), as when DOS frees the
    // memory of a program that ended.
    void remove_handlers_in(std::uint32_t first_linear, std::uint32_t last_linear);

    // Time passing inside a service or device: costs cycles and delivers what falls due.
    void spend(std::uint64_t cycles) {
        clock_.advance(cycles);
        if (clock_.now() >= attention_at_) {
            attend();
        }
    }
    // Lets cycles pass until at least `cycles` from now, delivering interrupts on the way; used
    // by long operations so that no event is passed over.
    void spend_long(std::uint64_t cycles);

    Memory& memory() { return memory_; }
    Clock& clock() { return clock_; }

  private:
    void attend();
    void refresh_attention();
    void deliver_pending_interrupts();
    void release_removed_handlers();
    // Always inlined into INT and the chained call: every service call runs through it.
    [[gnu::always_inline]] inline void invoke(FarPtr address, Registers& registers);

    Memory& memory_;
    // The vector table and the stubs, read on every call without going through memory_.
    const std::uint8_t* memory_bytes_;
    Clock& clock_;
    Scheduler& scheduler_;
    InterruptController& pic_;
    PortBus& ports_;
    ProcessorClass processor_;
    InstructionCosts costs_;
    // A handler beside its stub's linear address, so that one look finds both.
    struct HandlerSlot {
        std::uint32_t stub_linear = 0;
        Handler handler;
    };
    // Room for every routine a machine has at once: the BIOS's, DOS's and those of a chain of
    // programs, each with a code area of its own.
    static constexpr std::size_t max_handlers = 4096;
    std::vector<HandlerSlot> handlers_;
    std::vector<std::uint16_t> free_handler_slots_;
    std::vector<std::uint16_t> removed_handler_slots_;
    int invocation_depth_ = 0;
    bool interrupts_enabled_ = true;
    bool delivering_ = false;
    std::uint64_t attention_at_ = 0;
    std::uint16_t stack_pointer_ = 0xFFFE;
};

} // namespace pc
