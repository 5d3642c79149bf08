/*
 * Chooses the program object for a file DOS is asked to run, first by its bare name and then by
 * its contents. The first test that matches decides: a named program, the command interpreter,
 * then the archive checks. Whatever they leave runs as x86 code on the given core.
 */
#include "pc/machine/program_files.hpp"

#include "dos_programs/archive/extract.hpp"
#include "dos_programs/archive/module_archive_program.hpp"
#include "dos_programs/shell/command_interpreter.hpp"
#include "dos_programs/shell/command_line.hpp"
#include "dos_programs/shell/unrunnable_program.hpp"
#include "pc/x86/x86_program.hpp"

#include <algorithm>

namespace pc {

namespace {
constexpr std::string_view command_interpreter_name = "COMMAND.COM";

// Cuts after the last backslash or colon, so "C:\BIN\run.exe" and "C:run.exe" both give "RUN.EXE".
// The comparisons below are exact, so listed names must be in upper case.
std::string file_name(std::string_view dos_path) {
    const auto separator = dos_path.find_last_of("\\:");
    return shell::to_upper(separator == std::string_view::npos ? dos_path
                                                               : dos_path.substr(separator + 1));
}
} // namespace

std::unique_ptr<Program> load_program_file(const LoadRequest& request, const ProgramFiles& files,
                                           x86::Core& core) {
    const std::string name = file_name(request.dos_path);
    const auto named = std::ranges::find(files.named_programs, name, &NamedProgram::file_name);
    if (named != files.named_programs.end()) {
        return named->make();
    }
    if (name == command_interpreter_name) {
        return std::make_unique<CommandInterpreter>();
    }
    // No list lets any name be an archive; an empty list lets none, and the image is then not
    // examined.
    const bool archive_name =
        !files.module_archive_names ||
        std::ranges::find(*files.module_archive_names, name) != files.module_archive_names->end();
    if (!archive_name) {
        return x86::X86Program::load(core, request);
    }
    const std::uint32_t unpacking_cycles_per_byte = files.unpacking_cycles_per_byte;
    if (archive::is_module_archive(request.image)) {
        if (!request.host_path) {
            return std::make_unique<archive::ImageArchiveProgram>(request.image,
                                                                  unpacking_cycles_per_byte);
        }
        return std::make_unique<archive::ModuleArchiveProgram>(*request.host_path,
                                                               unpacking_cycles_per_byte);
    }
    // Reached only when the image was not accepted as a module archive above.
    if (archive::holds_archive_signature(request.image)) {
        return std::make_unique<UnrunnableProgram>(request.dos_path,
                                                   UnrunnableProgram::damaged_archive);
    }
    return x86::X86Program::load(core, request);
}

} // namespace pc
