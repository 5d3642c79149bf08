/*
 * Starts programs as children of the current one, runs them and restores the parent afterwards,
 * and answers the DOS calls on memory, prefixes and exit status. Two paths share prepare: run
 * executes a program object inside the call and catches its end as an exception, while the
 * load-only call records the child in loaded_ and lets foreign code jump into it. Both finish
 * through end or end_resident, then return_to_parent. The current prefix and transfer area in
 * context_.state tie the calls together, so start_shell has to come first: it supplies the prefix
 * the first program takes as its parent.
 */
#include "pc/dos/process_services.hpp"

#include "guest/dos.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/dos/program_segment_prefix.hpp"
#include "pc/x86/executable.hpp"
#include "pc/x86/x86_program.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

constexpr std::uint8_t terminate_vector = 0x22;
constexpr std::uint8_t break_vector = 0x23;
constexpr std::uint8_t critical_error_vector = 0x24;

// Each program's code area, right after its prefix, holds the stubs of its interrupt routines.
constexpr std::uint16_t code_area_paragraphs = 0x40;
// 0x40 paragraphs of 16 bytes make 1024 bytes, the size handed to the program's context for its
// stubs.
constexpr std::uint16_t code_area_bytes = code_area_paragraphs * paragraph_bytes;
// What a program of the kind needs resident (64 KiB) besides its prefix and code area.
constexpr std::uint16_t resident_paragraphs = 0x1000;
// With DOS's prefix of 0x10 paragraphs this comes to 0x10 + 0x40 + 0x1000 = 0x1050 paragraphs, or
// 66,816 bytes; prepare refuses to start a program when the largest free block is smaller.
constexpr std::uint16_t smallest_program =
    psp::paragraphs + code_area_paragraphs + resident_paragraphs;

// The resident part of the command interpreter and its master environment (at least 256
// bytes, as COMMAND.COM's /E default).
constexpr std::uint16_t shell_paragraphs = 0x0100;
constexpr std::uint16_t smallest_master_environment = 0x0010;

namespace exec_block = guest::exec_block;
constexpr std::uint8_t load_and_execute = 0x00;
constexpr std::uint8_t load_only = 0x01;
constexpr std::uint8_t load_overlay = 0x03;
// What 4B01h hands back in its parameter block: where the loaded program starts.
namespace loaded_block {
constexpr std::uint16_t stack = 0x0E;       // SP, SS
constexpr std::uint16_t entry_point = 0x12; // IP, CS
} // namespace loaded_block
// The overlay's parameter block: where it goes and what its relocations add.
namespace overlay_block {
constexpr std::uint16_t load_segment = 0x00;
constexpr std::uint16_t relocation_factor = 0x02;
} // namespace overlay_block

namespace strategy_function {
constexpr std::uint8_t get = 0x00;
constexpr std::uint8_t set = 0x01;
constexpr std::uint8_t get_upper_link = 0x02;
constexpr std::uint8_t set_upper_link = 0x03;
} // namespace strategy_function
// Masks off bits 6 and 7, with which DOS 5 asks for upper memory. BX = 0x81 thus becomes 1, best
// fit, and is accepted.
constexpr std::uint16_t strategy_bits = 0x3F;
constexpr std::uint16_t highest_strategy = 2;

// Gives the reason text for a MachineRefused, which start_shell and run_root throw. Errors without
// words of their own show their DOS number.
std::string why_not_started(DosError error) {
    switch (error) {
    case DosError::insufficient_memory: return "not enough conventional memory";
    case DosError::invalid_environment: return "the environment is larger than 32 KiB";
    default: break;
    }
    return "DOS error " + std::to_string(code_of(error));
}

// The owner name DOS 4+ writes into a program's memory control blocks: the file name without
// its extension.
std::string owner_name(std::string_view dos_path) {
    // The colon counts as a separator, so both C:\GAMES\PLAY.EXE and C:PLAY.EXE give PLAY. A name
    // without a dot is kept whole, because substr accepts the npos that find then returns.
    const auto start = dos_path.find_last_of("\\:/");
    std::string_view name = start == std::string_view::npos ? dos_path : dos_path.substr(start + 1);
    return std::string(name.substr(0, name.find('.')));
}

// Widens the segment before multiplying, since the result needs 20 bits: segment 0x1234 becomes
// 0x12340.
std::uint32_t linear_of(std::uint16_t segment) {
    return std::uint32_t(segment) * paragraph_bytes;
}

} // namespace

// Undoes what a program's start did, however it ended; a stop of the whole machine unwinds
// through here too, so no routine of a program outlives it.
class ProcessServices::Ending {
  public:
    // Create this once prepare has succeeded, for from then on there is a child to undo. The child
    // is copied, while the services must outlive this object.
    Ending(ProcessServices& services, Child child) : services_(services), child_(child) {}
    ~Ending() {
        // Reached with ended_ still false when an exception that run does not catch passes
        // through; the child is then ended as if it had not stayed resident.
        if (!ended_) {
            services_.end(child_);
        }
    }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    void now() {
        // Set before the call, so that the destructor does not end the same child a second time.
        ended_ = true;
        services_.end(child_);
    }
    void resident(std::uint16_t paragraphs) {
        ended_ = true;
        services_.end_resident(child_, paragraphs);
    }

  private:
    ProcessServices& services_;
    Child child_;
    bool ended_ = false;
};

ProcessServices::ProcessServices(DosContext& context, FileServices& files,
                                 ProcessAddresses addresses)
    : context_(context), files_(files), addresses_(addresses) {}

// Call this once memory control blocks exist and before any program runs: it sets shell_psp_, the
// current prefix and the transfer area that later starts build on.
void ProcessServices::start_shell(const Variables& environment) {
    // The system owns the block at first because its proper owner is the block's own segment,
    // which is unknown until the allocation returns. The result is tested further down, together
    // with that of the environment.
    const auto block = context_.arena.allocate(shell_paragraphs, mcb::system_owner);
    const std::string strings = environment_strings(environment);
    // Tested before the size is turned into paragraphs, so an oversized environment is reported as
    // such and not as a shortage of memory.
    if (environment_size(strings, {}) > largest_environment) {
        throw MachineRefused{why_not_started(DosError::invalid_environment)};
    }
    const auto environment_paragraphs =
        std::max(smallest_master_environment, paragraphs_for(environment_size(strings, {})));
    const auto master = context_.arena.allocate(environment_paragraphs, mcb::system_owner);
    if (!block || !master) {
        throw MachineRefused{"conventional memory too small for DOS"};
    }
    shell_psp_ = *block;
    context_.arena.set_owner(*block, shell_psp_);
    context_.arena.set_owner(*master, shell_psp_);
    context_.arena.set_name(*block, "COMMAND");
    // Clears the whole block, including the room beyond the strings, so nothing left over in
    // memory can be read as further variables.
    context_.memory.fill(FarPtr{*master, 0}, 0,
                         std::size_t(environment_paragraphs) * paragraph_bytes);
    write_environment(context_.memory, *master, strings, {});
    const Board& board = context_.board;
    // The shell is its own parent, which is how the chain of parents ends. The version word holds
    // the major number in its low byte: DOS 3.30 gives 0x1E03.
    write_prefix(context_.memory,
                 PrefixContents{shell_psp_, std::uint16_t(shell_psp_ + shell_paragraphs),
                                shell_psp_, *master,
                                std::uint16_t(board.config.dos_minor << 8 | board.config.dos_major),
                                addresses_.dispatcher, board.vector(terminate_vector),
                                board.vector(break_vector), board.vector(critical_error_vector)});
    files_.install_standard_handles(shell_psp_);
    context_.state.current_psp = shell_psp_;
    context_.state.transfer_area = FarPtr{shell_psp_, psp::command_tail};
}

// ---- starting and ending

void ProcessServices::write_child_prefix(const Child& child, std::uint16_t environment,
                                         std::uint16_t top, const Launch& launch) {
    Board& board = context_.board;
    // The saved interrupt 22h address is exec_return, not the vector in force. end_program later
    // compares this field with exec_return to see whether a caller has put in an address of its
    // own.
    write_prefix(context_.memory,
                 PrefixContents{child.psp, top, child.parent, environment,
                                std::uint16_t(board.config.dos_minor << 8 | board.config.dos_major),
                                addresses_.dispatcher, addresses_.exec_return,
                                board.vector(break_vector), board.vector(critical_error_vector)});
    write_command_tail(context_.memory, child.psp, launch.tail);
    // One buffer serves both file control blocks, so it has the longer length of the second. A
    // null pointer skips the copy and leaves what write_prefix put there.
    std::array<std::uint8_t, psp::second_fcb_length> fcb{};
    if (!launch.first_fcb.is_null()) {
        context_.memory.read_block(launch.first_fcb, std::span(fcb).first(psp::first_fcb_length));
        context_.memory.write_block(FarPtr{child.psp, psp::first_fcb},
                                    std::span(fcb).first(psp::first_fcb_length));
    }
    if (!launch.second_fcb.is_null()) {
        context_.memory.read_block(launch.second_fcb, fcb);
        context_.memory.write_block(FarPtr{child.psp, psp::second_fcb}, fcb);
    }
    files_.inherit_handles(child.parent, child.psp);
    // The vectors in force when the program started come back when it ends; 22h leads back here.
    board.set_vector(terminate_vector, addresses_.exec_return);
}

// Builds the child's memory and prefix but does not make it current; the callers do that once
// nothing more can fail. An error gives back what was allocated up to then.
Expected<ProcessServices::Child> ProcessServices::prepare(const Launch& launch) {
    const std::uint16_t parent = context_.state.current_psp;
    // Segment 0 in the parameter block means inheritance: the source is then the environment whose
    // segment stands in the parent's prefix.
    const std::uint16_t source = launch.environment != 0
                                     ? launch.environment
                                     : context_.memory.read16(FarPtr{parent, psp::environment});
    // Read before anything is allocated, so a bad environment leaves nothing to undo.
    const auto strings = read_environment_strings(context_.memory, source);
    if (!strings) {
        return DosError::invalid_environment;
    }
    MemoryArena& arena = context_.arena;
    // The environment is allocated before the largest block is measured, because the program takes
    // that block whole and would leave no room for it. Its size includes the program's path, which
    // DOS stores after the strings.
    const auto environment =
        arena.allocate(paragraphs_for(environment_size(*strings, launch.dos_path)), parent);
    if (!environment) {
        return environment.error();
    }
    const auto largest = arena.largest_free();
    if (!largest || *largest < smallest_program) {
        arena.release(*environment);
        return largest ? DosError::insufficient_memory : largest.error();
    }
    const auto block = arena.allocate(*largest, parent);
    if (!block) {
        arena.release(*environment);
        return block.error();
    }
    // The block's segment is the child's prefix and identifies it from here on. The parent's
    // transfer area is saved now, since starting the child replaces it in the shared state.
    const Child child{*block, parent, context_.state.transfer_area};
    // Both blocks were allocated in the parent's name because the child's segment was not yet
    // known. Handing them over lets end find and release them by owner.
    arena.set_owner(*environment, child.psp);
    arena.set_owner(child.psp, child.psp);
    arena.set_name(child.psp, owner_name(launch.dos_path));
    write_environment(context_.memory, *environment, *strings, launch.dos_path);
    // The memory top is the first segment past the block: a prefix at 0x1000 with 0x8F00
    // paragraphs gives 0x9F00.
    write_child_prefix(child, *environment, std::uint16_t(child.psp + *largest), launch);
    return child;
}

// The order matters: files close while the prefix is intact, and routines are removed while the
// blocks still show their owner. return_to_parent reads the vectors from the prefix after its
// release, so nothing may allocate or write there in between.
void ProcessServices::end(const Child& child) {
    files_.close_all(child.psp);
    Cpu& cpu = context_.cpu;
    // The program's own routines go with its memory: those in its code area in any case, and any
    // in the other blocks it owns.
    cpu.remove_handlers_in(linear_of(child.psp),
                           linear_of(child.psp + psp::paragraphs + code_area_paragraphs) - 1);
    if (const auto blocks = context_.arena.blocks()) {
        for (const auto& block : *blocks) {
            if (block.owner == child.psp) {
                // The range includes its last byte, hence the minus one: a block from segment
                // 0x2000 to 0x2010 covers 0x20000 to 0x200FF.
                cpu.remove_handlers_in(linear_of(block.segment()),
                                       std::uint32_t(block.end()) * paragraph_bytes - 1);
            }
        }
    }
    context_.arena.release_owned_by(child.psp);
    forget_loaded_by(child.psp);
    return_to_parent(child);
}

// What a program loaded without running leaves when its caller ends first.
void ProcessServices::forget_loaded_by(std::uint16_t psp) {
    // Matches on the parent, not the child. A record left behind could later match a new program
    // at the same segment and resume a caller that is gone.
    std::erase_if(loaded_, [&](const Loaded& loaded) { return loaded.child.parent == psp; });
}

// A resident program keeps its memory, its open files and its routines: only the vectors of
// its start come back and its parent goes on.
void ProcessServices::end_resident(const Child& child, std::uint16_t paragraphs) {
    std::uint16_t largest = 0;
    // The prefix is kept even when fewer paragraphs are asked for, because the vectors are still
    // to be read from it and the open files belong to it. A request for 0 keeps the prefix alone.
    const auto kept = std::max<std::uint16_t>(paragraphs, psp::paragraphs);
    // When the resize fails, the block and the memory top in the prefix stay as they were, and the
    // program still ends as resident.
    if (context_.arena.resize(child.psp, kept, largest) == DosError::none) {
        context_.memory.write16(FarPtr{child.psp, psp::memory_top},
                                std::uint16_t(child.psp + kept));
    }
    forget_loaded_by(child.psp);
    return_to_parent(child);
}

// Common last step of both kinds of ending. The vectors come from the child's prefix in emulated
// memory, the parent's prefix and transfer area from the Child record.
void ProcessServices::return_to_parent(const Child& child) {
    Board& board = context_.board;
    const Memory& memory = context_.memory;
    board.set_vector(terminate_vector, memory.read_far(FarPtr{child.psp, psp::terminate_vector}));
    board.set_vector(break_vector, memory.read_far(FarPtr{child.psp, psp::break_vector}));
    board.set_vector(critical_error_vector,
                     memory.read_far(FarPtr{child.psp, psp::critical_error_vector}));
    context_.state.current_psp = child.parent;
    context_.state.transfer_area = child.parent_transfer_area;
}

Expected<ProgramTerminated> ProcessServices::run(std::unique_ptr<Program> program,
                                                 const Launch& launch) {
    const auto child = prepare(launch);
    if (!child) {
        return child.error();
    }
    // Switched after prepare, which takes the current prefix as the parent. The transfer area
    // moves to the child's command tail, the DOS default at offset 80h.
    context_.state.current_psp = child->psp;
    context_.state.transfer_area = FarPtr{child->psp, psp::command_tail};
    Ending ending(*this, *child);
    MachineEvents& events = context_.board.events;
    events.notify(&MachineObserver::program_started, std::string_view(launch.dos_path),
                  std::string_view(launch.tail));
    ProgramContext program_context(context_.cpu, child->psp,
                                   FarPtr{std::uint16_t(child->psp + psp::paragraphs), 0},
                                   code_area_bytes);
    ProgramTerminated outcome;
    try {
        // A program can end by returning its exit code here or by a ProgramTerminated thrown from
        // a DOS call deep inside it; both become the same outcome.
        outcome = ProgramTerminated{program->run(program_context), TerminationType::normal};
    } catch (const ProgramTerminated& terminated) {
        outcome = terminated;
    } catch (const ProgramNotLoaded& refused) {
        // The program turned out not to be loadable after its memory was set up. The child is
        // undone and the parent sees an error from 4Bh, with the stored exit status untouched.
        ending.now();
        return DosError(refused.dos_error);
    }
    if (outcome.type == TerminationType::resident) {
        ending.resident(outcome.resident_paragraphs);
    } else {
        ending.now();
    }
    program.reset();
    // Termination type in the high byte, exit code in the low byte, as 4Dh returns them: type 3
    // with code 5 gives 0x0305.
    context_.state.exit_status =
        std::uint16_t(std::uint16_t(outcome.type) << 8 | outcome.exit_code);
    events.notify(&MachineObserver::program_ending, outcome.type);
    events.notify(&MachineObserver::program_ended, outcome.exit_code);
    return outcome;
}

std::uint8_t ProcessServices::run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                                       std::string_view command_tail) {
    // Makes the shell the parent. With environment 0 in the launch, the program gets a copy of the
    // master environment.
    context_.state.current_psp = shell_psp_;
    const auto outcome = run(std::move(program),
                             Launch{std::string(dos_path), std::string(command_tail), 0, {}, {}});
    if (!outcome) {
        // No calling program exists to receive a DOS error here, so a failed start is thrown as a
        // refusal of the machine.
        throw MachineRefused{"DOS cannot start " + std::string(dos_path) + ": " +
                             why_not_started(outcome.error())};
    }
    return outcome->exit_code;
}

// Finds and reads the file, then lets the loader turn it into a program object. The caller's
// dos_path receives the resolved path, which run uses for the environment and the owner name.
Expected<std::unique_ptr<Program>> ProcessServices::load(std::string_view text,
                                                         std::string& dos_path) {
    const auto location = context_.paths.locate_existing(text, DosError::file_not_found);
    if (!location) {
        return location.error();
    }
    const auto image = files_.read_file(*location);
    if (!image) {
        return image.error();
    }
    dos_path = location->path.text();
    std::optional<std::filesystem::path> host_path;
    // A virtual file has no file on the host, so the loader gets the image without a host path.
    if (!location->entry->virtual_file) {
        host_path = location->drive->volume().host_path(location->entry->place);
    }
    // A machine without a loader and a loader that does not know the image end alike, in
    // invalid_format.
    auto program = loader_ ? loader_(LoadRequest{dos_path, host_path, *image}) : nullptr;
    if (!program) {
        return DosError::invalid_format;
    }
    return program;
}

// 4B03h: the file's load module at the block's segment, its relocations by the block's factor;
// nothing runs, as the family's linkers' overlay managers expect.
void ProcessServices::load_overlay_file(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    if (!text) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    const auto location = context_.paths.locate_existing(*text, DosError::file_not_found);
    if (!location) {
        return context_.errors.fail(registers, location.error());
    }
    const auto image = files_.read_file(*location);
    if (!image) {
        return context_.errors.fail(registers, image.error());
    }
    const auto plan = x86::plan_load(*image);
    if (!plan) {
        return context_.errors.fail(registers, DosError::invalid_format);
    }
    Memory& memory = context_.memory;
    const FarPtr block{registers.es, registers.bx};
    // The caller supplies memory it already holds: no block is allocated, no prefix is built and
    // the current program stays current.
    const std::uint16_t segment = memory.read16(block.plus(overlay_block::load_segment));
    const std::uint16_t factor = memory.read16(block.plus(overlay_block::relocation_factor));
    memory.write_block(FarPtr{segment, 0}, plan->module);
    // The module must be in place first, as the relocated words lie inside it. With segment and
    // factor 0x3000, a relocation at 0002:0010 patches the word at 3002:0010, turning 0x0005 into
    // 0x3005; sums wrap at 16 bits.
    for (const x86::Relocation& relocation : plan->relocations) {
        const FarPtr at{std::uint16_t(segment + relocation.segment), relocation.offset};
        memory.write16(at, std::uint16_t(memory.read16(at) + factor));
    }
    ExtendedError::succeed(registers);
}

// Reads the parameter block that 4B00h and 4B01h share. The path is not in it, so dos_path stays
// empty for the caller to fill.
ProcessServices::Launch ProcessServices::launch_of(FarPtr block) const {
    const Memory& memory = context_.memory;
    Launch launch;
    launch.environment = memory.read16(block.plus(exec_block::environment));
    launch.first_fcb = memory.read_far(block.plus(exec_block::first_fcb));
    launch.second_fcb = memory.read_far(block.plus(exec_block::second_fcb));
    const FarPtr tail = memory.read_far(block.plus(exec_block::command_tail));
    // The count byte comes from the program, so it is capped at what a prefix can hold. A carriage
    // return ends the tail sooner: count 5 with " A", a return and two more characters gives " A".
    const std::uint8_t length = std::min<std::uint8_t>(memory.read8(tail), psp::longest_tail);
    for (std::uint16_t i = 0; i < length; ++i) {
        const char c = char(memory.read8(tail.plus(std::uint16_t(1 + i))));
        if (c == char(carriage_return)) {
            break;
        }
        launch.tail += c;
    }
    return launch;
}

// 4B01h: the program loaded as 4B00h loads it, its prefix the current one and its start in the
// caller's block; the caller runs it (or not) itself.
void ProcessServices::load_without_running(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    if (!text) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    const auto location = context_.paths.locate_existing(*text, DosError::file_not_found);
    if (!location) {
        return context_.errors.fail(registers, location.error());
    }
    const auto image = files_.read_file(*location);
    if (!image) {
        return context_.errors.fail(registers, image.error());
    }
    // The image is checked before prepare, so a file of the wrong format costs no memory and
    // changes no vector.
    const auto plan = x86::plan_load(*image);
    if (!plan) {
        return context_.errors.fail(registers, DosError::invalid_format);
    }
    const FarPtr block{registers.es, registers.bx};
    Launch launch = launch_of(block);
    launch.dos_path = location->path.text();
    const auto child = prepare(launch);
    if (!child) {
        return context_.errors.fail(registers, child.error());
    }
    const auto start = x86::place_image(context_.cpu, *plan, child->psp);
    if (!start) {
        // No Ending guards this path, since the child must outlive the call. A failed placement
        // therefore has to end the child here, which also restores the parent's state.
        end(*child);
        return context_.errors.fail(registers, start.error());
    }
    Memory& memory = context_.memory;
    memory.write_far(block.plus(loaded_block::stack), FarPtr{start->ss, start->sp});
    memory.write_far(block.plus(loaded_block::entry_point), FarPtr{start->cs, start->ip});
    context_.state.current_psp = child->psp;
    context_.state.transfer_area = FarPtr{child->psp, psp::command_tail};
    // Records where the caller goes on, for end_program to use. New records go to the back, so
    // nested loads end in reverse order.
    if (const ForeignCode* code = context_.cpu.foreign_code()) {
        if (const auto caller = code->caller()) {
            loaded_.push_back(Loaded{*child, *caller});
        }
    }
    ExtendedError::succeed(registers);
}

void ProcessServices::execute(Registers& registers) {
    if (registers.al() == load_overlay) {
        return load_overlay_file(registers);
    }
    if (registers.al() == load_only) {
        return load_without_running(registers);
    }
    if (registers.al() != load_and_execute) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    if (!text) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    Launch launch = launch_of(FarPtr{registers.es, registers.bx});
    auto program = load(*text, launch.dos_path);
    if (!program) {
        return refuse_program(registers, *text, program.error());
    }
    // The child runs to its end within this call, so the registers report success after it has
    // finished and its parent is current again.
    const auto outcome = run(std::move(*program), launch);
    if (!outcome) {
        return refuse_program(registers, *text, outcome.error());
    }
    ExtendedError::succeed(registers);
}

void ProcessServices::refuse_program(Registers& registers, std::string_view dos_path,
                                     DosError error) {
    // Observers get the path as the calling program wrote it, since the resolved one may not exist
    // when the file was not found.
    context_.board.events.notify(&MachineObserver::program_refused, dos_path, code_of(error));
    context_.errors.fail(registers, error);
}

// A program that 4B01h loaded ends to its caller, which goes on after that call with its stack
// of then (or where the caller set the program's terminate address); any other ends its run.
void ProcessServices::end_program(const ProgramTerminated& outcome) {
    const ForeignCode* code = context_.cpu.foreign_code();
    // The record applies when it is the newest, belongs to the current program and foreign code is
    // running with a caller to leave. Otherwise the thrown outcome unwinds to run, which ends the
    // child.
    if (loaded_.empty() || loaded_.back().child.psp != context_.state.current_psp ||
        code == nullptr || !code->caller()) {
        throw outcome;
    }
    // Copied because pop_back destroys the record, while its child and caller are still needed
    // below.
    const Loaded loaded = loaded_.back();
    loaded_.pop_back();
    // Read before the ending gives the prefix's memory back.
    const FarPtr terminate_address =
        context_.memory.read_far(FarPtr{loaded.child.psp, psp::terminate_vector});
    if (outcome.type == TerminationType::resident) {
        end_resident(loaded.child, outcome.resident_paragraphs);
    } else {
        end(loaded.child);
    }
    context_.state.exit_status =
        std::uint16_t(std::uint16_t(outcome.type) << 8 | outcome.exit_code);
    // An address still equal to exec_return was not changed since the load, so execution goes on
    // after the 4B01h call. A different one is taken as the place to resume, with the same saved
    // stack.
    const FarPtr resume =
        terminate_address == addresses_.exec_return ? loaded.caller.resume : terminate_address;
    throw ResumeForeign{ForeignCaller{resume, loaded.caller.stack}};
}

void ProcessServices::terminate(Registers& registers) {
    end_program(ProgramTerminated{registers.al(), TerminationType::normal});
}

void ProcessServices::terminate_program(Registers&) {
    // These older calls carry no exit code, so 4Dh will report 0.
    end_program(ProgramTerminated{0, TerminationType::normal});
}

void ProcessServices::stay_resident(Registers& registers) {
    end_program(ProgramTerminated{registers.al(), TerminationType::resident, registers.dx});
}

void ProcessServices::stay_resident_bytes(Registers& registers) {
    // Rounds up so that a partly used paragraph is kept: 0x101 bytes need 0x11 paragraphs. The
    // 32-bit sum lets DX = 0xFFFF give 0x1000 rather than wrap to 0.
    const auto paragraphs =
        std::uint16_t((std::uint32_t(registers.dx) + paragraph_bytes - 1) / paragraph_bytes);
    end_program(ProgramTerminated{0, TerminationType::resident, paragraphs});
}

void ProcessServices::exit_status(Registers& registers) {
    // DOS reports an exit status once.
    registers.ax = context_.state.exit_status;
    context_.state.exit_status = 0;
    ExtendedError::succeed(registers);
}

// ---- memory

void ProcessServices::allocate(Registers& registers) {
    // The current prefix becomes the owner, which is how end later finds the block and releases it
    // with the program.
    const auto segment = context_.arena.allocate(registers.bx, context_.state.current_psp);
    if (!segment) {
        // With this error DOS also reports the largest free block in BX, so programs ask for
        // 0xFFFF paragraphs to learn the size. Other errors leave BX alone.
        if (segment.error() == DosError::insufficient_memory) {
            registers.bx = *context_.arena.largest_free();
        }
        return context_.errors.fail(registers, segment.error());
    }
    registers.ax = *segment;
    ExtendedError::succeed(registers);
}

void ProcessServices::free(Registers& registers) {
    const DosError error = context_.arena.release(registers.es);
    if (error != DosError::none) {
        return context_.errors.fail(registers, error);
    }
    ExtendedError::succeed(registers);
}

void ProcessServices::resize(Registers& registers) {
    std::uint16_t largest = 0;
    // A program started here owns what was the largest free block, so it usually has to shrink it
    // with this call before 4Bh finds room for a child.
    const DosError error = context_.arena.resize(registers.es, registers.bx, largest);
    if (error != DosError::none) {
        if (error == DosError::insufficient_memory) {
            registers.bx = largest;
        }
        return context_.errors.fail(registers, error);
    }
    ExtendedError::succeed(registers);
}

void ProcessServices::strategy(Registers& registers) {
    switch (registers.al()) {
    case strategy_function::get:
        registers.ax = std::uint16_t(context_.arena.strategy());
        return ExtendedError::succeed(registers);
    case strategy_function::set:
        // DOS numbers first, best and last fit 0, 1 and 2. A higher value leaves the switch for
        // the common failure at the end, with the strategy unchanged.
        if ((registers.bx & strategy_bits) > highest_strategy) {
            break;
        }
        context_.arena.set_strategy(FitStrategy(registers.bx & strategy_bits));
        return ExtendedError::succeed(registers);
    case strategy_function::get_upper_link:
        registers.set_al(0); // no upper memory: never linked
        return ExtendedError::succeed(registers);
    case strategy_function::set_upper_link:
        // Unlinking upper memory asks for the state that already holds, so it succeeds without
        // doing anything; a request to link it fails.
        if (registers.bx == 0) {
            return ExtendedError::succeed(registers);
        }
        break;
    default: break;
    }
    context_.errors.fail(registers, DosError::invalid_function);
}

// ---- prefix and transfer area

void ProcessServices::set_psp(Registers& registers) {
    // Switches the current program without starting or ending one. Later allocations belong to
    // this prefix, a program started next has it as parent, and end_program compares it with the
    // newest loaded child.
    context_.state.current_psp = registers.bx;
}

void ProcessServices::get_psp(Registers& registers) {
    registers.bx = context_.state.current_psp;
}

void ProcessServices::set_transfer_area(Registers& registers) {
    // The address belongs to the machine's state, not to a prefix; prepare saves it in the Child
    // record and return_to_parent puts it back.
    context_.state.transfer_area = FarPtr{registers.ds, registers.dx};
}

void ProcessServices::get_transfer_area(Registers& registers) {
    registers.es = context_.state.transfer_area.segment;
    registers.bx = context_.state.transfer_area.offset;
}

} // namespace pc::dos
