#pragma once
// What program stands behind a file that DOS is asked to run: the command interpreter
// stand-in for COMMAND.COM, a module archive for a self-extracting or plain archive, and for
// any other file its own x86 code on the processor core.
#include "pc/dos/program_loader.hpp"
#include "pc/x86/core.hpp"

namespace pc {

// `unpacking_cycles_per_byte`: what a module archive's unpacker spends on each byte it writes.
std::unique_ptr<Program> load_program_file(const LoadRequest& request,
                                           std::uint32_t unpacking_cycles_per_byte,
                                           x86::Core& core);

} // namespace pc
