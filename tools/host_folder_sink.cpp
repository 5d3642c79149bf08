/*
 * Writes extracted files straight to the host's file system with POSIX calls and keeps the
 * extractor's messages and prompts in memory. Paths given to the sink pass through host_path()
 * before they reach the system. create() opens the file and hands its descriptor to a HostFile,
 * which then takes the data through write() and ends with close(), or with discard() to remove it.
 */
#include "tools/host_folder_sink.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

// DOS date and time (local) as a host time; -1 when they are not given.
std::time_t to_host_time(pc::archive::DosTimestamp time) {
    // A zero date and time counts as not given. mktime() also returns -1 on failure, so close()
    // treats both alike and leaves the file's time alone.
    if (time == pc::archive::DosTimestamp{}) {
        return -1;
    }
    std::tm local{};
    // DOS counts years from 1980 and tm from 1900. Date 1CC1h gives 14 + 80 = 94, month 6 - 1 = 5,
    // day 1: 1 June 1994.
    local.tm_year = (time.date >> 9) + 80;
    local.tm_mon = ((time.date >> 5) & 0x0F) - 1;
    local.tm_mday = time.date & 0x1F;
    local.tm_hour = time.time >> 11;
    local.tm_min = (time.time >> 5) & 0x3F;
    local.tm_sec = (time.time & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class HostFile final : public pc::archive::OutputFile {
  public:
    HostFile(int fd, std::filesystem::path path, pc::archive::DosTimestamp time)
        : fd_(fd), path_(std::move(path)), time_(time) {}
    ~HostFile() override { close_descriptor(); }

    bool write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            // A write may take only part of the bytes or be interrupted by a signal, so the loop
            // goes on with the rest.
            const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        }
        return true;
    }

    bool close() override {
        bool ok = true;
        // Set after the last write, which would change the time again, and before closing, since
        // futimens() needs the open descriptor.
        if (const std::time_t when = to_host_time(time_); when != -1) {
            const timespec times[2] = {{when, 0}, {when, 0}};
            ok = ::futimens(fd_, times) == 0;
        }
        // Closing comes first in the test so that the descriptor is released even when setting the
        // time failed.
        return close_descriptor() && ok;
    }

    void discard() override {
        close_descriptor();
        ::unlink(path_.c_str());
    }

  private:
    // Can be called again: -1 marks the descriptor as closed, so the destructor does nothing after
    // close() or discard().
    bool close_descriptor() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

    int fd_;
    std::filesystem::path path_;
    pc::archive::DosTimestamp time_;
};

} // namespace

HostFolderSink::HostFolderSink(std::filesystem::path folder, char answer)
    : folder_(std::move(folder)), answer_(answer) {}

std::filesystem::path HostFolderSink::host_path(std::string_view dos_path) const {
    std::string relative(dos_path);
    for (char& c : relative) {
        if (c == '\\') {
            c = '/';
        }
    }
    return folder_ / relative;
}

void HostFolderSink::say(std::string_view line) {
    lines_.emplace_back(line);
}

bool HostFolderSink::exists(std::string_view dos_path) {
    struct stat status {};
    // lstat() looks at a link itself, so a dangling symbolic link counts as existing too.
    return ::lstat(host_path(dos_path).c_str(), &status) == 0;
}

bool HostFolderSink::make_folder(std::string_view dos_path) {
    return ::mkdir(host_path(dos_path).c_str(), 0777) == 0;
}

char HostFolderSink::ask_overwrite(std::string_view prompt) {
    prompts_.emplace_back(prompt);
    return answer_;
}

std::unique_ptr<pc::archive::OutputFile> HostFolderSink::create(std::string_view dos_path,
                                                                pc::archive::DosTimestamp time) {
    std::filesystem::path path = host_path(dos_path);
    // An existing file is emptied at once. O_NOFOLLOW guards only the last part of the path; links
    // among its folders are still followed.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        say("Cannot create " + std::string(dos_path) + ": " + std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<HostFile>(fd, std::move(path), time);
}

} // namespace tools
