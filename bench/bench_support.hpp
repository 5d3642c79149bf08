#pragma once
// Pieces the benchmarks share: a temporary folder, a program whose code is a function, and
// host commands run as whole processes.
#include "guest/program.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(const std::string& purpose) {
        std::random_device seed;
        path_ = fs::temp_directory_path() /
                (purpose + "-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Takes "NAME=VALUE" out of the command line, before the benchmark library sees it; VALUE.
inline std::optional<std::string> take_option(int& argc, char** argv, const std::string& name) {
    const std::string prefix = name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with(prefix)) {
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            return argument.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// Empties a folder, keeping the folder itself.
inline void empty_folder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

// Bytes in the files of a folder tree.
inline std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return total;
}

// A DOS program whose code is a function, for benchmarks that run on the emulated machine.
class FunctionProgram : public guest::Program {
  public:
    using Body = std::function<void(guest::ProgramContext&)>;
    explicit FunctionProgram(Body body) : body_(std::move(body)) {}
    std::uint8_t run(guest::ProgramContext& context) override {
        body_(context);
        return 0;
    }

  private:
    Body body_;
};

// A benchmark whose failures (a missing tool, a file that cannot be made) end it with the
// reason, in the report, instead of ending the whole program.
template <typename Body> auto reporting_failures(Body body) {
    return [body](benchmark::State& state) {
        try {
            body(state);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
    };
}

// A program built beside this benchmark, like "setup".
inline fs::path beside_this_program(const std::string& name) {
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// Runs a host command (looked up in PATH) with its output thrown away, and waits for it; its
// exit status. Throws when it cannot be started or does not end normally.
inline int run_process(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for " + arguments[0]);
        }
    }
    if (!WIFEXITED(status)) {
        throw std::runtime_error(arguments[0] + " did not end normally");
    }
    return WEXITSTATUS(status);
}

} // namespace bench
