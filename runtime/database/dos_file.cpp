/*
 * Wraps one DOS file handle for reads and writes at given byte positions. Names and data share the
 * one transfer area: a name is written there just before the DOS call that uses it, and data is
 * copied in before a write or out after a read, so the area's contents must not be relied on
 * across calls. open and create return the DOS error for the caller to judge, while seek, read,
 * write, size and truncate throw RuntimeError. An object owns its handle and closes it when
 * destroyed.
 */
#include "runtime/database/dos_file.hpp"

#include "runtime/interpreter.hpp"

#include <algorithm>

namespace runtime::database {

namespace {

// Two names side by side in the transfer area, each with its terminating zero.
constexpr std::uint16_t second_name_offset = 0x100;
// 255 characters and the zero fill offsets 0x00 to 0xFF, so the first name cannot run into the
// second.
constexpr std::size_t longest_name = second_name_offset - 1;

constexpr std::size_t longest_shown_name = 64;

guest::FarPtr put_name(guest::Processor& cpu, guest::FarPtr at, std::string_view name) {
    if (name.size() > longest_name) {
        throw RuntimeError("file name too long: " + shown_name(name));
    }
    cpu.write_asciiz(at, name);
    return at;
}

std::uint8_t open_mode(Access access, Sharing sharing) {
    const std::uint8_t access_bits = access == Access::read_only
                                         ? guest::dos_value::open_read_only
                                         : guest::dos_value::open_read_write;
    const std::uint8_t sharing_bits = sharing == Sharing::shared ? guest::dos_value::open_deny_none
                                                                 : guest::dos_value::open_deny_all;
    return std::uint8_t(access_bits | sharing_bits);
}

} // namespace

std::string shown_name(std::string_view name) {
    if (name.size() <= longest_shown_name) {
        return std::string(name);
    }
    return std::string(name.substr(0, longest_shown_name)) + "...";
}

DosFile::DosFile(guest::Processor& cpu, TransferArea area, std::uint16_t handle, std::string name)
    : dos_(cpu), area_(area), handle_(handle), name_(std::move(name)) {}

// The object owns the handle, which is why copying is deleted: a second owner would close it
// twice. An error from the close is dropped.
DosFile::~DosFile() {
    dos_.close(handle_);
}

Opened DosFile::open(guest::Processor& cpu, TransferArea area, std::string_view name, Access access,
                     Sharing sharing) {
    guest::Dos dos(cpu);
    const guest::DosResult result =
        dos.open(put_name(cpu, area.buffer, name), open_mode(access, sharing));
    if (!result.ok()) {
        return {nullptr, result.error};
    }
    return {std::make_unique<DosFile>(cpu, area, result.value, std::string(name)), 0};
}

Opened DosFile::create(guest::Processor& cpu, TransferArea area, std::string_view name) {
    guest::Dos dos(cpu);
    const guest::DosResult result = dos.create(put_name(cpu, area.buffer, name));
    if (!result.ok()) {
        return {nullptr, result.error};
    }
    return {std::make_unique<DosFile>(cpu, area, result.value, std::string(name)), 0};
}

std::uint16_t DosFile::remove(guest::Processor& cpu, TransferArea area, std::string_view name) {
    return guest::Dos(cpu).remove(put_name(cpu, area.buffer, name)).error;
}

std::uint16_t DosFile::rename(guest::Processor& cpu, TransferArea area, std::string_view from,
                              std::string_view to) {
    // Both names must be in memory for the one call, so the area needs 512 bytes: 0x100 for each
    // name with its zero.
    const guest::FarPtr second{area.buffer.segment,
                               std::uint16_t(area.buffer.offset + second_name_offset)};
    return guest::Dos(cpu)
        .rename(put_name(cpu, area.buffer, from), put_name(cpu, second, to))
        .error;
}

// Function 43h: the attributes of a name answer whether it exists, however it is open.
bool DosFile::exists(guest::Processor& cpu, TransferArea area, std::string_view name) {
    guest::Registers registers;
    registers.set_ah(guest::dos_function::file_attributes);
    registers.set_al(guest::dos_value::get_attributes);
    const guest::FarPtr path = put_name(cpu, area.buffer, name);
    registers.ds = path.segment;
    registers.dx = path.offset;
    return guest::Dos(cpu).call(registers).ok();
}

void DosFile::fail(std::string_view what, std::uint16_t error) const {
    throw RuntimeError(std::string(what) + " " + name_ + ": DOS error " + std::to_string(error));
}

std::uint32_t DosFile::seek(std::uint32_t position) {
    const guest::SeekResult result =
        dos_.seek(handle_, std::int32_t(position), guest::SeekFrom::start);
    if (!result.ok()) {
        fail("cannot seek in", result.error);
    }
    return result.position;
}

// Reads in pieces of at most the area's size: 1000 bytes through a 512-byte area take two calls,
// of 512 and 488. One seek is enough, as DOS moves the file position on with each piece.
std::size_t DosFile::read(std::uint32_t position, std::span<std::uint8_t> into) {
    seek(position);
    std::size_t done = 0;
    while (done < into.size()) {
        const auto count = std::uint16_t(std::min<std::size_t>(area_.size, into.size() - done));
        const guest::DosResult result = dos_.read(handle_, area_.buffer, count);
        if (!result.ok()) {
            fail("cannot read", result.error);
        }
        dos_.cpu().read_block(area_.buffer, into.subspan(done, result.value));
        done += result.value;
        // Fewer bytes than asked for means the end of the file was reached.
        if (result.value < count) {
            break;
        }
    }
    return done;
}

void DosFile::write(std::uint32_t position, std::span<const std::uint8_t> from) {
    seek(position);
    std::size_t done = 0;
    while (done < from.size()) {
        const auto count = std::uint16_t(std::min<std::size_t>(area_.size, from.size() - done));
        dos_.cpu().write_block(area_.buffer, from.subspan(done, count));
        const guest::DosResult result = dos_.write(handle_, area_.buffer, count);
        if (!result.ok()) {
            fail("cannot write", result.error);
        }
        // DOS reports a full disk as a short count without an error, so the count is checked
        // separately. Pieces already written stay in the file.
        if (result.value < count) {
            throw RuntimeError("disk full writing " + name_);
        }
        done += count;
    }
}

// Leaves the file position at the end. read, write and truncate seek for themselves, so they do
// not depend on it.
std::uint32_t DosFile::size() {
    const guest::SeekResult result = dos_.seek(handle_, 0, guest::SeekFrom::end);
    if (!result.ok()) {
        fail("cannot seek in", result.error);
    }
    return result.position;
}

void DosFile::truncate(std::uint32_t length) {
    seek(length);
    const guest::DosResult result = dos_.write(handle_, area_.buffer, 0);
    if (!result.ok()) {
        fail("cannot cut", result.error);
    }
}

// A refusal gives false rather than an exception, so that the caller can decide what a region held
// by another means.
bool DosFile::lock(std::uint32_t start, std::uint32_t length) {
    return dos_.lock_region(handle_, start, length, guest::Dos::RegionLock::lock).ok();
}

// Start and length must be those given to lock, as DOS releases a region only on an exact match.
void DosFile::unlock(std::uint32_t start, std::uint32_t length) {
    dos_.lock_region(handle_, start, length, guest::Dos::RegionLock::unlock);
}

} // namespace runtime::database
