/*
 * Turns the bytes of a DOS program file into a program that runs in emulated memory. load plans
 * the file and keeps the plan together with the bytes it points into; run later puts the image
 * into the block of the prefix it is given, through place_image, and hands the resulting start
 * registers to the core. A refused file shows as a null pointer from load, while a block that is
 * too small shows as ProgramNotLoaded thrown from run.
 */
#include "pc/x86/x86_program.hpp"

#include "guest/dos.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/dos/memory_arena.hpp"
#include "pc/dos/program_segment_prefix.hpp"
#include "pc/drives/dos_error.hpp"

#include <algorithm>

namespace pc::x86 {

namespace {

constexpr std::uint16_t paragraph_bytes = 16;
constexpr std::uint16_t com_origin = 0x0100;
// A .COM has its segment less the prefix; the stack starts at its top with a zero word, so
// that a RET goes to PSP:0000 (INT 20h).
constexpr std::uint32_t segment_bytes = 0x10000;
constexpr std::uint16_t com_stack_top = 0xFFFE;
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t resize_block = 0x4A;

namespace prefix = dos::psp;

std::string file_name(std::string_view dos_path) {
    const auto separator = dos_path.find_last_of("\\:");
    return std::string(separator == std::string_view::npos ? dos_path
                                                           : dos_path.substr(separator + 1));
}

// Rounds up, so 16 bytes take 1 paragraph and 17 take 2.
std::uint16_t paragraphs_for(std::size_t bytes) {
    return std::uint16_t((bytes + paragraph_bytes - 1) / paragraph_bytes);
}

// The memory control block lies in the paragraph just below the block it describes, and its size
// counts the prefix too.
std::uint16_t block_paragraphs_of(const Memory& memory, std::uint16_t psp) {
    return memory.read16(FarPtr{std::uint16_t(psp - 1), dos::mcb::size});
}

} // namespace

std::unique_ptr<X86Program> X86Program::load(Core& core, const LoadRequest& request) {
    std::vector<std::uint8_t> file(request.image.begin(), request.image.end());
    auto plan = plan_load(file);
    if (!plan) {
        return nullptr;
    }
    // Moving the vector keeps its buffer in place, so the plan's span into it stays valid.
    return std::unique_ptr<X86Program>(
        new X86Program(core, file_name(request.dos_path), std::move(file), std::move(*plan)));
}

std::uint8_t X86Program::run(ProgramContext& context) {
    const auto start = place_image(machine_cpu(context.cpu()), plan_, context.psp_segment());
    if (!start) {
        throw ProgramNotLoaded{code_of(start.error())};
    }
    core_.run_program(*start, name_);
    return 0;
}

namespace {

ProgramRegisters load_com(Cpu& cpu, const LoadPlan& plan, std::uint16_t psp, std::uint16_t block) {
    const std::uint32_t available = std::uint32_t(block) * paragraph_bytes;
    // The last 2 bytes are kept for the zero word: a full segment leaves 65,536 - 256 - 2 = 65,278
    // bytes for the image.
    const std::uint32_t room = std::min(available, segment_bytes) - com_origin - 2;
    const auto image = plan.module.first(std::min<std::size_t>(plan.module.size(), room));
    cpu.memory().write_block(FarPtr{psp, com_origin}, image);
    ProgramRegisters start;
    start.cs = start.ds = start.es = start.ss = psp;
    start.ip = com_origin;
    // In a block of 0800h paragraphs, 32,768 bytes, the stack starts at 7FFEh instead.
    start.sp = available >= segment_bytes ? com_stack_top : std::uint16_t(available - 2);
    cpu.memory().write16(FarPtr{psp, start.sp}, 0);
    return start;
}

ProgramRegisters load_exe(Cpu& cpu, const LoadPlan& plan, std::uint16_t psp, std::uint16_t block) {
    Memory& memory = cpu.memory();
    const auto load_segment = std::uint16_t(psp + prefix::paragraphs);
    memory.write_block(FarPtr{load_segment, 0}, plan.module);
    for (const Relocation& relocation : plan.relocations) {
        const FarPtr at{std::uint16_t(load_segment + relocation.segment), relocation.offset};
        // The word holds a segment counted from the module's start; with the load segment at
        // 1010h, 0020h becomes 1030h.
        memory.write16(at, std::uint16_t(memory.read16(at) + load_segment));
    }
    // DOS keeps for the program what its header asks at most, of what there is.
    const std::uint32_t wanted = prefix::paragraphs + paragraphs_for(plan.module.size()) +
                                 std::uint32_t(plan.maximum_paragraphs);
    // Summed in 32 bits, since a maximum of FFFFh would overflow 16; such a header keeps the whole
    // block.
    const auto kept = std::uint16_t(std::min<std::uint32_t>(wanted, block));
    if (kept < block) {
        Registers registers;
        registers.set_ah(resize_block);
        registers.es = psp;
        registers.bx = kept;
        cpu.interrupt(dos_interrupt, registers);
        // The prefix records where the program's memory ends, so it has to follow the cut.
        memory.write16(FarPtr{psp, prefix::memory_top}, std::uint16_t(psp + kept));
    }
    ProgramRegisters start;
    start.ds = start.es = psp;
    start.ss = std::uint16_t(load_segment + plan.ss);
    start.sp = plan.sp;
    start.cs = std::uint16_t(load_segment + plan.cs);
    start.ip = plan.ip;
    return start;
}

} // namespace

Expected<ProgramRegisters> place_image(Cpu& cpu, const LoadPlan& plan, std::uint16_t psp) {
    const std::uint16_t block = block_paragraphs_of(cpu.memory(), psp);
    const std::uint32_t module_paragraphs = paragraphs_for(plan.module.size());
    // Checked before anything is written, so a refusal leaves the block as it was.
    if (prefix::paragraphs + module_paragraphs + plan.minimum_paragraphs > block) {
        return DosError::insufficient_memory;
    }
    return plan.exe ? load_exe(cpu, plan, psp, block) : load_com(cpu, plan, psp, block);
}

} // namespace pc::x86
