// Archive extraction as the installer runs it: the input is A:\WENKME.EXE, run through the
// command interpreter with -O into drive C:. Nothing outside C:'s folder may change. An input
// with no archive's signature is no archive: DOS runs it as x86 code, which the x86 target
// covers, so it is passed over here.
#include "dos_programs/archive/extract.hpp"
#include "dos_programs/shell/command_interpreter.hpp"
#include "fuzz_support.hpp"

#include <iterator>

namespace {

namespace fs = std::filesystem;

// What lies beside the drives: one file, which no run may touch.
constexpr std::string_view sentinel_text = "outside every drive";

void require_untouched(const fuzz::ScratchFolder& scratch, std::string_view archive) {
    const auto entries = std::distance(fs::directory_iterator(scratch.path()), {});
    const bool untouched = entries == 3 && scratch.read("OUTSIDE.TXT") == sentinel_text &&
                           scratch.read("a/WENKME.EXE") == archive &&
                           fs::is_directory(scratch / "c");
    if (!untouched) {
        __builtin_trap(); // a write outside drive C:'s folder
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    if (!pc::archive::is_module_archive(bytes) && !pc::archive::holds_archive_signature(bytes)) {
        return 0;
    }
    const fuzz::ScratchFolder scratch;
    const std::string_view archive = fuzz::text_of(data, size);
    scratch.write("a/WENKME.EXE", archive);
    scratch.write("OUTSIDE.TXT", sentinel_text);
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('A', scratch.path() / "a"));
    options.machine.drives.push_back(fuzz::drive_on('C', scratch.folder("c")));
    options.machine.current_drive = 'C';
    fuzz::run(options, {}, std::make_unique<pc::CommandInterpreter>(), "C:\\COMMAND.COM",
              " /C A:WENKME -O");
    require_untouched(scratch, archive);
    return 0;
}
