#pragma once
// What the fuzz targets share: the input as text, folders of their own that go with the input,
// and a headless run of a program on a machine that stops after a few emulated seconds.
#include "frontend/headless_driver.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "wenk-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A program made of a function, for the targets that call DOS themselves.
class ProgramOf final : public guest::Program {
  public:
    explicit ProgramOf(std::function<std::uint8_t(guest::ProgramContext&)> code)
        : code_(std::move(code)) {}
    std::uint8_t run(guest::ProgramContext& context) override { return code_(context); }

  private:
    std::function<std::uint8_t(guest::ProgramContext&)> code_;
};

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
