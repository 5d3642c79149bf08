/*
 * Runs real-mode x86 code on Unicorn engines that share the machine's memory, and carries control
 * between that code and native handlers. An entry point takes the engine for the current nesting
 * depth, loads its registers and stays in a loop that starts the engine again after each stop that
 * does not end the run. While the engine runs, its hooks charge time per block, deliver interrupts
 * and exceptions, and pass port accesses to the Cpu. An exception thrown in a hook is parked in
 * the engine and leaves from the loop. The interrupt flag lives in the engine's FLAGS, so it is
 * copied to the Cpu before work that may depend on it.
 */
#include "pc/x86/core.hpp"

#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <unicorn/unicorn.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define WENK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WENK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(WENK_ADDRESS_SANITIZER)
// What libraries keep to the end of the process is not the programs' leak: Unicorn's translator
// keeps some of its blocks' bookkeeping, and libdbus, which SDL's video opens (for the screen
// saver and the input methods), keeps what only dbus_shutdown() would free, which SDL does not
// call. One definition for every program and test, here where every machine links it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libunicorn.so\nleak:libdbus-1.so\n";
}
#endif

namespace pc::x86 {

namespace {

constexpr std::uint32_t megabyte = 0x100000;
// Where the A20 line wraps: FFFF:0010-FFFF:FFFF reach the first 64 KiB again.
constexpr std::uint32_t wrapped_bytes = 0x10000;
// The highest real-mode address, FFFF:FFFF, is linear 0x10FFEF, so tables of this size have an
// entry for each address a segment and 16-bit offset can form.
constexpr std::uint32_t reachable_bytes = megabyte + wrapped_bytes;
// Never a real-mode address: a run that stops only where the program ends.
constexpr std::uint64_t nowhere = 0xFFFFFFFF;
// The vector table and the BIOS data area are no code: a jump there is a jump into nowhere.
constexpr std::uint64_t first_code_address = 0x400;

constexpr std::uint8_t stub_first = 0x0F;
constexpr std::uint8_t stub_second = 0xFF;
// The stub's bytes are 0F FF lo hi CF, which puts the IRET at byte 4.
constexpr std::uint16_t stub_iret_offset = 4;
constexpr std::uint8_t halt_opcode = 0xF4;
constexpr std::uint8_t int_opcode = 0xCD;
constexpr std::uint8_t int3_opcode = 0xCC;
constexpr std::uint8_t into_opcode = 0xCE;

namespace exception_number {
constexpr std::uint8_t divide_error = 0x00;
constexpr std::uint8_t breakpoint = 0x03;
constexpr std::uint8_t overflow = 0x04;
constexpr std::uint8_t invalid_opcode = 0x06;
} // namespace exception_number

constexpr std::uint16_t trap_flag = 0x0100;
constexpr std::uint32_t protection_enable = 0x1;
// What a service's result carries back in the flags: OF, SF, ZF, AF, PF, CF.
constexpr std::uint16_t result_flags = 0x08D5;
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t dos_write = 0x40;
constexpr std::uint16_t standard_error = 2;

// The sum is not wrapped at 1 MiB: FFFF:0010 gives 0x100000, which the engine's second mapping
// leads back to address 0.
std::uint32_t linear(std::uint16_t segment, std::uint32_t offset) {
    return (std::uint32_t(segment) << 4) + offset;
}

// `digits` is the least width, padded with zeros: hex(0x21, 4) gives "0021". Nine chars hold the
// eight digits of the largest 32-bit value and the terminator.
std::string hex(unsigned value, int digits) {
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void check(uc_err error, const char* what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string("processor core: ") + what + ": " +
                                 uc_strerror(error));
    }
}

} // namespace

// Owns one Unicorn instance and the notes its hooks leave for run_until(), which reads them once
// uc_emu_start() has returned. It cannot be copied, since two owners would close the same handle.
struct Core::Engine {
    uc_engine* uc = nullptr;
    // Instructions of the block at each linear address, beside the block's size in bytes (the
    // size high, the count low; 0: not yet asked).
    std::vector<std::uint32_t> block_counts = std::vector<std::uint32_t>(reachable_bytes);
    // The first exception caught in a hook. While it is set, guard() skips the work of further
    // hooks, so nothing acts on the machine between the failure and the rethrow.
    std::exception_ptr failure;
    // Stopped on purpose, to go on at CS:IP (a stub run, a frame built from a hook that cannot
    // move the program counter itself).
    bool resume = false;
    // Set by charge_block() when a bare run has used up its instructions; it tells that stop apart
    // from a HLT.
    bool limit_reached = false;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        if (uc) {
            uc_close(uc);
        }
    }

    // Unicorn writes as many bytes as the register is wide, so 16-bit registers go through get16
    // and set16, and the extended ones through get32 and set32.
    std::uint16_t get16(int reg) const {
        std::uint16_t value = 0;
        uc_reg_read(uc, reg, &value);
        return value;
    }
    std::uint32_t get32(int reg) const {
        std::uint32_t value = 0;
        uc_reg_read(uc, reg, &value);
        return value;
    }
    void set16(int reg, std::uint16_t value) { uc_reg_write(uc, reg, &value); }
    void set32(int reg, std::uint32_t value) { uc_reg_write(uc, reg, &value); }
    FarPtr here() const {
        return FarPtr{get16(UC_X86_REG_CS), std::uint16_t(get32(UC_X86_REG_EIP))};
    }
    // The offset is 16 bits wide, so writing EIP whole also clears its upper half.
    void jump(FarPtr to) {
        set16(UC_X86_REG_CS, to.segment);
        set32(UC_X86_REG_EIP, to.offset);
    }
    std::uint16_t flags() const { return std::uint16_t(get32(UC_X86_REG_EFLAGS)); }
    // Replaces FLAGS and keeps the upper 16 bits of EFLAGS as they are.
    void set_flags(std::uint16_t flags) {
        set32(UC_X86_REG_EFLAGS, (get32(UC_X86_REG_EFLAGS) & 0xFFFF0000u) | flags);
    }

    // The service registers and FLAGS in one call each way, as a service call needs them.
    static constexpr int service_register_count = 10;
    // The order here, in values_of() and in registers() must be the same: index 7 is DS in all
    // three. CS, IP, SS and SP are absent, so writing back a service's result cannot move the
    // program or its stack.
    static constexpr std::array<int, service_register_count> service_registers{
        UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
        UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FLAGS};
    using ServiceValues = std::array<std::uint16_t, service_register_count>;
    static ServiceValues values_of(const Registers& r) {
        return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es, r.flags};
    }

    Registers registers() const {
        ServiceValues values{};
        std::array<void*, service_register_count> into{};
        for (int i = 0; i < service_register_count; ++i) {
            into[i] = &values[i];
        }
        uc_reg_read_batch(uc, const_cast<int*>(service_registers.data()), into.data(),
                          service_register_count);
        Registers r;
        r.ax = values[0];
        r.bx = values[1];
        r.cx = values[2];
        r.dx = values[3];
        r.si = values[4];
        r.di = values[5];
        r.bp = values[6];
        r.ds = values[7];
        r.es = values[8];
        r.flags = values[9];
        return r;
    }
    // Writes the registers that differ from `before`, FLAGS among them: each write costs the
    // engine, a segment register's most.
    void set_registers(const Registers& r, const Registers& before) {
        const ServiceValues now = values_of(r);
        const ServiceValues was = values_of(before);
        std::array<int, service_register_count> which{};
        std::array<const void*, service_register_count> from{};
        int count = 0;
        for (int i = 0; i < service_register_count; ++i) {
            if (now[i] != was[i]) {
                which[count] = service_registers[i];
                from[count] = &now[i];
                ++count;
            }
        }
        // A service that changed only AX and the carry flag writes two registers here, AX and
        // FLAGS; one that changed nothing makes no call at all.
        if (count > 0) {
            uc_reg_write_batch(uc, which.data(), const_cast<void* const*>(from.data()), count);
        }
    }
};

// The C entry points Unicorn calls; each hands its work to the core inside a guard.
struct Hooks {
    using Context = Core::HookContext;
    static void block(uc_engine*, std::uint64_t address, std::uint32_t size, void* user) {
        auto& c = *static_cast<Context*>(user);
        c.core->guard(*c.engine, [&] { c.core->charge_block(*c.engine, address, size); });
    }
    static void interrupt(uc_engine*, std::uint32_t number, void* user) {
        auto& c = *static_cast<Context*>(user);
        c.core->guard(*c.engine, [&] { c.core->interrupt(*c.engine, number); });
    }
    static bool invalid(uc_engine*, void* user) {
        auto& c = *static_cast<Context*>(user);
        c.core->guard(*c.engine, [&] { c.core->invalid_opcode(*c.engine); });
        // True tells Unicorn that the instruction was dealt with and emulation may go on. That
        // holds after a failure too: guard() has already asked for the stop, and run_until()
        // reports the cause.
        return true;
    }
    static std::uint32_t in(uc_engine*, std::uint32_t port, int size, void* user) {
        auto& c = *static_cast<Context*>(user);
        // All ones is what the program reads when guard() skips the work because an earlier
        // failure is pending.
        std::uint32_t value = 0xFFFFFFFF;
        c.core->guard(*c.engine, [&] {
            value = 0;
            // A wide access becomes byte accesses to successive ports, low byte first: a word read
            // from port 0x60 takes its low half from 0x60 and its high half from 0x61.
            for (int byte = 0; byte < size; ++byte) {
                const auto read = c.core->in8(*c.engine, std::uint16_t(port + byte));
                value |= std::uint32_t(read) << (8 * byte);
            }
        });
        return value;
    }
    static void out(uc_engine*, std::uint32_t port, int size, std::uint32_t value, void* user) {
        auto& c = *static_cast<Context*>(user);
        c.core->guard(*c.engine, [&] {
            // Split like the reads: the word 0x1234 sent to port 0x60 puts 0x34 on 0x60, then 0x12
            // on 0x61.
            for (int byte = 0; byte < size; ++byte) {
                c.core->out8(*c.engine, std::uint16_t(port + byte),
                             std::uint8_t(value >> (8 * byte)));
            }
        });
    }
};

// The destructor still uses the Cpu to unregister this core, so the Cpu must outlive it.
Core::Core(Cpu& cpu)
    : cpu_(cpu), memory_(cpu.memory()),
      cycles_per_instruction_(cycles_per_instruction(cpu.processor())) {
    memory_.write8(core_address::return_stub, iret_opcode);
    cpu_.set_foreign_code(this);
}

Core::~Core() {
    cpu_.set_foreign_code(nullptr);
}

// Runs a hook's work so that nothing is thrown into Unicorn's C frames, which C++ exceptions must
// not unwind through.
template <typename Work> void Core::guard(Engine& engine, Work&& work) {
    if (engine.failure) {
        return;
    }
    try {
        work();
    } catch (const ResumeForeign& resume) {
        // ResumeForeign is no failure but a request to go on elsewhere: the same engine takes the
        // stack and address it carries, and nothing is passed to the callers.
        engine.set16(UC_X86_REG_SS, resume.at.stack.segment);
        engine.set16(UC_X86_REG_SP, resume.at.stack.offset);
        engine.jump(resume.at.resume);
    } catch (...) {
        engine.failure = std::current_exception();
        uc_emu_stop(engine.uc);
    }
}

// The innermost running engine is at depth_ - 1. Its CS:IP and SS:SP are read live, so the answer
// is where that x86 code stands now.
std::optional<ForeignCaller> Core::caller() const {
    if (depth_ == 0) {
        return std::nullopt;
    }
    const Engine& engine = *engines_[depth_ - 1];
    return ForeignCaller{engine.here(),
                         FarPtr{engine.get16(UC_X86_REG_SS), engine.get16(UC_X86_REG_SP)}};
}

// Engines are built on first need and kept: a first nested call at depth 1 builds engine 1, and a
// later call at that depth uses it again with its old registers. The caller must hold a Level made
// before this call, since only that brings depth_ back down.
Core::Engine& Core::enter() {
    if (engines_.size() <= depth_) {
        auto engine = std::make_unique<Engine>();
        check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine->uc), "open");
        std::uint8_t* bytes = memory_.host_bytes();
        // Both mappings name the same host bytes, so a write at 0x100010 shows at 0x10 at once.
        // The engine works on this memory directly, and the pointer must stay valid as long as the
        // engine.
        check(uc_mem_map_ptr(engine->uc, 0, megabyte, UC_PROT_ALL, bytes), "map memory");
        check(uc_mem_map_ptr(engine->uc, megabyte, wrapped_bytes, UC_PROT_ALL, bytes),
              "map the A20 wrap");
        // The context lives beside the engine, for as long as the engine.
        contexts_.push_back(std::make_unique<HookContext>(HookContext{this, engine.get()}));
        void* user = contexts_.back().get();
        uc_hook hook;
        // A range whose begin (1) is above its end (0) makes Unicorn call the hook for all
        // addresses.
        check(uc_hook_add(engine->uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Hooks::block),
                          user, 1, 0),
              "block hook");
        check(uc_hook_add(engine->uc, &hook, UC_HOOK_INTR,
                          reinterpret_cast<void*>(&Hooks::interrupt), user, 1, 0),
              "interrupt hook");
        check(uc_hook_add(engine->uc, &hook, UC_HOOK_INSN_INVALID,
                          reinterpret_cast<void*>(&Hooks::invalid), user, 1, 0),
              "invalid opcode hook");
        check(uc_hook_add(engine->uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Hooks::in),
                          user, 1, 0, UC_X86_INS_IN),
              "IN hook");
        check(uc_hook_add(engine->uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Hooks::out),
                          user, 1, 0, UC_X86_INS_OUT),
              "OUT hook");
        // The engine joins the list only when complete; if a check() above throws, the unique_ptr
        // closes it and the depth is unchanged.
        engines_.push_back(std::move(engine));
    }
    return *engines_[depth_++];
}

namespace {
// Puts depth_ back on every way out of a run, exceptions included. It restores the value saved
// before enter() instead of counting down, so it is also right when enter() throws before raising
// the depth.
struct Level {
    explicit Level(std::size_t& depth) : depth_(depth), entered_at_(depth) {}
    ~Level() { depth_ = entered_at_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    std::size_t& depth_;
    std::size_t entered_at_;
};
} // namespace

// Outside a bare machine run_until() has no address to stop at, so this ends by an exception, such
// as the ProgramTerminated that fault() throws.
void Core::run_program(const ProgramRegisters& start, std::string name) {
    program_names_.push_back(std::move(name));
    // Pops the name while the exception passes through, so that after a nested program ends,
    // fault() names the outer one again.
    struct Named {
        std::vector<std::string>& names;
        ~Named() { names.pop_back(); }
    } named{program_names_};
    Level level(depth_);
    Engine& engine = enter();
    Registers registers;
    registers.ax = start.ax;
    registers.bx = start.bx;
    registers.cx = start.cx;
    registers.dx = start.dx;
    registers.si = start.si;
    registers.di = start.di;
    registers.bp = start.bp;
    registers.ds = start.ds;
    registers.es = start.es;
    registers.flags = start.flags;
    // The engine may be a used one, so the difference is taken against what it holds now, not
    // against zeros.
    engine.set_registers(registers, engine.registers());
    engine.set16(UC_X86_REG_SS, start.ss);
    engine.set32(UC_X86_REG_ESP, start.sp);
    engine.set_flags(start.flags);
    engine.jump(FarPtr{start.cs, start.ip});
    run_until(engine, nowhere);
}

Core::BareEnd Core::run_bare(const ProgramRegisters& start, std::uint64_t instructions) {
    // From here on fault() throws CoreFault, a HLT with no event to come ends the run, and
    // charge_block() checks the limit.
    bare_ = true;
    // The limit is a total, not a countdown: with 500 instructions already counted and 1000 asked
    // for, the run stops at 1500.
    instruction_limit_ = instructions_ + instructions;
    Level level(depth_);
    Engine& engine = enter();
    engine.set16(UC_X86_REG_SS, start.ss);
    engine.set32(UC_X86_REG_ESP, start.sp);
    engine.set_flags(start.flags);
    engine.jump(FarPtr{start.cs, start.ip});
    try {
        run_until(engine, nowhere);
    } catch (const CoreFault&) {
        return BareEnd::fault;
    }
    // run_until() returns in the same way for a used-up limit and for a final HLT; only this flag
    // tells them apart.
    if (engine.limit_reached) {
        return BareEnd::instruction_limit;
    }
    return BareEnd::halted;
}

// Runs an x86 routine as if reached by INT and hands its registers back in `registers`. Nested
// calls go on below the stack of the x86 code that led here; with none running, the core's own
// stack is used, whose first word lands at F000:0FFE.
void Core::call(FarPtr address, Registers& registers) {
    const FarPtr stack = depth_ > 0 ? FarPtr{engines_[depth_ - 1]->get16(UC_X86_REG_SS),
                                             engines_[depth_ - 1]->get16(UC_X86_REG_SP)}
                                    : core_address::native_caller_stack_top;
    Level level(depth_);
    Engine& engine = enter();
    // The interrupt flag comes from the Cpu and not from the caller's copy, which may be out of
    // date. These flags must be in the engine before push_frame(), which pushes what it finds
    // there.
    const auto caller_flags =
        std::uint16_t((registers.flags & ~flag::interrupt) |
                      (cpu_.interrupts_enabled() ? flag::interrupt : 0) | flag::always_one);
    engine.set_registers(registers, engine.registers());
    engine.set16(UC_X86_REG_SS, stack.segment);
    engine.set32(UC_X86_REG_ESP, stack.offset);
    engine.set_flags(caller_flags);
    // As INT does: the flags, then the return address (our return stub), then the routine with
    // interrupts and single steps off.
    push_frame(engine, address, core_address::return_stub);
    // The return stub F000:1000 is linear 0xF1000; the run ends when the routine's return reaches
    // it.
    run_until(engine, core_address::return_stub.linear());
    registers = engine.registers();
}

// Starts the engine again and again until the run is over. The checks after each stop go from the
// most to the least certain cause: a hook's exception, an engine error, the end address or limit,
// a wanted restart, and last a HLT.
void Core::run_until(Engine& engine, std::uint64_t until_linear) {
    for (;;) {
        // Memory may have changed while this engine stood still, and a stale translation would run
        // the old instructions.
        flush_written_code();
        const FarPtr at = engine.here();
        engine.resume = false;
        // Start and end are linear addresses; the two zeros set no limit on time or instruction
        // count.
        const uc_err error =
            uc_emu_start(engine.uc, linear(at.segment, at.offset), until_linear, 0, 0);
        if (engine.failure) {
            // Cleared before it is thrown, because the engine is kept for later runs, where
            // guard() would otherwise skip all work.
            std::rethrow_exception(std::exchange(engine.failure, nullptr));
        }
        if (error != UC_ERR_OK) {
            fault(std::string("the processor core stopped (") + uc_strerror(error) + ")");
        }
        const FarPtr now = engine.here();
        if (linear(now.segment, now.offset) == until_linear || engine.limit_reached) {
            return;
        }
        if (engine.resume) {
            continue;
        }
        // After a HLT the engine stands just past it: with the HLT at 1000:0010 the position is
        // 0x10011 and the byte looked at 0x10010. At position 0 the subtraction wraps to a huge
        // value, which the range check rejects.
        const std::uint32_t previous = linear(now.segment, now.offset) - 1;
        if (previous < reachable_bytes && memory_.read8(previous % megabyte) == halt_opcode) {
            if (!halt(engine)) {
                return;
            }
        }
    }
}

// Decides how a halted processor goes on: with an interrupt that can be taken now, by letting time
// run to the next event, or not at all.
bool Core::halt(Engine& engine) {
    const bool interrupts = (engine.flags() & flag::interrupt) != 0;
    cpu_.set_interrupt_flag(interrupts);
    if (interrupts && cpu_.interrupt_pending()) {
        cpu_.attend_now();
        return true;
    }
    const std::uint64_t next = cpu_.scheduler().next_due();
    if (next == Scheduler::never) {
        if (bare_) {
            return false;
        }
        throw RunStopped{"the processor halted with nothing to wake it"};
    }
    // With interrupts off the processor stays halted: time runs from event to event.
    if (!interrupts) {
        const FarPtr at = engine.here();
        // Stepping back one byte puts CS:IP on the HLT again, so the next pass of run_until()
        // halts once more and lets the next event come.
        engine.jump(at.plus(std::uint16_t(-1)));
    }
    const std::uint64_t now = cpu_.clock().now();
    // At least one cycle is spent, so time moves even when the event is already due: from 1000 to
    // an event at 1500 costs 500, to one at 990 costs 1. Without the test the unsigned difference
    // would wrap.
    cpu_.spend_long(next > now ? next - now : 1);
    return true;
}

void Core::flush_written_code() {
    if (!memory_.has_written()) {
        return;
    }
    const Memory::WrittenRange range = memory_.take_written();
    // All engines share the memory, so an outer one that is waiting for a nested call must lose
    // its stale translations too.
    for (const auto& engine : engines_) {
        uc_ctl_remove_cache(engine->uc, std::uint64_t(range.first), std::uint64_t(range.end));
        std::fill(engine->block_counts.begin() + range.first,
                  engine->block_counts.begin() + range.end, 0u);
        // The first 64 KiB are also translated under their addresses above 1 MiB. A written range
        // 0x8000 to 0x20000 is cut at 0x10000 and drops 0x108000 to 0x110000 as well.
        if (range.first < wrapped_bytes) {
            const std::uint32_t end = std::min(range.end, wrapped_bytes);
            uc_ctl_remove_cache(engine->uc, std::uint64_t(megabyte + range.first),
                                std::uint64_t(megabyte + end));
            std::fill(engine->block_counts.begin() + megabyte + range.first,
                      engine->block_counts.begin() + megabyte + end, 0u);
        }
    }
}

// ---- the hooks' work

void Core::charge_block(Engine& engine, std::uint64_t address, std::uint32_t size) {
    // Only a bare machine may run code this low. The message turns the linear address back into an
    // offset by taking off the base of CS.
    if (address < first_code_address && !bare_) {
        fault("jump into nowhere at " + hex(engine.get16(UC_X86_REG_CS), 4) + ":" +
              hex(std::uint32_t(address - linear(engine.get16(UC_X86_REG_CS), 0)) & 0xFFFF, 4));
    }
    std::uint32_t instructions = 1;
    if (address < reachable_bytes) {
        std::uint32_t& known = engine.block_counts[address];
        // A block of 12 bytes and 5 instructions is kept as 0x000C0005. Another size at the same
        // address means another block, so its count is asked for again.
        if (known == 0 || (known >> 16) != size) {
            uc_tb block{};
            const bool found = uc_ctl_request_cache(engine.uc, address, &block) == UC_ERR_OK;
            // When Unicorn cannot tell the count, it is estimated at three bytes an instruction
            // plus one: 12 bytes give 5. The result is never 0, which would mean "not yet asked".
            const std::uint32_t count = found && block.icount > 0 ? block.icount : 1 + size / 3;
            known = (size << 16) | (count & 0xFFFF);
        }
        instructions = known & 0xFFFF;
    }
    instructions_ += instructions;
    // Five instructions on an 8086 at 12 cycles each advance the clock by 60.
    cpu_.clock().advance(std::uint64_t(instructions) * cycles_per_instruction_);
    if (bare_ && instructions_ >= instruction_limit_) {
        engine.limit_reached = true;
        uc_emu_stop(engine.uc);
        return;
    }
    // Reading the flags costs an engine call, so attend() is entered only when something is due or
    // an interrupt is waiting for the flag.
    if (cpu_.attention_due() || watching_interrupt_flag_) {
        attend(engine);
    }
}

void Core::attend(Engine& engine) {
    const bool interrupts = (engine.flags() & flag::interrupt) != 0;
    // Nothing has changed since the last block: the flag is still clear and no event is due.
    if (watching_interrupt_flag_ && !interrupts && !cpu_.attention_due()) {
        return;
    }
    cpu_.set_interrupt_flag(interrupts);
    // Asked only after the flag has been handed over, so that the answer takes the program's
    // present flag into account.
    if (cpu_.attention_due()) {
        cpu_.attend_now();
    }
    // An interrupt that arrives after CLI turns the watch on; the first block that finds the flag
    // set again passes it to the Cpu and turns the watch off.
    watching_interrupt_flag_ = !interrupts && cpu_.interrupt_pending();
}

// Unicorn reports INT instructions and processor exceptions through this one hook, so the bytes
// before CS:IP decide which it was. After INT 21h at offset 0100, IP is 0102 and the two bytes
// before it are CD 21; a fault leaves IP on the faulting instruction.
void Core::interrupt(Engine& engine, std::uint32_t number) {
    // Interrupts go through the real-mode vector table only: the core's hook takes them all.
    if ((engine.get32(UC_X86_REG_CR0) & protection_enable) != 0) {
        fault("interrupt " + hex(number, 2) + "h in protected mode");
    }
    const FarPtr at = engine.here();
    const std::uint32_t after = linear(at.segment, at.offset);
    const auto byte_before = [this, after](std::uint32_t back) {
        // Too close to address 0 there is no byte to read, and 0 matches none of the opcodes.
        return after >= back ? memory_.read8((after - back) % megabyte) : std::uint8_t(0);
    };
    const bool software =
        (byte_before(2) == int_opcode && byte_before(1) == number) ||
        (number == exception_number::breakpoint && byte_before(1) == int3_opcode) ||
        (number == exception_number::overflow && byte_before(1) == into_opcode);
    if (software) {
        return software_interrupt(engine, std::uint8_t(number));
    }
    if (number == exception_number::divide_error) {
        return exception(engine, exception_number::divide_error, "divide overflow");
    }
    exception(engine, std::uint8_t(number),
              ("processor exception " + hex(number, 2) + "h").c_str());
}

void Core::software_interrupt(Engine& engine, std::uint8_t number) {
    // Each vector takes four bytes: INT 21h reads 0000:0084.
    const FarPtr vector = memory_.read_far(FarPtr{0, std::uint16_t(number * 4)});
    if (Handler* handler = cpu_.native_handler_at(vector)) {
        return serve(engine, *handler);
    }
    // CS:IP is already past the INT, so the frame returns to the next instruction. A null vector
    // or one that points at an IRET does nothing, and the program simply goes on.
    if (leads_to_x86(vector)) {
        push_frame(engine, vector, engine.here());
    }
}

void Core::exception(Engine& engine, std::uint8_t number, const char* what) {
    const FarPtr at = engine.here();
    const FarPtr vector = memory_.read_far(FarPtr{0, std::uint16_t(number * 4)});
    // A vector that is null or leads straight to an IRET counts as no handler: returning to the
    // faulting instruction would only raise the fault again. A native handler does not take
    // exceptions either, and both cases end in fault().
    if (!cpu_.native_handler_at(vector) && leads_to_x86(vector)) {
        // The fault's frame returns to the faulting instruction.
        push_frame(engine, vector, at);
        engine.resume = true;
        return;
    }
    fault(std::string(what) + " at " + hex(at.segment, 4) + ":" + hex(at.offset, 4));
}

bool Core::invalid_opcode(Engine& engine) {
    const FarPtr at = engine.here();
    const std::uint32_t where = at.linear();
    const std::uint8_t first = memory_.read8(where);
    const std::uint8_t second = memory_.read8((where + 1) % megabyte);
    // The two bytes alone do not make a stub: a handler must also be registered at exactly this
    // CS:IP, or the opcode is treated as invalid.
    if (first == stub_first && second == stub_second) {
        if (Handler* handler = cpu_.native_handler_at(at)) {
            run_stub(engine, *handler, at);
            return true;
        }
    }
    const FarPtr vector =
        memory_.read_far(FarPtr{0, std::uint16_t(exception_number::invalid_opcode * 4)});
    if (!cpu_.native_handler_at(vector) && leads_to_x86(vector)) {
        push_frame(engine, vector, at);
        engine.resume = true;
        return true;
    }
    fault("invalid opcode " + hex(first, 2) + " " + hex(second, 2) + " at " + hex(at.segment, 4) +
          ":" + hex(at.offset, 4));
}

void Core::run_stub(Engine& engine, Handler& handler, FarPtr stub) {
    serve(engine, handler);
    // The stub's IRET takes the flags from the frame: the service's result goes there.
    const FarPtr frame_flags{engine.get16(UC_X86_REG_SS),
                             std::uint16_t(engine.get16(UC_X86_REG_SP) + 4)};
    const std::uint16_t framed = memory_.read16(frame_flags);
    // Only the result flags are replaced: with 0202 in the frame and carry set by the service,
    // 0203 is written. The caller's interrupt and direction flags stay as they were pushed.
    memory_.write16(frame_flags,
                    std::uint16_t((framed & ~result_flags) | (engine.flags() & result_flags)));
    // Skips the stub's four leading bytes; the IRET then takes IP, CS and FLAGS off the stack.
    engine.jump(stub.plus(stub_iret_offset));
    engine.resume = true;
}

std::uint8_t Core::in8(Engine& engine, std::uint16_t port) {
    // The Cpu has only a copy of the interrupt flag, and CLI or STI may have run since it was last
    // set.
    cpu_.set_interrupt_flag((engine.flags() & flag::interrupt) != 0);
    return cpu_.in8(port);
}

void Core::out8(Engine& engine, std::uint16_t port, std::uint8_t value) {
    cpu_.set_interrupt_flag((engine.flags() & flag::interrupt) != 0);
    cpu_.out8(port, value);
}

// ---- between x86 code and ours

void Core::serve(Engine& engine, Handler& handler) {
    // The values before the service are kept for two uses: the flags it may not change, and
    // finding which registers to write back.
    const Registers before = engine.registers();
    Registers registers = before;
    cpu_.set_interrupt_flag((registers.flags & flag::interrupt) != 0);
    cpu_.run_native(handler, registers);
    const auto kept =
        std::uint16_t(before.flags & ~(result_flags | flag::direction | flag::interrupt));
    // The flags have three sources: the result flags and the direction flag from the service, the
    // interrupt flag from the Cpu, and the rest, such as the trap flag, from before the call.
    registers.flags =
        std::uint16_t(kept | (registers.flags & (result_flags | flag::direction)) |
                      (cpu_.interrupts_enabled() ? flag::interrupt : 0) | flag::always_one);
    engine.set_registers(registers, before);
    // The service may have written over code, for instance by reading a file into memory, and the
    // program may jump there next.
    flush_written_code();
}

// Enters `target` as the processor enters an interrupt. With SP at 0100, FLAGS go to 00FE, CS to
// 00FC and IP to 00FA; SP wraps within the segment, so from 0000 the first word goes to FFFE.
void Core::push_frame(Engine& engine, FarPtr target, FarPtr return_to) {
    const std::uint16_t stack_segment = engine.get16(UC_X86_REG_SS);
    auto sp = engine.get16(UC_X86_REG_SP);
    const std::uint16_t flags = engine.flags();
    for (const std::uint16_t word : {flags, return_to.segment, return_to.offset}) {
        sp = std::uint16_t(sp - 2);
        memory_.write16(FarPtr{stack_segment, sp}, word);
    }
    engine.set16(UC_X86_REG_SP, sp);
    // Cleared only after the push, so the routine's IRET brings back the interrupted code's own
    // interrupt and trap flags.
    engine.set_flags(std::uint16_t(flags & ~(flag::interrupt | trap_flag)));
    engine.jump(target);
}

// False for a null vector and for one that points at a bare IRET, as neither has any work to run.
bool Core::leads_to_x86(FarPtr target) const {
    return !target.is_null() && memory_.read8(target) != iret_opcode;
}

void Core::fault(const std::string& what) {
    if (bare_) {
        throw CoreFault{what};
    }
    const std::string name = program_names_.empty() ? "The program" : program_names_.back();
    // The line must be written before the throw, while the program that DOS is serving still
    // exists. With no program started, x86 code called by ours is reported under a general name.
    write_error_line(name + " stopped: " + what);
    throw ProgramTerminated{1, TerminationType::normal};
}

// Prints through DOS function 40h with handle 2, which takes its text from DS:DX; the line is
// therefore first copied into the machine's memory.
void Core::write_error_line(const std::string& text) {
    const std::string line = text + "\r\n";
    const FarPtr buffer = core_address::message_buffer;
    memory_.write_block(buffer,
                        std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    Registers registers;
    registers.set_ah(dos_write);
    registers.bx = standard_error;
    registers.cx = std::uint16_t(line.size());
    registers.ds = buffer.segment;
    registers.dx = buffer.offset;
    cpu_.interrupt(dos_interrupt, registers);
}

} // namespace pc::x86
