/*
 * Appends printed bytes to a host file through one descriptor, opened by the first print that has
 * a file and kept until destruction. A failed open leaves the descriptor negative, so the next
 * print tries again.
 */
#include "pc/dos/printer.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pc::dos {

namespace {
constexpr mode_t printer_file_mode = 0666;
}

Printer::Printer(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

Printer::~Printer() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool Printer::print(std::span<const std::uint8_t> bytes) {
    if (!file_) {
        return true;
    }
    if (descriptor_ < 0) {
        descriptor_ =
            ::open(file_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, printer_file_mode);
        if (descriptor_ < 0) {
            return false;
        }
    }
    std::size_t done = 0;
    // A write may take only part of the bytes, so `done` moves on by what was taken; an
    // interrupted call is repeated. After a failure the bytes already written stay in the file.
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += std::size_t(put);
    }
    return true;
}

} // namespace pc::dos
