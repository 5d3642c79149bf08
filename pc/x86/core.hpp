#pragma once
// The processor core that runs x86 code: Unicorn 2 (QEMU's translator) in 16-bit real mode, on
// the machine's own memory and port bus. It runs as an 80386-class processor whatever the
// configured class; the class sets only what each instruction costs.
//
// x86 code and our handlers call each other both ways:
//   - INT n from x86 code reaches the vector's target: one of our handlers straight from the
//     core's interrupt hook, x86 code through a real-mode frame (FLAGS, CS, IP) built here;
//     a jump or far call to one of our stubs (0F FF lo hi CF) arrives as an invalid opcode
//     and runs the handler, then the stub's IRET;
//   - our code calling a vector or routine that holds x86 code (Cpu's foreign code) runs it
//     on a core of its own, nested, until it returns to the return stub below.
// Each nesting level has its own Unicorn engine, since an engine cannot be started again from
// inside one of its hooks. No exception crosses a hook: each is caught, the engine stopped, and
// rethrown once the engine has returned.
//
// Time: every block of instructions charges its instructions' cycles before it runs; an event
// falling due is attended to between blocks, and hardware interrupts reach x86 code through
// the vector whenever its interrupt flag is set. HLT lets time run to the next event. Nothing
// reads the host's clock, so every run with the same inputs executes the same instructions.
#include "pc/core/cpu.hpp"
#include "pc/core/foreign_code.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::x86 {

// The registers of a real-mode program.
struct ProgramRegisters {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ip = 0, ss = 0, ds = 0, es = 0;
    std::uint16_t flags = flag::always_one | flag::interrupt;
};

// Average cycles of one instruction of a program of the time on each class (the instruction
// mix of compiled code: register moves, memory operands, short branches).
constexpr std::uint32_t cycles_per_instruction(ProcessorClass processor) {
    switch (processor) {
    case ProcessorClass::i8086: return 12;
    case ProcessorClass::i80186: return 9;
    case ProcessorClass::i80286: return 5;
    case ProcessorClass::i80386: return 4;
    }
    return 4;
}

// Far addresses the core keeps for itself, in the free start of the BIOS ROM segment.
namespace core_address {
// The stack of x86 code that our code calls while no x86 code runs: F000:0000-0FFF.
inline constexpr FarPtr native_caller_stack_top{0xF000, 0x1000};
// Where x86 code called by ours returns to (an IRET that is never run: the core stops there).
inline constexpr FarPtr return_stub{0xF000, 0x1000};
// A text the core writes to standard error.
inline constexpr FarPtr message_buffer{0xF000, 0x1010};
} // namespace core_address

class Core final : public ForeignCode {
  public:
    explicit Core(Cpu& cpu);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Runs a program's code from its start until DOS ends it (ProgramTerminated passes
    // through). A fault that the program has no handler for ends it with exit code 1 and a line
    // on standard error naming `name`.
    void run_program(const ProgramRegisters& start, std::string name);

    // A bare machine: runs from `start` until the core halts with nothing to wake it or
    // `instructions` have run (approximately, by whole blocks); what a processor test needs.
    enum class BareEnd { halted, instruction_limit, fault };
    BareEnd run_bare(const ProgramRegisters& start, std::uint64_t instructions);

    void call(FarPtr address, Registers& registers) override;
    std::optional<ForeignCaller> caller() const override;

    std::uint64_t instructions() const { return instructions_; }

  private:
    struct Engine;
    friend struct Hooks;

    Engine& enter();
    void run_until(Engine& engine, std::uint64_t until_linear);
    // False when nothing can wake the processor (a bare machine ends there).
    bool halt(Engine& engine);
    void flush_written_code();

    // The hooks' work, each inside guard() so that no exception leaves a hook.
    template <typename Work> void guard(Engine& engine, Work&& work);
    void charge_block(Engine& engine, std::uint64_t address, std::uint32_t size);
    void attend(Engine& engine);
    void interrupt(Engine& engine, std::uint32_t number);
    void software_interrupt(Engine& engine, std::uint8_t number);
    void exception(Engine& engine, std::uint8_t number, const char* what);
    bool invalid_opcode(Engine& engine);
    void run_stub(Engine& engine, Handler& handler, FarPtr stub);
    std::uint8_t in8(Engine& engine, std::uint16_t port);
    void out8(Engine& engine, std::uint16_t port, std::uint8_t value);

    void serve(Engine& engine, Handler& handler);
    void push_frame(Engine& engine, FarPtr target, FarPtr return_to);
    bool leads_to_x86(FarPtr target) const;
    // Ends the running program (exit code 1) with a line on DOS's standard error.
    [[noreturn]] void fault(const std::string& what);
    void write_error_line(const std::string& text);

    Cpu& cpu_;
    Memory& memory_;
    std::uint32_t cycles_per_instruction_;
    std::vector<std::unique_ptr<Engine>> engines_;
    // What each engine's hooks are handed: the core and the engine.
    struct HookContext {
        Core* core;
        Engine* engine;
    };
    std::vector<std::unique_ptr<HookContext>> contexts_;
    std::size_t depth_ = 0;
    std::vector<std::string> program_names_;
    std::uint64_t instructions_ = 0;
    // An interrupt waits while x86 code has its flag clear: each block looks for it set again.
    bool watching_interrupt_flag_ = false;
    bool bare_ = false;
    std::uint64_t instruction_limit_ = 0;
};

// Thrown by fault() on a bare machine, where no program can be ended.
struct CoreFault {
    std::string what;
};

} // namespace pc::x86
