/*
 * Prints one line with the program's DOS path, saying that it cannot run, and ends with exit code
 * 1.
 */
#include "pc/shell/unrunnable_program.hpp"

#include "guest/dos_client.hpp"

namespace pc {

std::uint8_t UnrunnableProgram::run(guest::ProgramContext& context) {
    guest::DosClient dos(context);
    dos.write_line(dos_path_ +
                   ": this program cannot run here; only the command interpreter and module "
                   "archives run on this machine");
    return exit_code;
}

} // namespace pc
