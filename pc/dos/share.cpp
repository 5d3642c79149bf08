/*
 * Keeps opens and region locks of a file from clashing, inside this machine and between processes.
 * use_of turns an open mode into up to four uses, and each use is a shared lock on one byte of the
 * host file: admit tests and sets those bytes, mark_remaining takes back the ones no open entry
 * needs. lock and unlock keep a region in the entry's own list and, for a host file, as an
 * exclusive host lock too, so both must change together.
 */
#include "pc/dos/share.hpp"

#include <algorithm>
#include <array>

namespace pc::dos::share {

namespace {

using Lock = drives::HostFile::Lock;

// The marks lie past the 4 GB that a DOS file pointer reaches.
constexpr std::uint64_t first_mark = std::uint64_t(1) << 40;
enum class Mark : std::uint8_t { reading, writing, denying_reads, denying_writes };
constexpr std::array all_marks{Mark::reading, Mark::writing, Mark::denying_reads,
                               Mark::denying_writes};

// The enumerator's value is the distance from first_mark: reading is byte 2^40, denying_writes
// 2^40 + 3. Processes meet at these offsets, so reordering Mark breaks the agreement with a
// machine that uses the old order.
std::uint64_t offset_of(Mark mark) {
    return first_mark + std::uint64_t(mark);
}

struct Use {
    bool reads = false;
    bool writes = false;
    bool denies_reads = false;
    bool denies_writes = false;

    bool has(Mark mark) const {
        switch (mark) {
        case Mark::reading: return reads;
        case Mark::writing: return writes;
        case Mark::denying_reads: return denies_reads;
        case Mark::denying_writes: return denies_writes;
        }
        return false;
    }
};

// Compatibility mode counts as deny none, as the system file table's own check has it.
Use use_of(std::uint8_t mode) {
    const std::uint8_t access = mode & open_mode::access_mask;
    const std::uint8_t sharing = mode & open_mode::sharing_mask;
    Use use;
    // Access is tested by what it is not, so a read/write open sets both flags.
    use.reads = access != open_mode::write;
    use.writes = access != open_mode::read;
    use.denies_reads = sharing == open_mode::deny_all || sharing == open_mode::deny_read;
    use.denies_writes = sharing == open_mode::deny_all || sharing == open_mode::deny_write;
    return use;
}

// The marks are shared locks, which do not exclude each other; only asking about an exclusive lock
// shows that another process holds one.
bool held_elsewhere(const drives::HostFile& host, Mark mark) {
    return host.locked_elsewhere(offset_of(mark), 1, Lock::exclusive);
}

drives::HostFile* host_of(const OpenFile& file) {
    return dynamic_cast<drives::HostFile*>(file.body.get());
}

} // namespace

DosError admit(drives::HostFile& host, std::uint8_t mode) {
    const Use use = use_of(mode);
    // A use clashes with the mark that denies it, and a denial with the mark of the use it denies:
    // a deny-write open is refused while another process has the file open for writing.
    const bool clashes = (use.reads && held_elsewhere(host, Mark::denying_reads)) ||
                         (use.writes && held_elsewhere(host, Mark::denying_writes)) ||
                         (use.denies_reads && held_elsewhere(host, Mark::reading)) ||
                         (use.denies_writes && held_elsewhere(host, Mark::writing));
    if (clashes) {
        return DosError::sharing_violation;
    }
    // Marks are set after all the questions, so a refused open leaves none behind.
    for (const Mark mark : all_marks) {
        if (use.has(mark)) {
            host.lock(offset_of(mark), 1, Lock::shared);
        }
    }
    return DosError::none;
}

bool others_may_write(std::uint8_t mode) {
    const std::uint8_t sharing = mode & open_mode::sharing_mask;
    return sharing == open_mode::deny_none || sharing == open_mode::deny_read;
}

void mark_remaining(const FileTable& files, drives::HostFile& host) {
    Use remaining;
    for (const OpenFile* entry : files.entries_of(host.identity())) {
        // Only entries that share this very HostFile count, since the marks being trimmed are that
        // object's own.
        if (entry->body.get() != &host) {
            continue;
        }
        const Use use = use_of(entry->mode);
        remaining.reads |= use.reads;
        remaining.writes |= use.writes;
        remaining.denies_reads |= use.denies_reads;
        remaining.denies_writes |= use.denies_writes;
    }
    for (const Mark mark : all_marks) {
        // If a reading and a read/write entry shared the file and the second closed, only the
        // writing mark goes.
        if (!remaining.has(mark)) {
            host.unlock(offset_of(mark), 1);
        }
    }
}

DosError lock(const FileTable& files, OpenFile& file, LockedRegion region) {
    if (file.is_device()) {
        return DosError::invalid_function;
    }
    const auto clashes = [&](const OpenFile& other) {
        return std::ranges::any_of(other.locked,
                                   [&](const LockedRegion& held) { return held.overlaps(region); });
    };
    // The entry's own regions clash too, so locking the same bytes twice fails. An entry without
    // an identity is compared with nothing else.
    if (clashes(file)) {
        return DosError::lock_violation;
    }
    if (file.identity) {
        for (const OpenFile* other : files.entries_of(*file.identity)) {
            if (clashes(*other)) {
                return DosError::lock_violation;
            }
        }
    }
    // A host lock of length 0 would reach to the end of the file and beyond, so an empty region is
    // kept in the list only.
    if (drives::HostFile* host = host_of(file); host && region.length > 0) {
        if (!host->lock(region.start, region.length, Lock::exclusive)) {
            return DosError::lock_violation;
        }
        // Refreshed only once the lock is granted; until then its former holder could still be
        // changing the bytes.
        host->refresh();
    }
    file.locked.push_back(region);
    return DosError::none;
}

DosError unlock(OpenFile& file, LockedRegion region) {
    const auto held = std::ranges::find(file.locked, region);
    if (held == file.locked.end()) {
        return DosError::lock_violation;
    }
    if (drives::HostFile* host = host_of(file); host && region.length > 0) {
        host->unlock(region.start, region.length);
    }
    file.locked.erase(held);
    return DosError::none;
}

void unlock_all(OpenFile& file) {
    while (!file.locked.empty()) {
        // unlock takes the region by value, so erasing the list element does not pull it away. The
        // last element is always found, so each round shortens the list.
        unlock(file, file.locked.back());
    }
}

} // namespace pc::dos::share
