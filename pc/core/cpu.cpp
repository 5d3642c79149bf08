#include "pc/core/cpu.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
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
constexpr std::uint16_t loadable_on_80386 = 0x7000;
} // namespace

Cpu::Cpu(Memory& memory, Clock& clock, Scheduler& scheduler, InterruptController& pic,
         PortBus& ports, ProcessorClass processor)
    : memory_(memory), memory_bytes_(memory.at(0)), clock_(clock), scheduler_(scheduler), pic_(pic),
      ports_(ports), processor_(processor), costs_(costs_of(processor)) {
    costs_.port_access += bus_cycles_of_port_access(clock_.cpu_hz());
    scheduler_.on_change([this] { refresh_attention(); });
    pic_.on_request([this] { refresh_attention(); });
    refresh_attention();
    // Handlers never move: a running one (DOS, while a child it started installs its own)
    // must keep its captures where they are.
    handlers_.reserve(max_handlers);
}

inline void Cpu::invoke(FarPtr address, Registers& registers) {
    const std::uint32_t linear = address.linear();
    // A stub never straddles the top of memory; one that would is not ours.
    if (linear > Memory::size - handler_stub_size) {
        return;
    }
    const std::uint8_t* stub = memory_bytes_ + linear;
    if (stub[0] != stub_opcode_first || stub[1] != stub_opcode_second) {
        // No handler of ours: whatever code lies there is taken to return at once.
        return;
    }
    const std::uint16_t index = std::uint16_t(stub[2] | (stub[3] << 8));
    if (index >= handlers_.size() || handlers_[index].stub_linear != linear) {
        return;
    }
    // INT clears the interrupt flag; IRET restores the caller's.
    const bool caller_interrupts = interrupts_enabled_;
    interrupts_enabled_ = false;
    ++invocation_depth_;
    struct Restore {
        Cpu& cpu;
        bool interrupts;
        ~Restore() {
            cpu.interrupts_enabled_ = interrupts;
            if (--cpu.invocation_depth_ == 0 && !cpu.removed_handler_slots_.empty()) {
                cpu.release_removed_handlers();
            }
            // While the handler ran, requests waited for the flag; with it back they are due.
            if (interrupts && cpu.pic_.has_pending() && !cpu.delivering_) {
                cpu.attention_at_ = 0;
            }
        }
    } restore{*this, caller_interrupts};
    handlers_[index].handler(registers);
}

void Cpu::interrupt(std::uint8_t number, Registers& registers) {
    spend(costs_.software_interrupt);
    std::uint16_t vector[2];
    std::memcpy(vector, memory_bytes_ + memory_map::vector_address(number), sizeof vector);
    invoke(FarPtr{vector[1], vector[0]}, registers);
}

void Cpu::call_handler(FarPtr address, Registers& registers) {
    spend(costs_.software_interrupt);
    invoke(address, registers);
}

std::uint8_t Cpu::peek8(std::uint16_t segment, std::uint16_t offset) {
    spend(costs_.memory_access);
    return memory_.read8(FarPtr{segment, offset});
}

std::uint16_t Cpu::peek16(std::uint16_t segment, std::uint16_t offset) {
    spend(2 * costs_.memory_access);
    return memory_.read16(FarPtr{segment, offset});
}

void Cpu::poke8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    spend(costs_.memory_access);
    memory_.write8(FarPtr{segment, offset}, value);
}

void Cpu::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    spend(2 * costs_.memory_access);
    memory_.write16(FarPtr{segment, offset}, value);
}

void Cpu::read_block(FarPtr from, std::span<std::uint8_t> into) {
    spend(std::uint64_t(costs_.memory_access) * into.size());
    memory_.read_block(from, into);
}

void Cpu::write_block(FarPtr to, std::span<const std::uint8_t> from) {
    spend(std::uint64_t(costs_.memory_access) * from.size());
    memory_.write_block(to, from);
}

std::uint8_t Cpu::in8(std::uint16_t port) {
    spend(costs_.port_access);
    return ports_.read(port);
}

void Cpu::out8(std::uint16_t port, std::uint8_t value) {
    spend(costs_.port_access);
    ports_.write(port, value);
}

void Cpu::sti() {
    interrupts_enabled_ = true;
    refresh_attention();
    if (clock_.now() >= attention_at_) {
        attend();
    }
}

std::uint16_t Cpu::push_and_pop_stack_pointer() {
    spend(2 * costs_.memory_access);
    // The 8086 and 80186 decrement SP before they store it; later processors push the old value.
    const bool pushes_decremented =
        processor_ == ProcessorClass::i8086 || processor_ == ProcessorClass::i80186;
    return pushes_decremented ? std::uint16_t(stack_pointer_ - 2) : stack_pointer_;
}

Cpu::ShiftResult Cpu::shift_left(std::uint16_t value, std::uint8_t count) {
    spend(costs_.loop);
    // From the 80186 on, the count is masked to five bits.
    const unsigned effective = processor_ == ProcessorClass::i8086 ? count : (count & 0x1Fu);
    if (effective == 0) {
        return {value, false};
    }
    const bool carry = effective <= 16 && ((value >> (16 - effective)) & 1u) != 0;
    const auto shifted = std::uint16_t(effective >= 16 ? 0u : unsigned(value) << effective);
    return {shifted, carry};
}

std::uint16_t Cpu::load_and_read_flags(std::uint16_t value) {
    spend(4 * costs_.memory_access);
    const auto always_one = flag::always_one;
    switch (processor_) {
    case ProcessorClass::i8086:
    case ProcessorClass::i80186:
        return std::uint16_t((value & common_flag_bits) | upper_flag_bits | always_one);
    case ProcessorClass::i80286: return std::uint16_t((value & common_flag_bits) | always_one);
    case ProcessorClass::i80386:
        return std::uint16_t((value & (common_flag_bits | loadable_on_80386)) | always_one);
    }
    return value;
}

void Cpu::run_ascii_adjust_loop(std::uint32_t passes, std::uint32_t adjusts_per_pass) {
    const std::uint64_t per_pass =
        std::uint64_t(adjusts_per_pass) * costs_.ascii_adjust + costs_.loop;
    spend_long(per_pass * passes);
}

void Cpu::run_counting_loop(std::uint32_t passes) {
    spend_long(std::uint64_t(costs_.counting_loop_pass) * passes);
}

void Cpu::jump_to_reset() {
    const bool warm =
        memory_.read16(FarPtr{memory_map::bios_data_segment, bda::reset_flag}) == warm_boot_marker;
    throw MachineReset{!warm};
}

FarPtr Cpu::install_handler(FarPtr at, Handler handler) {
    std::uint16_t index;
    if (!free_handler_slots_.empty()) {
        index = free_handler_slots_.back();
        free_handler_slots_.pop_back();
        handlers_[index] = HandlerSlot{at.linear(), std::move(handler)};
    } else {
        if (handlers_.size() == max_handlers) {
            throw std::length_error("no room for another interrupt routine");
        }
        index = std::uint16_t(handlers_.size());
        handlers_.push_back(HandlerSlot{at.linear(), std::move(handler)});
    }
    memory_.write8(at, stub_opcode_first);
    memory_.write8(at.plus(1), stub_opcode_second);
    memory_.write16(at.plus(2), index);
    memory_.write8(at.plus(4), iret_opcode);
    return at;
}

void Cpu::remove_handler(FarPtr at) {
    remove_handlers_in(at.linear(), at.linear());
}

void Cpu::remove_handlers_in(std::uint32_t first_linear, std::uint32_t last_linear) {
    for (std::size_t index = 0; index < handlers_.size(); ++index) {
        HandlerSlot& slot = handlers_[index];
        const std::uint32_t linear = slot.stub_linear;
        if (linear != no_stub && linear >= first_linear && linear <= last_linear) {
            // A handler may be removed while it runs: it stays where it is, unreachable, until
            // no handler is running.
            slot.stub_linear = no_stub;
            removed_handler_slots_.push_back(std::uint16_t(index));
            memory_.write8(linear, iret_opcode);
        }
    }
    if (invocation_depth_ == 0) {
        release_removed_handlers();
    }
}

void Cpu::release_removed_handlers() {
    for (const std::uint16_t index : removed_handler_slots_) {
        handlers_[index].handler = nullptr;
        free_handler_slots_.push_back(index);
    }
    removed_handler_slots_.clear();
}

void Cpu::spend_long(std::uint64_t cycles) {
    const std::uint64_t target = clock_.now() + cycles;
    while (clock_.now() < target) {
        const std::uint64_t stop = std::min(target, std::max(attention_at_, clock_.now() + 1));
        clock_.advance(stop - clock_.now());
        if (clock_.now() >= attention_at_) {
            attend();
        }
    }
}

void Cpu::attend() {
    scheduler_.run_due(clock_.now());
    deliver_pending_interrupts();
    refresh_attention();
}

void Cpu::refresh_attention() {
    const bool deliverable = interrupts_enabled_ && pic_.has_pending() && !delivering_;
    attention_at_ = deliverable ? 0 : scheduler_.next_due();
}

void Cpu::deliver_pending_interrupts() {
    if (delivering_) {
        return;
    }
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    while (interrupts_enabled_ && pic_.has_pending()) {
        Registers interrupted_context;
        interrupt(pic_.acknowledge(), interrupted_context);
    }
}

} // namespace pc
