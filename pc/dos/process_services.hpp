#pragma once
// Programs and memory: load and execute (4Bh; 01h: load only, as debuggers use it; 03h: an
// overlay), terminate (4Ch, 00h, interrupt
// 20h), the exit status (4Dh), the memory functions (48h, 49h, 4Ah, 58h), the program segment
// prefix (50h, 51h, 62h) and the disk transfer area (1Ah, 2Fh).
//
// A program started gets an environment block (a copy of its parent's unless the parameter
// block names one), and a prefix at the start of the largest free block, all of which it owns,
// as DOS gives an EXE that asks for the most; it needs that block to hold at least its prefix,
// its code area (for the stubs of its own interrupt routines) and 64 KiB, like a real program of
// its kind. It inherits its parent's handles. However it ends (returning from its code, 4Ch,
// Abort after a critical error, Ctrl-C) DOS closes its files, takes back its memory and the
// interrupt routines in it, puts back the vectors 22h to 24h saved in its prefix and returns to
// its parent with the exit code and termination type that 4Dh reports.
#include "pc/core/control_flow.hpp"
#include "pc/core/foreign_code.hpp"
#include "pc/dos/dos_context.hpp"
#include "pc/dos/environment.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/dos/program_loader.hpp"

#include <vector>

namespace pc::dos {

// The far addresses DOS puts into every prefix and into vector 22h.
struct ProcessAddresses {
    FarPtr dispatcher;  // PSP:05h
    FarPtr exec_return; // interrupt 22h while a child runs
};

class ProcessServices {
  public:
    ProcessServices(DosContext& context, FileServices& files, ProcessAddresses addresses);

    void set_loader(ProgramLoader loader) { loader_ = std::move(loader); }
    // The resident command interpreter of a booted machine: its prefix, the master environment
    // and the standard handles. Every program's parent chain ends there.
    void start_shell(const Variables& environment);
    std::uint8_t run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                          std::string_view command_tail);

    void allocate(Registers& registers);            // 48h
    void free(Registers& registers);                // 49h
    void resize(Registers& registers);              // 4Ah
    void strategy(Registers& registers);            // 58h
    void execute(Registers& registers);             // 4Bh
    void terminate(Registers& registers);           // 4Ch
    void terminate_program(Registers& registers);   // 00h, interrupt 20h
    void stay_resident(Registers& registers);       // 31h: DX paragraphs
    void stay_resident_bytes(Registers& registers); // interrupt 27h: DX bytes from the prefix
    void exit_status(Registers& registers);         // 4Dh
    void set_psp(Registers& registers);             // 50h
    void get_psp(Registers& registers);             // 51h, 62h
    void set_transfer_area(Registers& registers);   // 1Ah
    void get_transfer_area(Registers& registers);   // 2Fh

  private:
    // Fails function 4Bh and tells the machine's observers which program DOS could not start.
    void refuse_program(Registers& registers, std::string_view dos_path, DosError error);
    struct Launch {
        std::string dos_path;
        std::string tail;
        std::uint16_t environment = 0; // 0: a copy of the parent's
        FarPtr first_fcb;
        FarPtr second_fcb;
    };
    struct Child {
        std::uint16_t psp = 0;
        std::uint16_t parent = 0;
        FarPtr parent_transfer_area;
    };
    class Ending;
    // A program loaded by 4B01h: when it ends, its caller goes on after that call.
    struct Loaded {
        Child child;
        ForeignCaller caller;
    };

    Expected<ProgramTerminated> run(std::unique_ptr<Program> program, const Launch& launch);
    Expected<Child> prepare(const Launch& launch);
    void write_child_prefix(const Child& child, std::uint16_t environment, std::uint16_t top,
                            const Launch& launch);
    void end(const Child& child);
    void end_resident(const Child& child, std::uint16_t paragraphs);
    void load_overlay_file(Registers& registers);
    void load_without_running(Registers& registers);
    Launch launch_of(FarPtr block) const;
    [[noreturn]] void end_program(const ProgramTerminated& outcome);
    void forget_loaded_by(std::uint16_t psp);
    void return_to_parent(const Child& child);
    Expected<std::unique_ptr<Program>> load(std::string_view text, std::string& dos_path);

    DosContext& context_;
    FileServices& files_;
    ProcessAddresses addresses_;
    ProgramLoader loader_;
    std::uint16_t shell_psp_ = 0;
    std::vector<Loaded> loaded_;
};

} // namespace pc::dos
