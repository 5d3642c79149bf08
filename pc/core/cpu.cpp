/*
 * Runs the processor's side of the machine: each access spends cycles on the clock, and once the
 * clock reaches attention_at_ the scheduler's due events run and pending hardware interrupts are
 * delivered. An INT reads its vector from emulated memory and reaches a C++ handler through a
 * cached decoding of the stub there, or foreign code if there is no stub. Handler slots, the cache
 * and the nesting depth are kept in step so that a handler may remove itself or others while it
 * runs. Regular polls of an unchanging source are recognised, and the clock jumps over the
 * repeats.
 */
#include "pc/core/cpu.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace pc {

namespace {
constexpr std::uint8_t stub_opcode_first = 0x0F;
constexpr std::uint8_t stub_opcode_second = 0xFF;
constexpr std::uint16_t warm_boot_marker = 0x1234;
// The stub address of a free handler slot: no linear address matches it.
constexpr std::uint32_t no_stub = 0xFFFFFFFF;

// Flags bits that exist on every processor of the family.
constexpr std::uint16_t common_flag_bits = 0x0FD5;
// Bits 12 to 15: always set on the 8086 and 80186, always clear in the 80286's real mode;
// the 80386 lets bits 12 to 14 (IOPL and NT) be loaded.
constexpr std::uint16_t upper_flag_bits = 0xF000;
// Together with the common bits this keeps 0x7FD5 of a loaded value, so bit 15 reads back clear on
// the 80386.
constexpr std::uint16_t loadable_on_80386 = 0x7000;
} // namespace

// The listeners capture this, so the Cpu has to stay at one address for as long as the scheduler
// and the interrupt controller may call them.
Cpu::Cpu(Memory& memory, Clock& clock, Scheduler& scheduler, InterruptController& pic,
         PortBus& ports, ProcessorClass processor)
    : memory_(memory), memory_bytes_(memory.at(0)), clock_(clock), scheduler_(scheduler), pic_(pic),
      ports_(ports), processor_(processor), costs_(costs_of(processor)) {
    // The bus cycles of a port access depend on the clock rate, so they are added once to this
    // Cpu's own copy of the costs.
    costs_.port_access += bus_cycles_of_port_access(clock_.cpu_hz());
    scheduler_.on_change([this] { refresh_attention(); });
    pic_.on_request([this] {
        // A request raised while a handler runs with the flag clear does not become due here; this
        // makes end_call() look for it when the flag comes back.
        calls_have_work_ = true;
        refresh_attention();
    });
    // Entries start with a null handler, and vector 0000:0000 could match one if the first four
    // bytes of memory are zero; filling them gives such a call something to run.
    forget_decoded_vectors();
    refresh_attention();
    // Handlers never move: a running one (DOS, while a child it started installs its own)
    // must keep its captures where they are.
    handlers_.reserve(max_handlers);
}

Handler* Cpu::handler_at(FarPtr address) {
    const std::uint32_t linear = address.linear();
    // A stub never straddles the top of memory; one that would is not ours.
    if (linear > Memory::size - handler_stub_size) {
        return nullptr;
    }
    const std::uint8_t* stub = memory_bytes_ + linear;
    if (stub[0] != stub_opcode_first || stub[1] != stub_opcode_second) {
        // No handler of ours: whatever code lies there is taken to return at once.
        return nullptr;
    }
    const std::uint16_t index = std::uint16_t(stub[2] | (stub[3] << 8));
    // The index alone proves nothing: stub bytes copied elsewhere carry a valid index but lie at
    // another address, and a removed slot holds no_stub. Comparing linear addresses lets every
    // segment:offset form of the same address find the handler.
    if (index >= handlers_.size() || handlers_[index].stub_linear != linear) {
        return nullptr;
    }
    return &handlers_[index].handler;
}

// Does no range check: the address must come from a stub handler_at() accepted, or be the 0 of an
// empty cache entry. memcpy allows for an unaligned stub.
inline std::uint32_t Cpu::stub_head_at(std::uint32_t linear) const {
    std::uint32_t head;
    std::memcpy(&head, memory_bytes_ + linear, sizeof head);
    return head;
}

inline void Cpu::run_handler(Handler& handler, Registers& registers) {
    // INT clears the interrupt flag; IRET restores the caller's.
    const bool caller_interrupts = interrupts_enabled_;
    interrupts_enabled_ = false;
    ++invocation_depth_;
    // Also when the handler ends the program or the run: the caller's flag comes back either way.
    try {
        handler(registers);
    } catch (...) {
        end_call(caller_interrupts);
        throw;
    }
    end_call(caller_interrupts);
}

inline void Cpu::end_call(bool caller_interrupts) {
    interrupts_enabled_ = caller_interrupts;
    // The depth drops before finish_calls() looks at it, so the outermost call sees 0 and may
    // release removed handlers.
    --invocation_depth_;
    if (calls_have_work_) [[unlikely]] {
        finish_calls(caller_interrupts);
    }
}

inline void Cpu::call_vector(std::uint8_t number, std::uint32_t vector, Registers& registers) {
    const DecodedVector& decoded = decoded_vectors_[number];
    // Both halves are needed: the vector catches a program that installs its own routine, the head
    // catches a stub overwritten in place or reinstalled with another index.
    if (decoded.vector == vector && stub_head_at(decoded.stub_linear) == decoded.stub_head)
        [[likely]] {
        return run_handler(*decoded.handler, registers);
    }
    call_undecoded_vector(number, vector, registers);
}

// Only native handlers enter the cache; a vector leading to foreign code is decoded again on each
// call.
void Cpu::call_undecoded_vector(std::uint8_t number, std::uint32_t vector, Registers& registers) {
    const FarPtr address = FarPtr::unpack(vector);
    Handler* handler = handler_at(address);
    if (!handler) {
        return call_foreign(address, registers);
    }
    const std::uint32_t linear = address.linear();
    // The pointer stays good because handlers_ never grows past its reserved room, and a removal
    // empties the cache before the slot is released.
    decoded_vectors_[number] = DecodedVector{vector, linear, stub_head_at(linear), handler};
    run_handler(*handler, registers);
}

void Cpu::call_foreign(FarPtr address, Registers& registers) {
    // A vector nobody set, or one at a lone IRET, returns at once without the core.
    if (!foreign_ || address.is_null() || memory_bytes_[address.linear()] == iret_opcode) {
        return;
    }
    const bool caller_interrupts = interrupts_enabled_;
    try {
        foreign_->call(address, registers);
    } catch (...) {
        // Unlike end_call(), this goes through set_interrupt_flag(), which recomputes
        // attention_at_, so a request that waited during the routine is due at the next spend.
        set_interrupt_flag(caller_interrupts);
        throw;
    }
    // The routine's IRET brings back the caller's flag.
    set_interrupt_flag(caller_interrupts);
}

void Cpu::run_native(Handler& handler, Registers& registers) {
    spend(costs_.software_interrupt);
    run_handler(handler, registers);
}

void Cpu::forget_decoded_vectors() {
    decoded_vectors_.fill(DecodedVector{0, 0, 0, &returns_at_once_});
}

void Cpu::finish_calls(bool caller_interrupts) {
    // Waits for the outermost call to end: clearing a handler that is still running would destroy
    // its captures under it.
    if (invocation_depth_ == 0 && !removed_handler_slots_.empty()) {
        release_removed_handlers();
    }
    // While the handler ran, requests waited for the flag; with it back they are due.
    if (caller_interrupts && pic_.has_pending() && !delivering_) {
        // Zero is always in the past, so the next spend() attends. While delivering_ is set this
        // is not needed, as the delivery loop itself takes the next request.
        attention_at_ = 0;
    }
    // A request stays until it is taken, masked or not, so the work ends with the last one.
    calls_have_work_ = !removed_handler_slots_.empty() || pic_.has_requests();
}

void Cpu::remove_handler(FarPtr at) {
    remove_handlers_in(at.linear(), at.linear());
}

// Both ends are inclusive and only a stub's first byte is tested, so a stub that begins inside the
// range and runs past it is removed too.
void Cpu::remove_handlers_in(std::uint32_t first_linear, std::uint32_t last_linear) {
    for (std::size_t index = 0; index < handlers_.size(); ++index) {
        HandlerSlot& slot = handlers_[index];
        const std::uint32_t linear = slot.stub_linear;
        if (linear != no_stub && linear >= first_linear && linear <= last_linear) {
            // A handler may be removed while it runs: it stays where it is, unreachable, until
            // no handler is running.
            slot.stub_linear = no_stub;
            removed_handler_slots_.push_back(std::uint16_t(index));
            // Overwriting 0F with CF means a vector still pointing here finds an IRET, and
            // call_foreign() returns at once.
            memory_.write8(linear, iret_opcode);
        }
    }
    if (!removed_handler_slots_.empty()) {
        calls_have_work_ = true;
        // Otherwise, if a program put the old stub bytes back, a cached entry would match again
        // and run the removed handler.
        forget_decoded_vectors();
    }
    if (invocation_depth_ == 0) {
        release_removed_handlers();
    }
}

void Cpu::release_removed_handlers() {
    for (const std::uint16_t index : removed_handler_slots_) {
        // Only now are the captures dropped and the index offered for reuse; by this time no
        // cached entry and no running call refers to the slot.
        handlers_[index].handler = nullptr;
        free_handler_slots_.push_back(index);
    }
    removed_handler_slots_.clear();
}

// Stops at each event on the way. At cycle 100 with 50 to spend and an event at 120, it advances
// to 120, attends, then goes on to 150. The target is fixed, so cycles used by interrupt routines
// count towards it, and they may carry the clock past it.
void Cpu::spend_long(std::uint64_t cycles) {
    const std::uint64_t target = clock_.now() + cycles;
    while (clock_.now() < target) {
        // The now + 1 makes every step advance at least one cycle, even when attention_at_ is 0 or
        // already past.
        const std::uint64_t stop = std::min(target, std::max(attention_at_, clock_.now() + 1));
        clock_.advance(stop - clock_.now());
        if (clock_.now() >= attention_at_) {
            attend();
        }
    }
}

// Usually the third read is the first to skip: with equal values at 100, 110 and 120, the read at
// 110 sets the interval to 10 and the one at 120 confirms it, making repeats 2.
inline void Cpu::watch_poll(std::uint32_t source, SteadyRead read) {
    const std::uint64_t now = clock_.now();
    const std::uint64_t interval = now - poll_.cycle;
    const bool again = poll_.repeats > 0 && source == poll_.source && read.value == poll_.value;
    const int repeats = again && interval == poll_.interval ? poll_.repeats + 1 : 1;
    poll_ = PollRun{source, read.value, now, interval, repeats};
    if (repeats >= repeats_before_skipping && skip_polled_waits_) {
        skip_unchanging_reads(read.steady_before);
    }
}

void Cpu::watch_service_poll(std::uint16_t service, std::uint8_t value) {
    // The INT moved the run aside in hold_poll_for_call(); it is taken up again here. If an event
    // or a write came during the service, break_poll() cleared the held run as well, and counting
    // starts afresh.
    poll_ = poll_at_call_;
    // Bit 16 keeps service numbers apart from the 16-bit port numbers.
    watch_poll(service_poll_source | service, SteadyRead{value, no_change_before_event});
}

void Cpu::skip_unchanging_reads(std::uint64_t changes_at) {
    const std::uint64_t now = clock_.now();
    // The reads at now + k x interval before the change see this value again; none of them
    // may reach the next event (or a deliverable interrupt, due at once), which the loop's own
    // spending would have attended to.
    const std::uint64_t first_changed = std::min(changes_at, attention_at_);
    // Leaving here also protects the arithmetic below: an attention_at_ of 0 would wrap the
    // subtraction, and an interval of 0 cannot be divided by.
    if (first_changed <= now + 1 || poll_.interval == 0) {
        return;
    }
    // At cycle 1000 with interval 10 and a change at 1035, the last unchanged cycle is 1034, three
    // intervals fit, and the clock moves to 1030. The program's next read then falls at 1040, as
    // it would have without skipping.
    const std::uint64_t last_unchanged = first_changed - 1;
    const std::uint64_t passed =
        interval_divisor_.quotient(last_unchanged - now, poll_.interval) * poll_.interval;
    clock_.advance(passed);
    // Moves the last read along with the clock, so the next real read still measures the same
    // interval.
    poll_.cycle += passed;
}

// Events run first because they may raise requests, which are then delivered in the same pass. The
// refresh comes last, when delivering_ is clear again and the next due event is known.
void Cpu::attend() {
    break_poll();
    scheduler_.run_due(clock_.now());
    deliver_pending_interrupts();
    refresh_attention();
}

void Cpu::refresh_attention() {
    // Masked requests, or those held back by a clear flag, do not count; otherwise every spend()
    // would attend without being able to deliver anything.
    const bool deliverable = interrupts_enabled_ && pic_.has_pending() && !delivering_;
    attention_at_ = deliverable ? 0 : scheduler_.next_due();
}

// The routines spend cycles and so can come back here through attend(); delivering_ turns that
// inner call away, so hardware interrupts run one after another, never nested, even if a routine
// sets the flag.
void Cpu::deliver_pending_interrupts() {
    if (delivering_) {
        return;
    }
    delivering_ = true;
    // Clears delivering_ on an exception too, as when a handler ends the program; left set, it
    // would block every later interrupt.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    while (interrupts_enabled_ && pic_.has_pending()) {
        // Each interrupt gets registers of its own, so its routine cannot alter those of the
        // interrupted program.
        Registers interrupted_context;
        interrupt(pic_.acknowledge(), interrupted_context);
    }
}

} // namespace pc

namespace guest {

using namespace pc;

namespace {
// The one processor there is: the machine's.
pc::Cpu& machine_processor(Processor& processor) {
    // Valid only because the Processor is the base of a Cpu; the cast checks nothing.
    return static_cast<pc::Cpu&>(processor);
}
} // namespace

void Processor::interrupt(std::uint8_t number, Registers& registers) {
    pc::Cpu& cpu = machine_processor(*this);
    // Comes before the spend, so that an event falling due there also clears the held run.
    cpu.hold_poll_for_call();
    cpu.spend(cpu.costs_.software_interrupt);
    static_assert(std::endian::native == std::endian::little,
                  "the vector's words are read in one load");
    std::uint32_t vector;
    // Read after the spend, since an interrupt routine run there may have changed the vector.
    std::memcpy(&vector, cpu.memory_bytes_ + memory_map::vector_address(number), sizeof vector);
    cpu.call_vector(number, vector, registers);
}

// Takes the address directly, without the vector cache, and ends any run of polls without holding
// it for the service.
void Processor::call_handler(FarPtr address, Registers& registers) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(cpu.costs_.software_interrupt);
    if (Handler* handler = cpu.handler_at(address)) {
        cpu.run_handler(*handler, registers);
        return;
    }
    cpu.call_foreign(address, registers);
}

// Reads leave the run of polls alone, unlike the pokes, so a wait loop may also look at memory
// between its port reads.
std::uint8_t Processor::peek8(std::uint16_t segment, std::uint16_t offset) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend(cpu.costs_.memory_access);
    return cpu.memory_.read8(FarPtr{segment, offset});
}

std::uint16_t Processor::peek16(std::uint16_t segment, std::uint16_t offset) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend(2 * cpu.costs_.memory_access);
    return cpu.memory_.read16(FarPtr{segment, offset});
}

void Processor::poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(cpu.costs_.memory_access);
    cpu.memory_.write8(FarPtr{segment, offset}, value);
}

void Processor::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(2 * cpu.costs_.memory_access);
    cpu.memory_.write16(FarPtr{segment, offset}, value);
}

void Processor::read_block(FarPtr from, std::span<std::uint8_t> into) {
    pc::Cpu& cpu = machine_processor(*this);
    // The whole cost is spent before the copy, so interrupt routines that fall due here have
    // already written when the block is read. The widening keeps a large product from overflowing.
    cpu.spend(std::uint64_t(cpu.costs_.memory_access) * into.size());
    cpu.memory_.read_block(from, into);
}

void Processor::write_block(FarPtr to, std::span<const std::uint8_t> from) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(std::uint64_t(cpu.costs_.memory_access) * from.size());
    cpu.memory_.write_block(to, from);
}

std::string Processor::read_asciiz(FarPtr from, std::size_t max_length) {
    pc::Cpu& cpu = machine_processor(*this);
    std::string text = cpu.memory_.read_asciiz(from, max_length);
    // The length is known only after reading, so the cost follows; the extra access is for the
    // terminator, making "ABC" cost four.
    cpu.spend(std::uint64_t(cpu.costs_.memory_access) * (text.size() + 1));
    return text;
}

void Processor::write_asciiz(FarPtr to, std::string_view text) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(std::uint64_t(cpu.costs_.memory_access) * (text.size() + 1));
    cpu.memory_.write_asciiz(to, text);
}

std::uint8_t Processor::in8(std::uint16_t port) {
    pc::Cpu& cpu = machine_processor(*this);
    // Spent before the device is asked, so the device answers for the cycle at which the access
    // ends, with due events already run.
    cpu.spend(cpu.costs_.port_access);
    const PortBus::Attachment& attached = cpu.ports_.attachment(port);
    if (!attached.steady) {
        cpu.break_poll();
        return attached.device != nullptr ? attached.device->read_port(port) : PortBus::open_bus;
    }
    // An attachment marked steady must have a device; there is no null check on this path.
    const SteadyRead read = attached.device->read_steady(port);
    cpu.watch_poll(port, read);
    // The value was read before any skipping, and it is also what each skipped read would have
    // given.
    return read.value;
}

void Processor::out8(std::uint16_t port, std::uint8_t value) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    cpu.spend(cpu.costs_.port_access);
    cpu.ports_.write(port, value);
}

void Processor::sti() {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.break_poll();
    interrupts_enabled_ = true;
    // Attends here rather than at the next access, so a waiting request is served before sti()
    // returns. Inside a hardware interrupt's routine due events still run, but further requests
    // wait.
    cpu.refresh_attention();
    if (cpu.clock_.now() >= cpu.attention_at_) {
        cpu.attend();
    }
}

std::uint16_t Processor::push_and_pop_stack_pointer() {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend(2 * cpu.costs_.memory_access);
    // The 8086 and 80186 decrement SP before they store it; later processors push the old value.
    const bool pushes_decremented =
        cpu.processor_ == ProcessorClass::i8086 || cpu.processor_ == ProcessorClass::i80186;
    // With SP at 0100h the result is 00FEh on the older two and 0100h on the others; 0 wraps to
    // FFFEh. The stack pointer itself is left unchanged.
    return pushes_decremented ? std::uint16_t(stack_pointer_ - 2) : stack_pointer_;
}

Processor::ShiftResult Processor::shift_left(std::uint16_t value, std::uint8_t count) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend(cpu.costs_.loop);
    // From the 80186 on, the count is masked to five bits.
    const unsigned effective = cpu.processor_ == ProcessorClass::i8086 ? count : (count & 0x1Fu);
    if (effective == 0) {
        return {value, false};
    }
    // The carry is the last bit shifted out: bit 0 for a count of 16, none beyond that. Testing
    // the count first keeps the subtraction from wrapping, and the guard below avoids a shift
    // wider than the type.
    const bool carry = effective <= 16 && ((value >> (16 - effective)) & 1u) != 0;
    const auto shifted = std::uint16_t(effective >= 16 ? 0u : unsigned(value) << effective);
    return {shifted, carry};
}

// Programs tell the processors apart by bits 12 to 15: loading F000h gives them all back set on
// the 8086 and 80186, all clear on the 80286, and as 7000h on the 80386, besides the always-set
// bit.
std::uint16_t Processor::load_and_read_flags(std::uint16_t value) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend(4 * cpu.costs_.memory_access);
    const auto always_one = flag::always_one;
    switch (cpu.processor_) {
    case ProcessorClass::i8086:
    case ProcessorClass::i80186:
        return std::uint16_t((value & common_flag_bits) | upper_flag_bits | always_one);
    case ProcessorClass::i80286: return std::uint16_t((value & common_flag_bits) | always_one);
    case ProcessorClass::i80386:
        return std::uint16_t((value & (common_flag_bits | loadable_on_80386)) | always_one);
    }
    return value;
}

void Processor::run_ascii_adjust_loop(std::uint32_t passes, std::uint32_t adjusts_per_pass) {
    pc::Cpu& cpu = machine_processor(*this);
    const std::uint64_t per_pass =
        std::uint64_t(adjusts_per_pass) * cpu.costs_.ascii_adjust + cpu.costs_.loop;
    // Goes through spend_long() so that timer interrupts due during the loop arrive at their own
    // cycles instead of together at its end.
    cpu.spend_long(per_pass * passes);
}

void Processor::run_counting_loop(std::uint32_t passes) {
    pc::Cpu& cpu = machine_processor(*this);
    cpu.spend_long(std::uint64_t(cpu.costs_.counting_loop_pass) * passes);
}

void Processor::run_computation(std::uint64_t cycles) {
    machine_processor(*this).spend_long(cycles);
}

void Processor::jump_to_reset() {
    pc::Cpu& cpu = machine_processor(*this);
    const bool warm = cpu.memory_.read16(FarPtr{memory_map::bios_data_segment, bda::reset_flag}) ==
                      warm_boot_marker;
    // Unwinds through any calls in progress, which restore the interrupt flag and depth on the
    // way. Any word other than the marker makes the reset a cold one.
    throw MachineReset{!warm};
}

FarPtr Processor::install_handler(FarPtr at, Handler handler) {
    pc::Cpu& cpu = machine_processor(*this);
    std::uint16_t index;
    // Slots become free only when no handler is running, so reusing one never replaces a routine
    // in progress.
    if (!cpu.free_handler_slots_.empty()) {
        index = cpu.free_handler_slots_.back();
        cpu.free_handler_slots_.pop_back();
        cpu.handlers_[index] = pc::Cpu::HandlerSlot{at.linear(), std::move(handler)};
    } else {
        // Growing past the reserved room would move the handlers and break cached pointers and
        // running calls. The throw comes before any byte of the stub is written.
        if (cpu.handlers_.size() == pc::Cpu::max_handlers) {
            throw std::length_error("no room for another interrupt routine");
        }
        index = std::uint16_t(cpu.handlers_.size());
        cpu.handlers_.push_back(pc::Cpu::HandlerSlot{at.linear(), std::move(handler)});
    }
    cpu.memory_.write8(at, stub_opcode_first);
    cpu.memory_.write8(at.plus(1), stub_opcode_second);
    // Stored low byte first, as handler_at() reads it: index 0123h gives the stub 0F FF 23 01 CF.
    cpu.memory_.write16(at.plus(2), index);
    cpu.memory_.write8(at.plus(4), iret_opcode);
    cpu.memory_.note_written(at.linear(), handler_stub_size);
    return at;
}

} // namespace guest
