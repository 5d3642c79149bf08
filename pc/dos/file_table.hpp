#pragma once
// The system file table: one entry per open file or device, with its file pointer, access and
// sharing mode; handles in the programs' job file tables point at these entries, several at
// one after a duplication or an inheritance. Its size is CONFIG.SYS's FILES=. A file open in
// several entries is opened once and shared.
#include "pc/drives/dos_time.hpp"
#include "pc/drives/drive.hpp"
#include "pc/drives/file_body.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc::dos {

namespace open_mode {
inline constexpr std::uint8_t access_mask = 0x07;
inline constexpr std::uint8_t read = 0x00;
inline constexpr std::uint8_t write = 0x01;
inline constexpr std::uint8_t read_write = 0x02;
inline constexpr std::uint8_t sharing_mask = 0x70;
inline constexpr std::uint8_t compatibility = 0x00;
inline constexpr std::uint8_t deny_all = 0x10;
inline constexpr std::uint8_t deny_write = 0x20;
inline constexpr std::uint8_t deny_read = 0x30;
inline constexpr std::uint8_t deny_none = 0x40;
inline constexpr std::uint8_t no_inherit = 0x80;
} // namespace open_mode

// A region of a file locked through function 5Ch by the entry that holds it.
struct LockedRegion {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    friend bool operator==(const LockedRegion&, const LockedRegion&) = default;
    bool overlaps(const LockedRegion& other) const {
        return std::uint64_t(start) < std::uint64_t(other.start) + other.length &&
               std::uint64_t(other.start) < std::uint64_t(start) + length;
    }
};

enum class DeviceKind : std::uint8_t { file, console, printer, null, auxiliary, clock };

struct OpenFile {
    DeviceKind kind = DeviceKind::file;
    std::uint16_t references = 0;
    std::uint8_t mode = open_mode::read_write;
    std::uint32_t position = 0;
    std::shared_ptr<drives::FileBody> body;
    std::optional<drives::FileIdentity> identity;
    drives::Drive* drive = nullptr; // drives live as long as the machine
    std::uint32_t disk_identity = 0;
    std::string name;
    bool written = false;
    bool replacing = false; // created over a file that held bytes, and not closed yet
    std::optional<drives::DosStamp> stamp; // set by function 57h
    bool raw = false;                      // a device switched to binary mode by 4401h
    std::vector<LockedRegion> locked;

    std::uint8_t access() const { return mode & open_mode::access_mask; }
    bool can_read() const { return access() != open_mode::write; }
    bool can_write() const { return access() != open_mode::read; }
    bool is_device() const { return kind != DeviceKind::file; }
};

class FileTable {
  public:
    explicit FileTable(std::uint16_t size);

    std::uint16_t size() const { return std::uint16_t(entries_.size()); }
    // The index of a new entry with one reference; nothing when the table is full.
    std::optional<std::uint8_t> add(OpenFile file);
    // Null for an index that is not in use.
    OpenFile* at(std::uint8_t index) {
        if (index >= entries_.size() || !entries_[index]) {
            return nullptr;
        }
        return &*entries_[index];
    }
    void reference(std::uint8_t index);
    // Takes back one reference; the entry that its last reference closes.
    std::optional<OpenFile> release(std::uint8_t index);

    // The body for a file just opened: the one already open for the same file, if any (the new
    // one is then dropped, and with it its host descriptor), else the new one.
    std::shared_ptr<drives::FileBody> share(const drives::OpenedFile& opened);
    // Whether opening a host file with `mode` clashes with the sharing modes of the entries
    // that have it open (compatibility mode counts as deny none).
    bool sharing_conflict(const drives::FileIdentity& identity, std::uint8_t mode) const;
    bool is_open(const drives::FileIdentity& identity) const;
    bool replacing_a_file() const;
    // The entries that have the host file open.
    std::vector<const OpenFile*> entries_of(const drives::FileIdentity& identity) const;

  private:
    std::vector<std::optional<OpenFile>> entries_;
    std::map<drives::FileIdentity, std::weak_ptr<drives::FileBody>> bodies_;
};

} // namespace pc::dos
