/*
 * Reads and writes an open host file by position, with a window of bytes kept in memory so that
 * small reads seldom need a system call, and reads files held wholly in memory. The window covers
 * window_length_ bytes from window_start_, and size_ is the length last known here, which bounds
 * reads unless read_through_ is set. Writes and resizes go to the host first and then bring window
 * and size_ into line; refresh drops the window and asks the host for the length again. Range
 * locks are placed on the same descriptor.
 */
#include "pc/drives/file_body.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::drives {

namespace {
// Large enough that a line reader's one-byte reads rarely reach the host.
constexpr std::size_t window_capacity = 64 * 1024;
constexpr std::size_t jump_window_size = 4 * 1024;
} // namespace

// The new object takes over the descriptor and closes it when the last shared pointer goes, so the
// caller must not close it as well.
std::shared_ptr<HostFile> HostFile::adopt(const Opened& opened) {
    return std::shared_ptr<HostFile>(
        new HostFile(opened.descriptor, opened.identity, opened.size, opened.writable));
}

HostFile::HostFile(int descriptor, FileIdentity identity, std::uint64_t size, bool writable)
    : descriptor_(descriptor), identity_(identity), size_(size), writable_(writable) {}

HostFile::~HostFile() {
    ::close(descriptor_);
}

// Repeats pread until the span is full or the file ends, so a count below the span's size means
// the end was reached. An error gives nothing at all, even if some bytes had already arrived; an
// interrupted call is simply tried again.
std::optional<std::size_t> HostFile::fetch(std::uint64_t position, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            pread(descriptor_, into.data() + done, into.size() - done, off_t(position + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += std::size_t(got);
    }
    fetched(done);
    return done;
}

// A read that goes on where the window ended (or the first) fills a whole window; one that
// jumps elsewhere, as a table's records read in an index's order do, fills a page's worth, so
// that a random read does not copy 64 KiB for a few bytes.
bool HostFile::fill_window(std::uint64_t position) {
    window_.resize(window_capacity);
    // A read that jumps to 1,000,000 and wants 10,000 bytes first gets 4096; the next part starts
    // at 1,004,096, just where that window ends, so it counts as sequential and fills all 64 KiB.
    const bool sequential = window_length_ == 0 || position == window_start_ + window_length_;
    const std::size_t wanted = sequential ? window_capacity : jump_window_size;
    window_start_ = position;
    // Emptied before the fetch, so that a failed read leaves no window that claims bytes of the
    // old position.
    window_length_ = 0;
    const auto got = fetch(position, std::span(window_).first(wanted));
    if (!got) {
        return false;
    }
    window_length_ = *got;
    hold_window();
    return true;
}

// Hands on only the part of the window that lies within size_; the host file may have grown
// elsewhere, and the window may then hold bytes past the length known here.
void HostFile::hold_window() {
    const std::uint64_t in_file = size_ > window_start_ ? size_ - window_start_ : 0;
    hold(window_start_,
         std::span(window_.data(), std::size_t(std::min<std::uint64_t>(window_length_, in_file))));
}

Transfer HostFile::read(std::uint64_t position, std::span<std::uint8_t> into) {
    // Reading through passes by both the window and size_, so what counts is the host file as it
    // is now.
    if (read_through_) {
        const auto got = fetch(position, into);
        return got ? Transfer{*got, false} : Transfer{0, true};
    }
    if (position >= size_) {
        return {};
    }
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(into.size(), size_ - position));
    std::size_t done = 0;
    while (done < wanted) {
        const std::uint64_t at = position + done;
        const bool in_window = at >= window_start_ && at < window_start_ + window_length_;
        // With an empty window, 150,000 bytes from 0 are read as two direct parts of 65,536; the
        // 18,928 left over then go through a freshly filled window.
        if (!in_window && wanted - done > window_capacity) {
            // A whole window's worth the read goes past goes straight to its place; the window
            // is left with the last part, as if each part had passed through it.
            const auto got = fetch(at, into.subspan(done, window_capacity));
            if (!got) {
                return {done, true};
            }
            if (*got == 0) {
                break;
            }
            done += *got;
            continue;
        }
        if (!in_window && !fill_window(at)) {
            return {done, true};
        }
        const std::size_t offset = std::size_t(at - window_start_);
        const std::size_t available = window_length_ - offset;
        if (available == 0) {
            break; // the host file is shorter than it was
        }
        const std::size_t count = std::min(available, wanted - done);
        std::memcpy(into.data() + done, window_.data() + offset, count);
        done += count;
    }
    return {done, false};
}

// Copies only the overlap of the write and the window. For a window over 1000 to 1500 and 400
// bytes written at 1300, the first 200 of them go to window offset 300; without an overlap nothing
// happens.
void HostFile::patch_window(std::uint64_t position, std::span<const std::uint8_t> bytes) {
    const std::uint64_t window_end = window_start_ + window_length_;
    const std::uint64_t first = std::max(position, window_start_);
    const std::uint64_t last = std::min(position + bytes.size(), window_end);
    if (first < last) {
        std::memcpy(window_.data() + (first - window_start_), bytes.data() + (first - position),
                    std::size_t(last - first));
    }
}

Transfer HostFile::write(std::uint64_t position, std::span<const std::uint8_t> from) {
    std::size_t done = 0;
    bool failed = false;
    while (done < from.size()) {
        const ssize_t put =
            pwrite(descriptor_, from.data() + done, from.size() - done, off_t(position + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A full disk shows as a short count without the failure flag, in the way DOS reports
            // it; other errors set the flag. In both cases the count covers what was written
            // before.
            failed = put < 0 && errno != ENOSPC;
            break;
        }
        done += std::size_t(put);
    }
    patch_window(position, from.first(done));
    size_ = std::max(size_, position + done);
    hold_window();
    return {done, failed};
}

bool HostFile::resize(std::uint64_t length) {
    if (ftruncate(descriptor_, off_t(length)) != 0) {
        return false;
    }
    size_ = length;
    // Bytes past the new end must leave the window, or growing the file again would show old
    // contents where the host has zeros.
    if (length < window_start_ + window_length_) {
        window_length_ = length > window_start_ ? std::size_t(length - window_start_) : 0;
    }
    hold_window();
    return true;
}

std::optional<std::time_t> HostFile::modified() const {
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        return std::nullopt;
    }
    return status.st_mtime;
}

void HostFile::set_modified(std::time_t when) {
    // The access time is left as it is; only the time of last change is set.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    futimens(descriptor_, times);
}

namespace {

struct flock region(short type, std::uint64_t start, std::uint64_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = off_t(length);
    return lock;
}

// These locks belong to the open file description, not the process, so two separate opens within
// one program exclude each other too. The call does not wait: a conflict returns false at once.
bool set_lock(int descriptor, struct flock lock) {
    while (fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

// The host grants a write lock only on a descriptor open for writing. For a read-only file an
// exclusive request therefore checks that nobody else holds a lock in the range and then takes a
// shared one.
bool HostFile::lock(std::uint64_t start, std::uint64_t length, Lock kind) {
    if (kind == Lock::exclusive && !writable_) {
        return !locked_elsewhere(start, length, kind) &&
               set_lock(descriptor_, region(F_RDLCK, start, length));
    }
    return set_lock(descriptor_,
                    region(kind == Lock::exclusive ? F_WRLCK : F_RDLCK, start, length));
}

void HostFile::unlock(std::uint64_t start, std::uint64_t length) {
    set_lock(descriptor_, region(F_UNLCK, start, length));
}

bool HostFile::locked_elsewhere(std::uint64_t start, std::uint64_t length, Lock kind) const {
    struct flock probe = region(kind == Lock::exclusive ? F_WRLCK : F_RDLCK, start, length);
    if (fcntl(descriptor_, F_OFD_GETLK, &probe) != 0) {
        return false;
    }
    // The probe is overwritten with a lock that stands in the way; F_UNLCK means that there is
    // none.
    return probe.l_type != F_UNLCK;
}

std::uint64_t HostFile::host_size() const {
    struct stat status {};
    return fstat(descriptor_, &status) == 0 ? std::uint64_t(status.st_size) : size_;
}

// Emptying the window makes the next read fetch from the host, and lets it count as sequential.
void HostFile::refresh() {
    window_length_ = 0;
    size_ = host_size();
    hold_window();
}

// Copies what lies between position and the end; a position at or past the end gives an empty
// transfer and no failure.
Transfer MemoryFile::read(std::uint64_t position, std::span<std::uint8_t> into) {
    if (position >= bytes_.size()) {
        return {};
    }
    const std::size_t count =
        std::size_t(std::min<std::uint64_t>(into.size(), bytes_.size() - position));
    std::copy_n(bytes_.begin() + std::ptrdiff_t(position), count, into.begin());
    return {count, false};
}

} // namespace pc::drives
