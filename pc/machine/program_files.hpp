#pragma once
// What program stands behind a file that DOS is asked to run: the command interpreter
// stand-in for COMMAND.COM, a module archive for a self-extracting or plain archive under the
// names the suite runs them by, and for any other file its own x86 code on the processor core.
#include "pc/board/machine_config.hpp"
#include "pc/dos/program_loader.hpp"
#include "pc/x86/core.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pc {

struct ProgramFiles {
    // What a module archive's unpacker spends on each byte it writes.
    std::uint32_t unpacking_cycles_per_byte = 0;
    // The names a module archive runs under (MachineConfig::module_archive_names).
    std::optional<std::vector<std::string>> module_archive_names;
    // Programs of ours by file name, looked at first (MachineConfig::named_programs).
    std::vector<NamedProgram> named_programs;
};

std::unique_ptr<Program> load_program_file(const LoadRequest& request, const ProgramFiles& files,
                                           x86::Core& core);

} // namespace pc
