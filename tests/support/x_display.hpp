#pragma once
// A display of the test's own: an X server without a screen (Xvfb) on a display number it
// picks itself, ended with the test; a program run on it in the background, as from a desktop
// (no terminal: standard input /dev/null, output a pipe, TERM unset); its windows found, fed
// keys and clicks (xdotool) and captured (xwd), the capture read back as RGB pixels.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wenk_test {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // three bytes a pixel, row by row
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

namespace x_display_detail {

inline pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                   posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return child;
}

// -1 when it did not exit by itself before the time was up (it is then killed) or a signal
// ended it.
inline int wait_for(pid_t child, std::chrono::seconds longest) {
    const auto end = std::chrono::steady_clock::now() + longest;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline std::uint32_t big_endian_word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

inline int shift_of(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// An XWD file of a 24-bit TrueColor window at 32 bits a pixel (X Window Dump, XWDFileHeader
// of X11/XWDFile.h: 25 big-endian words, the window's name, the colour map, the pixels).
inline std::optional<RgbImage> read_xwd(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    constexpr std::size_t header_words = 25;
    constexpr std::size_t colour_bytes = 12;
    if (bytes.size() < header_words * 4) {
        return std::nullopt;
    }
    const auto field = [&](std::size_t index) { return big_endian_word(bytes, index * 4); };
    const std::uint32_t header_size = field(0);
    const auto width = int(field(4));
    const auto height = int(field(5));
    const std::uint32_t byte_order = field(7); // 0: least significant byte first
    const std::uint32_t bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t masks[] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    const std::size_t pixels_at = header_size + colours * colour_bytes;
    if (bits_per_pixel != 32 || pixels_at + std::size_t(height) * bytes_per_line > bytes.size()) {
        return std::nullopt;
    }
    RgbImage image{width, height, {}};
    image.rgb.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = pixels_at + std::size_t(y) * bytes_per_line + std::size_t(x) * 4;
            const std::uint32_t pixel = byte_order == 0 ? std::uint32_t(bytes[at]) |
                                                              std::uint32_t(bytes[at + 1]) << 8 |
                                                              std::uint32_t(bytes[at + 2]) << 16 |
                                                              std::uint32_t(bytes[at + 3]) << 24
                                                        : big_endian_word(bytes, at);
            for (const std::uint32_t mask : masks) {
                image.rgb.push_back(std::uint8_t((pixel & mask) >> shift_of(mask)));
            }
        }
    }
    return image;
}

} // namespace x_display_detail

class XDisplay {
  public:
    static bool available() {
        return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                           "command -v xwd >/dev/null") == 0;
    }

    // The server writes the number it took to the pipe once it listens.
    explicit XDisplay(std::string screen = "1600x1200x24") {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        server_ = x_display_detail::spawn({"Xvfb", "-displayfd", std::to_string(ready[1]),
                                           "-screen", "0", screen, "-nolisten", "tcp"},
                                          {}, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        std::string number;
        char c = 0;
        while (server_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(ready[0]);
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    ~XDisplay() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool started() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // What xdotool prints, its last line break taken off.
    std::string xdotool(const std::string& arguments) const {
        std::string result;
        if (FILE* pipe = ::popen(("DISPLAY=" + name_ + " xdotool " + arguments).c_str(), "r")) {
            char buffer[256];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                result.append(buffer, got);
            }
            ::pclose(pipe);
        }
        while (!result.empty() && result.back() == '\n') {
            result.pop_back();
        }
        return result;
    }
    // The first window whose name holds `name`, waited for at most 20 seconds.
    std::string window_named(const std::string& name) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string found = xdotool("search --name '" + name + "'");
            if (!found.empty()) {
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    std::optional<RgbImage> capture(const std::string& window,
                                    const std::filesystem::path& file) const {
        const std::string command = "DISPLAY=" + name_ + " xwd -silent -id " + window + " -out " +
                                    file.string() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            return std::nullopt;
        }
        return x_display_detail::read_xwd(file);
    }
    // The window's picture once it has not changed for 300 ms and is not all black, at most 20
    // seconds after the first look.
    std::optional<RgbImage> settled_capture(const std::string& window,
                                            const std::filesystem::path& file) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::optional<RgbImage> last;
        while (std::chrono::steady_clock::now() < end) {
            std::optional<RgbImage> now = capture(window, file);
            const bool drawn = now && std::any_of(now->rgb.begin(), now->rgb.end(),
                                                  [](std::uint8_t value) { return value != 0; });
            if (drawn && last && *now == *last) {
                return now;
            }
            last = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return std::nullopt;
    }

  private:
    pid_t server_ = -1;
    std::string name_;
};

// A program run on a display (none: an empty name) in the background: no terminal, output into
// a pipe that nothing reads, error output into a file.
class DesktopProgram {
  public:
    DesktopProgram(const std::string& display, const std::vector<std::string>& arguments,
                   const std::filesystem::path& errors) {
        if (pipe(output_) != 0) {
            return;
        }
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("TERM=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 &&
                text.rfind("WAYLAND_DISPLAY=", 0) != 0) {
                env.push_back(text);
            }
        }
        if (!display.empty()) {
            env.push_back("DISPLAY=" + display);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, output_[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output_[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        child_ = x_display_detail::spawn(arguments, env, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(output_[1]);
    }
    ~DesktopProgram() {
        if (child_ > 0 && status_ == not_waited) {
            wait(std::chrono::seconds(0));
        }
        close(output_[0]);
    }
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    bool started() const { return child_ > 0; }
    // The exit status; -1 when it had not ended by itself in that time (it is then killed).
    int wait(std::chrono::seconds longest = std::chrono::seconds(60)) {
        if (status_ == not_waited) {
            status_ = x_display_detail::wait_for(child_, longest);
        }
        return status_;
    }

  private:
    static constexpr int not_waited = -2;
    pid_t child_ = -1;
    int output_[2] = {-1, -1};
    int status_ = not_waited;
};

} // namespace wenk_test
