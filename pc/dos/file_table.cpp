/*
 * Keeps open files and devices in a fixed set of slots, whose positions are the indexes that
 * handles refer to. A new entry starts with one reference; further handles raise the count, and
 * the last release empties the slot and passes the entry to the caller. Bodies are shared through
 * a map of weak pointers, so the map alone keeps none alive. The sharing checks walk the slots by
 * file identity, and an entry without one never matches.
 */
#include "pc/dos/file_table.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

// Compatibility and unlisted sharing values reach the default and deny nothing.
bool denies(std::uint8_t sharing, bool reads, bool writes) {
    switch (sharing) {
    case open_mode::deny_all: return true;
    case open_mode::deny_write: return writes;
    case open_mode::deny_read: return reads;
    default: return false;
    }
}

bool reads(std::uint8_t mode) {
    return (mode & open_mode::access_mask) != open_mode::write;
}

bool writes(std::uint8_t mode) {
    return (mode & open_mode::access_mask) != open_mode::read;
}

} // namespace

FileTable::FileTable(std::uint16_t size) : entries_(size) {}

std::optional<std::uint8_t> FileTable::add(OpenFile file) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i]) {
            file.references = 1;
            entries_[i] = std::move(file);
            return std::uint8_t(i);
        }
    }
    return std::nullopt;
}

void FileTable::reference(std::uint8_t index) {
    if (OpenFile* file = at(index)) {
        ++file->references;
    }
}

std::optional<OpenFile> FileTable::release(std::uint8_t index) {
    OpenFile* file = at(index);
    // The count drops inside this condition: with two references the first release leaves 1 and
    // returns nothing, the second reaches 0 and goes on.
    if (!file || --file->references > 0) {
        return std::nullopt;
    }
    std::optional<OpenFile> closed = std::move(*file);
    entries_[index].reset();
    return closed;
}

std::shared_ptr<drives::FileBody> FileTable::share(const drives::OpenedFile& opened) {
    auto& slot = bodies_[opened.identity];
    if (auto existing = slot.lock()) {
        // A read-only body can't serve an opener that needs to write, so the writable one takes
        // over the slot; entries holding the older body keep it.
        if (existing->writable() || !opened.body->writable()) {
            return existing;
        }
    }
    slot = opened.body;
    // The slot just set survives this sweep because `opened` still holds its body.
    std::erase_if(bodies_, [](const auto& entry) { return entry.second.expired(); });
    return opened.body;
}

bool FileTable::sharing_conflict(const drives::FileIdentity& identity, std::uint8_t mode) const {
    const std::uint8_t sharing = mode & open_mode::sharing_mask;
    for (const auto& entry : entries_) {
        if (!entry || entry->identity != identity) {
            continue;
        }
        const std::uint8_t other = entry->mode & open_mode::sharing_mask;
        // Both directions count: an entry open with 20h (read, deny write) refuses a new 42h (read
        // and write, deny none), and a new 20h is refused while a 42h entry is open.
        if (denies(other, reads(mode), writes(mode)) ||
            denies(sharing, reads(entry->mode), writes(entry->mode))) {
            return true;
        }
    }
    return false;
}

bool FileTable::is_open(const drives::FileIdentity& identity) const {
    for (const auto& entry : entries_) {
        if (entry && entry->identity == identity) {
            return true;
        }
    }
    return false;
}

bool FileTable::replacing_a_file() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const auto& entry) { return entry && entry->replacing; });
}

std::vector<const OpenFile*>
FileTable::entries_of(const drives::FileIdentity& identity) const {
    std::vector<const OpenFile*> found;
    for (const auto& entry : entries_) {
        if (entry && entry->identity == identity) {
            found.push_back(&*entry);
        }
    }
    return found;
}

} // namespace pc::dos
