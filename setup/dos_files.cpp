/*
 * Wraps DOS handle calls so that failures come back as an empty optional or false. Paths and data
 * are first copied into the installer's own memory, where DOS reads and fills them. One file name
 * area and one transfer buffer serve every call, so each use overwrites the last. Open handles are
 * not tracked here; the caller closes them.
 */
#include "setup/dos_files.hpp"

#include <algorithm>

namespace setup {

namespace {
constexpr FileHandle standard_error = 2; // one of the handles DOS opens for every program
} // namespace

DosFiles::DosFiles(guest::Processor& cpu, const DataArea& data) : dos_(cpu), data_(data) {}

// Copies at most 79 characters, leaving the last of the 80 bytes for the closing zero.
guest::FarPtr DosFiles::put_file_name(guest::FarPtr at, std::string_view path) {
    copy_asciiz(dos_.cpu(), at, path, DataArea::file_name_size - 1);
    return at;
}

std::optional<FileHandle> DosFiles::handle_of(guest::DosResult result) {
    // The value counts as a handle only on success; the caller learns that a call failed, not why.
    return result.ok() ? std::optional<FileHandle>(result.value) : std::nullopt;
}

std::optional<FileHandle> DosFiles::open_for_reading(std::string_view path) {
    return handle_of(
        dos_.open(put_file_name(data_.file_name, path), guest::dos_value::open_read_only));
}

std::optional<FileHandle> DosFiles::create(std::string_view path) {
    return handle_of(dos_.create(put_file_name(data_.file_name, path)));
}

std::optional<FileHandle> DosFiles::create_new(std::string_view path) {
    return handle_of(dos_.create_new(put_file_name(data_.file_name, path)));
}

std::optional<std::vector<std::uint8_t>> DosFiles::read(FileHandle handle) {
    const guest::DosResult result = dos_.read(handle, data_.transfer, std::uint16_t(transfer_size));
    if (!result.ok()) {
        return std::nullopt;
    }
    // The cap keeps the copy within the 512-byte transfer buffer, whatever count comes back.
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(result.value, transfer_size));
    if (!bytes.empty()) { // nothing to move at the end of the file
        dos_.cpu().read_block(data_.transfer, bytes);
    }
    return bytes;
}

bool DosFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
    // 1,200 bytes go out as 512, 512 and 176. Empty input must make no call, because a zero-length
    // DOS write resizes the file, which end_here relies on.
    while (!bytes.empty()) {
        const std::span<const std::uint8_t> chunk =
            bytes.first(std::min(bytes.size(), transfer_size));
        dos_.cpu().write_block(data_.transfer, chunk);
        const guest::DosResult result =
            dos_.write(handle, data_.transfer, std::uint16_t(chunk.size()));
        if (!result.ok() || result.value != chunk.size()) {
            return false;
        }
        bytes = bytes.subspan(chunk.size());
    }
    return true;
}

bool DosFiles::rewind(FileHandle handle) {
    return dos_.seek(handle, 0, guest::SeekFrom::start).ok();
}

bool DosFiles::end_here(FileHandle handle) {
    return dos_.write(handle, data_.transfer, 0).ok();
}

void DosFiles::tell(std::string_view message) {
    const std::string line = std::string(message) + "\r\n";
    write(standard_error,
          std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

bool DosFiles::close(FileHandle handle) {
    return dos_.close(handle).ok();
}

bool DosFiles::remove(std::string_view path) {
    return dos_.remove(put_file_name(data_.file_name, path)).ok();
}

} // namespace setup
