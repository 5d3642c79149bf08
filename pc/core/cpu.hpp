#pragma once
// The processor: what programs see of it (guest::Processor: software interrupts through the
// vector table, I/O ports, memory at segment:offset, the interrupt flag, the few instruction
// sequences whose exact behaviour or timing programs depend on) and what the machine's devices
// and services need besides (the clock, raw memory). Every access costs cycles, and
// hardware interrupts are delivered between accesses whenever they have fallen due and the
// interrupt flag is set.
//
// Handlers written in C++ (the BIOS, DOS, a program's own interrupt routines and callbacks) are
// given real far addresses: at each one the Cpu writes a small stub into emulated memory
//     0F FF lo hi CF      (an undefined opcode, the handler's index, IRET)
// so that the address can be stored in a vector, read back, compared and chained to, and the
// bytes there are what a program that inspects them expects (not an IRET).
#include "guest/processor.hpp"
#include "pc/core/clock.hpp"
#include "pc/core/far_pointer.hpp"
#include "pc/core/foreign_code.hpp"
#include "pc/core/handler.hpp"
#include "pc/core/interrupt_controller.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/port_bus.hpp"
#include "pc/core/processor.hpp"
#include "pc/core/registers.hpp"
#include "pc/core/repeated_divisor.hpp"
#include "pc/core/scheduler.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace pc {

inline constexpr std::uint8_t iret_opcode = 0xCF;
inline constexpr std::uint8_t handler_stub_size = 5;

class Cpu final : public guest::Processor {
  public:
    Cpu(Memory& memory, Clock& clock, Scheduler& scheduler, InterruptController& pic,
        PortBus& ports, ProcessorClass processor);

    ProcessorClass processor() const { return processor_; }
    const InstructionCosts& costs() const { return costs_; }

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
    Scheduler& scheduler() { return scheduler_; }
    PortBus& ports() { return ports_; }

    // What runs a vector or far routine that holds none of our stubs (x86 code); without it such
    // a call returns at once.
    void set_foreign_code(ForeignCode* code) { foreign_ = code; }
    const ForeignCode* foreign_code() const { return foreign_; }
    // The handler of ours whose stub is at `address`, or null.
    Handler* native_handler_at(FarPtr address) { return handler_at(address); }
    // A call of one of our handlers from x86 code: it costs what INT and IRET cost, and the
    // interrupt flag is the caller's afterwards.
    void run_native(Handler& handler, Registers& registers);
    // The interrupt flag as x86 code left it, so that both sides share one.
    void set_interrupt_flag(bool on) {
        interrupts_enabled_ = on;
        refresh_attention();
    }
    // Whether an event has fallen due or an interrupt can be delivered; attend_now() runs them.
    bool attention_due() const { return clock_.now() >= attention_at_; }
    void attend_now() { attend(); }
    bool interrupt_pending() const { return pic_.has_pending(); }

    // Where the interrupt being served was called from, when x86 code called it (the x86 core
    // sets it around the INT it passes on); a program of ours has no address to give.
    void set_interrupt_caller(std::optional<FarPtr> caller) { interrupt_caller_ = caller; }
    std::optional<FarPtr> interrupt_caller() const { return interrupt_caller_; }

    // Whether a wait that polls an unchanging port is passed over to the read that would see
    // it change (on by default; off only to compare runs with and without).
    void skip_polled_waits(bool skip) { skip_polled_waits_ = skip; }

    // A service call that a wait repeats (the keyboard status with no key) counts as a read of
    // a steady source that holds until the next event: called by the service as its last act,
    // the call's run of polls goes on from the call before, as a port's does.
    void watch_service_poll(std::uint16_t service, std::uint8_t value);

  private:
    // The program's view is implemented here, on the processor's own state.
    friend class guest::Processor;

    void attend();
    void refresh_attention();
    void deliver_pending_interrupts();
    void release_removed_handlers();
    void finish_calls(bool caller_interrupts);
    [[gnu::always_inline]] inline void watch_poll(std::uint32_t source, SteadyRead read);
    void skip_unchanging_reads(std::uint64_t changes_at);
    // Anything a program does besides reading the polled port ends the run of reads.
    void break_poll() {
        poll_.repeats = 0;
        poll_at_call_.repeats = 0;
    }
    // A software interrupt ends the run of reads, and holds it for the service it calls.
    void hold_poll_for_call() {
        const PollRun held = poll_;
        break_poll();
        poll_at_call_ = held;
    }
    // The handler whose stub is at `address`, or null when none of ours is there.
    Handler* handler_at(FarPtr address);
    std::uint32_t stub_head_at(std::uint32_t linear) const;
    // INT n: through the vector's decoded handler while vector and stub are unchanged.
    [[gnu::always_inline]] inline void call_vector(std::uint8_t number, std::uint32_t vector,
                                                   Registers& registers);
    [[gnu::noinline]] void call_undecoded_vector(std::uint8_t number, std::uint32_t vector,
                                                 Registers& registers);
    void forget_decoded_vectors();
    void call_foreign(FarPtr address, Registers& registers);
    // Always inlined into INT and the chained call: every service call runs through it.
    [[gnu::always_inline]] inline void run_handler(Handler& handler, Registers& registers);
    [[gnu::always_inline]] inline void end_call(bool caller_interrupts);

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

    // What each vector led to when it was last called: while the vector and the first bytes of
    // its stub stay as they were, the call needs no decoding. Removing a handler forgets them
    // all; a stub written over or a vector changed no longer matches.
    struct DecodedVector {
        std::uint32_t vector = 0;
        std::uint32_t stub_linear = 0;
        std::uint32_t stub_head = 0; // 0F FF and the index, as they lie in memory
        Handler* handler = nullptr;
    };
    // What an entry that knows nothing holds: vector 0000:0000, to bytes that are not a stub,
    // which lead to code that returns at once.
    Handler returns_at_once_ = [](Registers&) {};
    std::array<DecodedVector, 256> decoded_vectors_;

    // Whether the end of a call may have more to do than restore the interrupt flag: a removed
    // handler to release, or an interrupt request to deliver now that the flag is back.
    bool calls_have_work_ = false;
    int invocation_depth_ = 0;
    bool delivering_ = false;
    std::uint64_t attention_at_ = 0;

    // A program reading one port again and again, at the same interval, with nothing else in
    // between: each read that would give the same value again is passed over, its cycles
    // counted, up to the read that sees the device change or the next event falls due. So the
    // wait costs a few reads and every later event keeps its cycle.
    struct PollRun {
        std::uint32_t source = 0; // a port, or a service beyond the ports
        std::uint8_t value = 0;
        std::uint64_t cycle = 0;    // of the last read
        std::uint64_t interval = 0; // between the last two reads
        int repeats = 0;            // reads of the same value at that interval
    };
    static constexpr int repeats_before_skipping = 2;
    PollRun poll_;
    PollRun poll_at_call_;
    static constexpr std::uint32_t service_poll_source = 0x10000;
    // Nothing but an event changes what the service gives.
    static constexpr std::uint64_t no_change_before_event = ~std::uint64_t{0};
    // The interval between polls stays the same from one wait to the next.
    RepeatedDivisor interval_divisor_;
    bool skip_polled_waits_ = true;
    std::optional<FarPtr> interrupt_caller_;
    ForeignCode* foreign_ = nullptr;
};

// The machine's processor behind a program's view of it, for the machine's own services and
// its tests. There is only ever the one.
inline Cpu& machine_cpu(guest::Processor& processor) {
    return static_cast<Cpu&>(processor);
}

} // namespace pc
