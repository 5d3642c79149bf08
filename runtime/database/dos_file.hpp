#pragma once
// A file of the database part, reached by handle through DOS alone (interrupt 21h): every byte
// passes through a transfer area in the program's own memory, as the family's run time moves
// them, so that drive folders, sharing, region locks and the disk timing all hold.
#include "guest/dos_calls.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace runtime::database {

// The area in emulated memory that DOS reads into and writes from.
struct TransferArea {
    guest::FarPtr buffer;
    std::uint16_t size = 0;
};

class DosFile;

// A name as an error message shows it: a long one cut, so that the message fits a screen.
std::string shown_name(std::string_view name);

// What an open or a create gave: the file, or the DOS error.
struct Opened {
    std::unique_ptr<DosFile> file;
    std::uint16_t error = 0;
};

enum class Sharing : std::uint8_t { exclusive, shared };
enum class Access : std::uint8_t { read_write, read_only };

class DosFile {
  public:
    DosFile(guest::Processor& cpu, TransferArea area, std::uint16_t handle, std::string name);
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    static Opened open(guest::Processor& cpu, TransferArea area, std::string_view name,
                       Access access, Sharing sharing);
    // A new file, emptied when one of the name exists.
    static Opened create(guest::Processor& cpu, TransferArea area, std::string_view name);
    // Function 41h and 56h; DOS refuses to rename onto an existing name. The DOS error, or 0.
    static std::uint16_t remove(guest::Processor& cpu, TransferArea area, std::string_view name);
    static std::uint16_t rename(guest::Processor& cpu, TransferArea area, std::string_view from,
                                std::string_view to);
    static bool exists(guest::Processor& cpu, TransferArea area, std::string_view name);

    const std::string& name() const { return name_; }
    // The bytes read, fewer at the end of the file. Throws RuntimeError naming the file when
    // DOS refuses.
    std::size_t read(std::uint32_t position, std::span<std::uint8_t> into);
    // All of it, or a RuntimeError (a full disk) naming the file.
    void write(std::uint32_t position, std::span<const std::uint8_t> from);
    std::uint32_t size();
    // A write of nothing at the position cuts the file there.
    void truncate(std::uint32_t length);
    // Function 5Ch: true when the region is now this file's.
    bool lock(std::uint32_t start, std::uint32_t length);
    void unlock(std::uint32_t start, std::uint32_t length);

  private:
    std::uint32_t seek(std::uint32_t position);
    [[noreturn]] void fail(std::string_view what, std::uint16_t error) const;

    guest::Dos dos_;
    TransferArea area_;
    std::uint16_t handle_;
    std::string name_;
};

} // namespace runtime::database
