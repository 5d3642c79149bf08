/*
 * Writes the program's DOS path and the stored reason, then ends with exit_code.
 */
#include "dos_programs/shell/unrunnable_program.hpp"

#include "guest/dos_client.hpp"

namespace pc {

std::uint8_t UnrunnableProgram::run(guest::ProgramContext& context) {
    guest::DosClient dos(context);
    dos.write_line(dos_path_ + ": " + std::string(why_));
    return exit_code;
}

} // namespace pc
