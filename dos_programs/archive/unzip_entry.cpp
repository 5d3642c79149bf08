/*
 * Runs unzip as a child process and gives its output as a stream. open_with_unzip turns the names
 * into patterns, sets up two pipes and the spawn settings, and passes the read ends to an
 * UnzipStream. Its read waits on both pipes until the output ends; finish then collects the rest
 * of the error output and the exit status, and only a good status lets that last read succeed. One
 * deadline covers the waits on the pipes, and a stream dropped early kills its process.
 */
#include "dos_programs/archive/unzip_entry.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pc::archive {
namespace {

using Clock = std::chrono::steady_clock;

// Error output kept for the message; the rest is read and dropped.
constexpr std::size_t kept_error_output = 4096;
// unzip's exit codes: 0 success, 1 a warning only (such as the bytes of an SFX stub in
// front of the ZIP) with every file unpacked (Info-ZIP unzip manual, "DIAGNOSTICS").
constexpr int unzip_success = 0;
constexpr int unzip_warning = 1;
// unzip's exit code for a compression method or encryption that it does not read (it says
// nothing else for the reduce method).
constexpr int unzip_unsupported = 81;

// Owns one descriptor, with -1 for none. A move leaves -1 behind, so a descriptor has one owner to
// close it, and declaring the moves rules out copies.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

std::optional<Pipe> make_pipe() {
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of other programs started by this process. One that held a
    // write end would keep the pipe open, and the end of the output would not show.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// The last message of unzip's error output, with runs of spaces made one and the host path of
// the ZIP file cut to its file name. A line indented deeper than the one before it goes on
// that line's message, as unzip wraps long messages so.
std::string last_message(std::string text, const std::string& zip_path,
                         const std::string& zip_name) {
    for (std::size_t at = 0;
         !zip_path.empty() && (at = text.find(zip_path, at)) != std::string::npos;
         at += zip_name.size()) {
        // The search goes on after the inserted name, so replaced text is not searched again.
        text.replace(at, zip_path.size(), zip_name);
    }
    std::string message;
    std::size_t message_indent = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        end = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::size_t indent = line.find_first_not_of(" \t");
        if (indent == std::string_view::npos) {
            continue;
        }
        // message_indent stays that of the message's first line. Lines indented by 2, 9 and 9 join
        // into one message, and a following line indented by 2 clears it and starts the next, so
        // the last message is what remains.
        if (message.empty() || indent <= message_indent) {
            message.clear();
            message_indent = indent;
        }
        for (char c : line.substr(indent)) {
            if (c == ' ' || c == '\t') {
                if (!message.empty() && message.back() != ' ') {
                    message += ' ';
                }
            } else {
                message += (c >= ' ' && c <= '~') ? c : '?';
            }
        }
        message += ' ';
    }
    while (!message.empty() && message.back() == ' ') {
        message.pop_back();
    }
    return message;
}

// pid_ is positive while the process is still to be waited for and -1 afterwards. output_ stays
// open until the end of the output has been read.
class UnzipStream final : public EntryStream {
  public:
    UnzipStream(pid_t pid, FileDescriptor output, FileDescriptor errors, std::string zip_path,
                std::string zip_name)
        : pid_(pid), output_(std::move(output)), errors_(std::move(errors)),
          zip_path_(std::move(zip_path)), zip_name_(std::move(zip_name)),
          deadline_(Clock::now() + unzip_time_limit) {}

    ~UnzipStream() override {
        // A process not yet waited for is killed and then reaped, so that it is left neither
        // running nor as a zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        std::size_t filled = 0;
        // Fills the whole buffer unless the output ends, so a short count means that the end was
        // reached and the exit status was good. A buffer filled exactly says nothing of the exit
        // status yet; the next read does.
        while (filled < buffer.size() && output_.is_open()) {
            if (!wait_for_output()) {
                return std::nullopt;
            }
            const ssize_t count =
                ::read(output_.get(), buffer.data() + filled, buffer.size() - filled);
            if (count > 0) {
                filled += static_cast<std::size_t>(count);
            } else if (count == 0) {
                output_.reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                return fail(std::string("cannot read from unzip: ") + std::strerror(errno));
            }
        }
        // A failed finish gives nullopt even when this call has read bytes, so that the tail of a
        // failed run is not taken for good data.
        if (!output_.is_open() && !finish()) {
            return std::nullopt;
        }
        return filled;
    }

    std::string error() const override { return error_; }
    bool unsupported() const override {
        // status_ is 0 until reap sets it, which reads as exit code 0, so the answer is false
        // before the process has ended.
        return WIFEXITED(status_) && WEXITSTATUS(status_) == unzip_unsupported;
    }

  private:
    std::nullopt_t fail(std::string why) {
        error_ = std::move(why);
        return std::nullopt;
    }

    int remaining_milliseconds() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        // Never negative, because poll takes a negative timeout as no limit. Less than a
        // millisecond left is cut to 0, which the callers treat as expired.
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    void read_errors() {
        char chunk[1024];
        const ssize_t count = ::read(errors_.get(), chunk, sizeof chunk);
        if (count > 0) {
            // With 4000 bytes kept and 500 read, room is 96, so 96 are added and 404 dropped.
            // Reading goes on when nothing more fits, because unzip would block on a full pipe.
            const auto room = kept_error_output - std::min(kept_error_output, error_output_.size());
            error_output_.append(chunk, std::min(room, static_cast<std::size_t>(count)));
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            errors_.reset();
        }
    }

    // Waits until the output pipe is readable, taking in error output meanwhile.
    bool wait_for_output() {
        for (;;) {
            pollfd watched[2] = {{output_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}};
            const nfds_t count = errors_.is_open() ? 2 : 1;
            const int timeout = remaining_milliseconds();
            const int ready = timeout > 0 ? ::poll(watched, count, timeout) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                fail(ready == 0 ? "unzip took too long" : "cannot wait for unzip");
                return false;
            }
            if (count == 2 && watched[1].revents != 0) {
                read_errors();
            }
            // Any event counts, not only POLLIN: when unzip closes its end, poll may report just a
            // hang-up, and read must go on to see the end of the output.
            if (watched[0].revents != 0) {
                return true;
            }
        }
    }

    void reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Once the process is reaped, its number may pass to another one, so it is cleared before
        // the destructor could kill by it.
        pid_ = -1;
        status_ = status;
    }

    // After the end of the output: takes in the rest of the error output, waits for unzip to
    // end and judges its exit status.
    bool finish() {
        // An earlier call has reaped the process, so the stored error decides: reads after a good
        // end give 0, and after a bad one nullopt again.
        if (pid_ <= 0) {
            return error_.empty();
        }
        while (errors_.is_open()) {
            pollfd watched{errors_.get(), POLLIN, 0};
            const int timeout = remaining_milliseconds();
            const int ready = timeout > 0 ? ::poll(&watched, 1, timeout) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                fail("unzip took too long");
                return false; // the destructor stops it
            }
            read_errors();
        }
        // The wait comes after the error output is drained, as an unzip blocked on a full pipe
        // would not end.
        reap();
        if (WIFEXITED(status_) &&
            (WEXITSTATUS(status_) == unzip_success || WEXITSTATUS(status_) == unzip_warning)) {
            return true;
        }
        // unzip's own message is preferred; the exit code or the signal is named only when it said
        // nothing.
        std::string why = last_message(error_output_, zip_path_, zip_name_);
        if (why.empty()) {
            why = WIFEXITED(status_)
                      ? "unzip failed with exit code " + std::to_string(WEXITSTATUS(status_))
                      : "unzip was stopped by a signal";
        }
        fail(std::move(why));
        return false;
    }

    pid_t pid_;
    FileDescriptor output_;
    FileDescriptor errors_;
    std::string zip_path_;
    std::string zip_name_;
    Clock::time_point deadline_;
    std::string error_output_;
    std::string error_;
    int status_ = 0;
};

// posix_spawn's attributes and file actions, given back in every case.
class SpawnSetup {
  public:
    SpawnSetup() {
        ready_ = posix_spawnattr_init(&attributes_) == 0;
        // The init call stands before ready_ so that it runs even when the first one failed, as
        // the destructor destroys both.
        ready_ = posix_spawn_file_actions_init(&actions_) == 0 && ready_;
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ready_;
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

} // namespace

std::optional<std::string> unzip_pattern(std::string_view stored_name) {
    std::string pattern;
    for (char c : stored_name) {
        if (c < ' ' || c > '~') {
            return std::nullopt;
        }
        // A class of the two rather than '?', which would match other entries too.
        if (c == '\\' || c == '/') {
            pattern += "[/\\\\]";
            continue;
        }
        // The name -a[1].txt becomes \-a\[1\].txt. Only a leading '-' is escaped, so that the
        // pattern does not begin like an option.
        if (c == '[' || c == ']' || c == '*' || c == '?' || (c == '-' && pattern.empty())) {
            pattern += '\\';
        }
        pattern += c;
    }
    if (pattern.empty()) {
        return std::nullopt;
    }
    return pattern;
}

std::unique_ptr<EntryStream> open_with_unzip(const HostArchiveFile& zip_file,
                                             std::string_view stored_name, std::string& why_not) {
    const std::string name(stored_name);
    return open_with_unzip(zip_file, std::span<const std::string>(&name, 1), why_not);
}

std::unique_ptr<EntryStream> open_with_unzip(const HostArchiveFile& zip_file,
                                             std::span<const std::string> stored_names,
                                             std::string& why_not) {
    std::vector<std::string> patterns;
    for (const std::string& name : stored_names) {
        std::optional<std::string> pattern = unzip_pattern(name);
        if (!pattern) {
            why_not = "name cannot be passed to unzip";
            return nullptr;
        }
        patterns.push_back(std::move(*pattern));
    }
    if (::access(unzip_program, X_OK) != 0) {
        why_not = std::string(unzip_program) + " is not installed";
        return nullptr;
    }
    std::error_code error;
    // An absolute path begins with '/', so it cannot look like an option, and last_message looks
    // for this same form in unzip's messages.
    const std::string zip_path = std::filesystem::absolute(zip_file, error).string();
    std::optional<Pipe> output = make_pipe();
    std::optional<Pipe> errors = make_pipe();
    SpawnSetup setup;
    if (error || !output || !errors || !setup.ready_) {
        why_not = "cannot start unzip";
        return nullptr;
    }

    // A child inherits blocked and ignored signals. The empty mask and the default SIGPIPE undo
    // both, so that writing to a pipe nobody reads ends unzip.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    // A session of its own leaves unzip without a controlling terminal, so it cannot ask questions
    // there and the terminal's signals do not reach it.
    bool ok =
        posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0;
    ok = ok && posix_spawnattr_setsigmask(&setup.attributes_, &no_signals) == 0;
    ok = ok && posix_spawnattr_setsigdefault(&setup.attributes_, &default_signals) == 0;
    // Reading the standard input gives end of file at once, so unzip cannot take input meant for
    // this program.
    ok = ok && posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null",
                                                O_RDONLY, 0) == 0;
    // The copies made by dup2 lack the close-on-exec flag, so they last into unzip while the
    // pipes' own descriptors do not.
    ok = ok && posix_spawn_file_actions_adddup2(&setup.actions_, output->write_end.get(),
                                                STDOUT_FILENO) == 0;
    ok = ok && posix_spawn_file_actions_adddup2(&setup.actions_, errors->write_end.get(),
                                                STDERR_FILENO) == 0;
    // Closes 3 and above in the child, including descriptors opened elsewhere without
    // close-on-exec.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&setup.actions_, STDERR_FILENO + 1) == 0;

    // With "-p" unzip writes only the entries' data to the standard output, so the stream needs no
    // parsing.
    std::vector<std::string> arguments = {unzip_program, "-p", "-P", "", "--", zip_path};
    arguments.insert(arguments.end(), patterns.begin(), patterns.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // argv points into the strings of arguments, which must stay unchanged until the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string locale = "LC_ALL=C";
    // This replaces the inherited environment, so default options in a UNZIP variable do not reach
    // the child.
    char* environment[] = {locale.data(), nullptr};

    pid_t pid = -1;
    if (!ok || posix_spawn(&pid, unzip_program, &setup.actions_, &setup.attributes_, argv.data(),
                           environment) != 0) {
        why_not = "cannot start unzip";
        return nullptr;
    }
    // Only the read ends move into the stream. The write ends close on return; while this process
    // held one, read would never see the end of the output.
    return std::make_unique<UnzipStream>(pid, std::move(output->read_end),
                                         std::move(errors->read_end), zip_path,
                                         zip_file.filename().string());
}

} // namespace pc::archive
