#pragma once
// Debian's FAT tools (mkfs.fat, fsck.fat and mtools) as independent makers and readers of disk
// images, so that what this system reads and writes is checked against another implementation.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wenk_test {

// Quotes a word for the shell.
inline std::string quoted(const std::string& word) {
    std::string result = "'";
    for (const char c : word) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// The command's exit status and what it printed (standard output and error).
struct ToolRun {
    int status = -1;
    std::string output;
};

inline ToolRun run_tool(const std::string& command) {
    ToolRun run;
    // mtools asks nothing of the image's geometry and keeps its settings out of the user's.
    const std::string line = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Whether the FAT tools are installed (scripts/install-deps.sh installs them).
inline bool have_fat_tools() {
    return run_tool("command -v mkfs.fat && command -v fsck.fat && command -v mcopy").status == 0;
}

// A new image of `kilobytes` formatted by mkfs.fat (FAT12 for a diskette size).
inline ToolRun make_fat_image(const std::filesystem::path& image, unsigned kilobytes,
                              const std::string& label = "WENKTEST") {
    return run_tool("mkfs.fat -C -n " + quoted(label) + " " + quoted(image.string()) + " " +
                    std::to_string(kilobytes));
}

// `mtools_command` (mcopy, mmd, mtype, mdir, ...) on the image with its arguments.
inline ToolRun mtools(const std::string& mtools_command, const std::filesystem::path& image,
                      const std::string& arguments) {
    return run_tool(mtools_command + " -i " + quoted(image.string()) + " " + arguments);
}

} // namespace wenk_test
