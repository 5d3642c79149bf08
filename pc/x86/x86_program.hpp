#pragma once
// A program from a file that is none of ours: DOS has given it its prefix, environment, command
// tail and all free memory; it loads the file's image as DOS does (pc/x86/executable.hpp) and
// runs its x86 code on the core until it ends. It ends through DOS (INT 20h, 21h 00h or 4Ch,
// 31h or INT 27h to stay resident) or, on a fault it has no handler for, with exit code 1 and
// a line on standard error. An .EXE whose module and minimum allocation do not fit is not
// started: the load fails with error 8.
#include "pc/dos/program_loader.hpp"
#include "pc/drives/dos_error.hpp"
#include "pc/x86/core.hpp"
#include "pc/x86/executable.hpp"

#include <string>
#include <vector>

namespace pc::x86 {

// Puts the plan's image into the block of the prefix at `psp` as DOS loads it (a .COM at 100h
// with its stack at the segment's top, an .EXE relocated after the prefix, its block cut to what
// the header asks at most) and gives the registers it starts with; error 8 when the module and
// its minimum allocation do not fit the block.
Expected<ProgramRegisters> place_image(Cpu& cpu, const LoadPlan& plan, std::uint16_t psp);

class X86Program final : public Program {
  public:
    // Null when DOS refuses the file (error 0Bh).
    static std::unique_ptr<X86Program> load(Core& core, const LoadRequest& request);

    std::uint8_t run(ProgramContext& context) override;

  private:
    X86Program(Core& core, std::string name, std::vector<std::uint8_t> file, LoadPlan plan)
        : core_(core), name_(std::move(name)), file_(std::move(file)), plan_(std::move(plan)) {}

    Core& core_;
    std::string name_;
    std::vector<std::uint8_t> file_; // the plan's module points into it
    LoadPlan plan_;
};

} // namespace pc::x86
