#pragma once
// A program run in a real terminal: a tmux server of the test's own (killed with the session,
// and only that one), an 80 x 25 window, keys and terminal input sent to it, its screen and its
// terminal modes read back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace wenk_test {

class TmuxSession {
  public:
    static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

    // `command` runs through the shell inside the window, under TERM=tmux-256color.
    TmuxSession(const std::string& name, const std::string& command)
        : server_(name + "-" + std::to_string(::getpid())) {
        started_ = std::system((tmux() + " -f /dev/null -u new-session -d -s run -x 80 -y 25 '" +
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
    // A format of the pane, such as #{mouse_any_flag}.
    std::string pane_format(const std::string& format) const {
        std::string result;
        if (FILE* pipe = ::popen((tmux() + " display -p -t run '" + format + "'").c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                result += buffer;
            }
            ::pclose(pipe);
        }
        while (!result.empty() && result.back() == '\n') {
            result.pop_back();
        }
        return result;
    }
    // Bytes as the terminal would pass them to the program (a mouse report, an escape
    // sequence); no single quote among them.
    void send_bytes(const std::string& bytes) const {
        std::system((tmux() + " send-keys -t run -l '" + bytes + "'").c_str());
    }

  private:
    std::string tmux() const { return "tmux -L " + server_; }

    std::string server_;
    bool started_ = false;
};

} // namespace wenk_test
