#pragma once
// What the fuzz targets share: the input as text and a headless run of a program on a machine
// that stops after a few emulated seconds. Folders of their own and programs made of a function
// come from the tests' support.
#include "frontend/headless_driver.hpp"
#include "support/program_of.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

using ScratchFolder = wenk_test::TempFolder;
using wenk_test::ProgramOf;

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Long enough for a script or an archive to do its work, short enough for many runs a second.
inline constexpr std::uint64_t fuzz_run_ticks = 60;

inline frontend::RunOptions headless_options() {
    frontend::RunOptions options;
    options.driver.headless = true;
    options.machine.max_ticks = fuzz_run_ticks;
    return options;
}

inline pc::DriveSpec drive_on(char letter, const std::filesystem::path& folder) {
    pc::DriveSpec drive;
    drive.letter = letter;
    drive.host_folder = folder;
    return drive;
}

// Runs the program headless; however the run ends, it ends in an outcome (a crash or a
// sanitizer report is what the fuzzer looks for).
inline frontend::RunOutcome run(const frontend::RunOptions& options,
                                std::vector<frontend::ScriptItem> script,
                                std::unique_ptr<guest::Program> program, std::string_view dos_path,
                                std::string_view tail = {}) {
    return frontend::run_headless(options, std::move(script), std::move(program), dos_path, tail);
}

} // namespace fuzz
