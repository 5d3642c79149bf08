#pragma once
// The processor as a program sees it: software interrupts through the vector table, I/O ports,
// memory at segment:offset, the interrupt flag, the few instruction sequences whose behaviour or
// timing programs measure, and a program's own interrupt routines at far addresses. This is all
// a program has of the machine.
//
// The machine's processor is this class (it derives from it and adds nothing a program may
// call), so a call costs what the instruction costs: no virtual call, no wrapper.
#include "guest/far_pointer.hpp"
#include "guest/handler.hpp"
#include "guest/registers.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace guest {

class Processor {
  public:
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // INT n: calls whatever the vector table names.
    void interrupt(std::uint8_t number, Registers& registers);
    // PUSHF; CALL FAR address: how a handler chains to the vector it replaced.
    void call_handler(FarPtr address, Registers& registers);

    // Memory, as MOV and the string instructions reach it. Offsets wrap within the segment.
    std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset);
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset);
    void poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    void read_block(FarPtr from, std::span<std::uint8_t> into);
    void write_block(FarPtr to, std::span<const std::uint8_t> from);
    FarPtr peek_far(FarPtr at) {
        return FarPtr{peek16(at.segment, std::uint16_t(at.offset + 2)),
                      peek16(at.segment, at.offset)};
    }
    // A zero-terminated string of at most max_length characters, as a REPNE SCASB finds it.
    std::string read_asciiz(FarPtr from, std::size_t max_length);
    // The text and its terminating zero.
    void write_asciiz(FarPtr to, std::string_view text);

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
    // an empty counting loop as compiled code of the time makes it. Interrupts are delivered
    // inside them as they fall due.
    void run_ascii_adjust_loop(std::uint32_t passes, std::uint32_t adjusts_per_pass);
    void run_counting_loop(std::uint32_t passes);
    // A stretch of the program's own computation that the emulation does not follow instruction
    // by instruction (an unpacker's inner loop): it takes `cycles`, interrupts delivered as they
    // fall due.
    void run_computation(std::uint64_t cycles);

    // JMP FAR FFFF:0000.
    [[noreturn]] void jump_to_reset();

    // Code of the program's own at `at` that runs `handler` when called, as an interrupt
    // routine or a callback; returns its address, for a vector or a driver.
    FarPtr install_handler(FarPtr at, Handler handler);

  protected:
    Processor() = default;
    ~Processor() = default;

    bool interrupts_enabled_ = true;
    std::uint16_t stack_pointer_ = 0xFFFE;
};

} // namespace guest
