#pragma once
// A program run in a real terminal: a tmux server of the test's own (killed with the session,
// and only that one), a window of 80 x 25 or another size, keys and terminal input sent to it,
// its screen, title and terminal modes read back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace wenk_test {

class TmuxSession {
  public:
    static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

    // `command` runs through the shell inside the window, under TERM=tmux-256color.
    TmuxSession(const std::string& name, const std::string& command, int columns = 80,
                int rows = 25)
        : server_(name + "-" + std::to_string(::getpid())) {
        started_ = std::system((tmux() + " -f /dev/null -u new-session -d -s run -x " +
                                std::to_string(columns) + " -y " + std::to_string(rows) + " '" +
                                "env TERM=tmux-256color " + command + "'")
                                   .c_str()) == 0;
    }
    ~TmuxSession() { std::system((tmux() + " kill-server 2>/dev/null").c_str()); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // The screen with its colours (SGR codes), into a file.
    void capture(const std::string& file) const {
        std::system((tmux() + " capture-pane -p -e -t run >" + file).c_str());
    }
    // The screen as text, with its colours (SGR codes) when `colours`.
    std::string screen(bool colours = false) const {
        return output_of(" capture-pane -p " + std::string(colours ? "-e " : "") + "-t run");
    }
    // Waits until the screen shows `text`, at most 20 seconds.
    bool wait_for_text(const std::string& text) const {
        const auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            if (screen().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // A format of the pane, such as #{mouse_any_flag} or #{pane_title}.
    std::string pane_format(const std::string& format) const {
        std::string result = output_of(" display -p -t run '" + format + "'");
        while (!result.empty() && result.back() == '\n') {
            result.pop_back();
        }
        return result;
    }
    // Keys by tmux's names (x, Up, C-]).
    void send_keys(const std::string& keys) const {
        std::system((tmux() + " send-keys -t run " + keys).c_str());
    }
    void resize(int columns, int rows) const {
        std::system((tmux() + " resize-window -t run -x " + std::to_string(columns) + " -y " +
                     std::to_string(rows))
                        .c_str());
    }
    // Bytes as the terminal would pass them to the program (a mouse report, an escape
    // sequence); no single quote among them.
    // In one write, as a terminal sends an escape sequence: keys sent one by one may reach the
    // program further apart than its escape delay on a loaded machine.
    void send_bytes(const std::string& bytes) const {
        std::system(
            (tmux() + " set-buffer -b bytes '" + bytes + "' \\; paste-buffer -d -b bytes -t run")
                .c_str());
    }

  private:
    std::string tmux() const { return "tmux -L " + server_; }
    std::string output_of(const std::string& arguments) const {
        std::string result;
        if (FILE* pipe = ::popen((tmux() + arguments).c_str(), "r")) {
            char buffer[4096];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                result.append(buffer, got);
            }
            ::pclose(pipe);
        }
        return result;
    }

    std::string server_;
    bool started_ = false;
};

} // namespace wenk_test
