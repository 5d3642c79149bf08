#pragma once
// What DOS asks when a program file is to be run: the machine assembly decides which program
// stands behind a file (the command interpreter, a module archive, or one that says it cannot
// run here). Nothing means the file is not a program DOS can run (error 0Bh, invalid format).
#include "guest/program.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace pc {

struct LoadRequest {
    std::string dos_path;                           // as DOS found it: "C:\COMMAND.COM"
    std::optional<std::filesystem::path> host_path; // none for a file only the emulation holds
    std::span<const std::uint8_t> image;            // the whole file
};

using guest::Program;
using guest::ProgramContext;

using ProgramLoader = std::function<std::unique_ptr<Program>(const LoadRequest&)>;

} // namespace pc
