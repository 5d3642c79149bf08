// Archive extraction as the installer runs it: the input is A:\WENKME.EXE, run through the
// command interpreter with -O into drive C:. Nothing outside C:'s folder may change.
#include "fuzz_support.hpp"
#include "pc/shell/command_interpreter.hpp"

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What lies beside the drives: one file, which no run may touch.
constexpr std::string_view sentinel_text = "outside every drive";

void require_untouched(const fs::path& scratch, std::string_view archive) {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch)) {
        ++entries;
    }
    const bool untouched = entries == 3 && contents(scratch / "OUTSIDE.TXT") == sentinel_text &&
                           contents(scratch / "a" / "WENKME.EXE") == archive &&
                           fs::is_directory(scratch / "c");
    if (!untouched) {
        __builtin_trap(); // a write outside drive C:'s folder
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder scratch;
    const std::string_view archive = fuzz::text_of(data, size);
    fs::create_directory(scratch.path() / "a");
    fs::create_directory(scratch.path() / "c");
    std::ofstream(scratch.path() / "a" / "WENKME.EXE", std::ios::binary) << archive;
    std::ofstream(scratch.path() / "OUTSIDE.TXT", std::ios::binary) << sentinel_text;
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('A', scratch.path() / "a"));
    options.machine.drives.push_back(fuzz::drive_on('C', scratch.path() / "c"));
    options.machine.current_drive = 'C';
    fuzz::run(options, {}, std::make_unique<pc::CommandInterpreter>(), "C:\\COMMAND.COM",
              " /C A:WENKME -O");
    require_untouched(scratch.path(), archive);
    return 0;
}
