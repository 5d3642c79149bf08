#pragma once
// Runs one of the project's programs as a child process and waits for it: an argument vector
// (no shell, so no quoting to get wrong), its output and error output each into a file or
// thrown away.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wenk_test {

struct ChildFiles {
    // Where standard output and standard error go; nothing: thrown away.
    std::optional<std::filesystem::path> output = std::nullopt;
    std::optional<std::filesystem::path> errors = std::nullopt;
};

// The child's exit status, or -1 when it did not exit (a signal ended it). The first argument
// is the program's path. Throws when the program cannot be started.
inline int run_child(const std::vector<std::string>& arguments, const ChildFiles& files = {}) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const auto open_into = [](posix_spawn_file_actions_t& actions, int descriptor,
                              const std::optional<std::filesystem::path>& file) {
        if (file) {
            posix_spawn_file_actions_addopen(&actions, descriptor, file->c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {
            posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_WRONLY, 0);
        }
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    open_into(actions, STDOUT_FILENO, files.output);
    open_into(actions, STDERR_FILENO, files.errors);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace wenk_test
