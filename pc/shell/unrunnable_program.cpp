#include "pc/shell/unrunnable_program.hpp"

#include "pc/shell/dos_client.hpp"

namespace pc {

std::uint8_t UnrunnableProgram::run(ProgramContext& context) {
    DosClient dos(context);
    dos.write_line(dos_path_ +
                   ": this program cannot run here; only the command interpreter and module "
                   "archives run on this machine");
    return exit_code;
}

} // namespace pc
