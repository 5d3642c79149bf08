#include "dos_programs/archive/zip_directory.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <zlib.h>

namespace pc::archive {
namespace {

// Record layouts (PKWARE APPNOTE.TXT 4.3.12 and 4.3.16).
constexpr std::uint32_t central_header_signature = 0x02014b50;
constexpr std::uint32_t end_record_signature = 0x06054b50;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t longest_comment = 0xFFFF;
constexpr std::size_t central_header_size = 46;
constexpr std::uint32_t zip64_marker = 0xFFFFFFFF;
constexpr std::uint16_t zip64_count_marker = 0xFFFF;
// Largest central directory read (65535 entries of modest names).
constexpr std::uint32_t largest_directory = 16 * 1024 * 1024;

std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return get16(bytes, at) | (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}

/// Where the ZIP's bytes are read from: a host file or a program image already in memory.
class ZipBytes {
  public:
    virtual ~ZipBytes() = default;
    virtual std::uint64_t size() const = 0;
    /// Fills `out` from `offset`; false if the bytes are not all there.
    virtual bool read_at(std::uint64_t offset, std::vector<std::uint8_t>& out) = 0;
};

class FileBytes final : public ZipBytes {
  public:
    FileBytes(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<std::size_t>(in_.gcount()) == out.size();
    }

  private:
    std::ifstream& in_;
    std::uint64_t size_;
};

class MemoryBytes final : public ZipBytes {
  public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read_at(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
        if (offset > bytes_.size() || bytes_.size() - offset < out.size()) {
            return false;
        }
        if (!out.empty()) { // an empty file's bytes may have no address at all
            std::memcpy(out.data(), bytes_.data() + offset, out.size());
        }
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// Parses `count` central directory headers; nullopt if they do not all fit.
std::optional<std::vector<ZipDirectoryEntry>> parse(std::span<const std::uint8_t> directory,
                                                    std::uint16_t count) {
    std::vector<ZipDirectoryEntry> entries;
    std::size_t at = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (directory.size() - at < central_header_size ||
            get32(directory, at) != central_header_signature) {
            return std::nullopt;
        }
        const std::size_t name_length = get16(directory, at + 28);
        const std::size_t rest =
            name_length + get16(directory, at + 30) + get16(directory, at + 32);
        if (directory.size() - at - central_header_size < rest) {
            return std::nullopt;
        }
        ZipDirectoryEntry entry;
        entry.flags = get16(directory, at + 8);
        entry.method = get16(directory, at + 10);
        entry.crc32 = get32(directory, at + 16);
        entry.uncompressed_size = get32(directory, at + 24);
        if (entry.uncompressed_size == zip64_marker || get32(directory, at + 20) == zip64_marker) {
            return std::nullopt;
        }
        const auto* name = directory.data() + at + central_header_size;
        entry.name.assign(name, name + name_length);
        entries.push_back(std::move(entry));
        at += central_header_size + rest;
    }
    return entries;
}

std::optional<std::vector<ZipDirectoryEntry>> read_directory(ZipBytes& zip) {
    const std::uint64_t size = zip.size();
    if (size < end_record_size) {
        return std::nullopt;
    }
    // The end record lies in the last 22 bytes plus at most a 64 KiB comment.
    const std::uint64_t tail_start =
        size > end_record_size + longest_comment ? size - end_record_size - longest_comment : 0;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - tail_start));
    if (!zip.read_at(tail_start, tail)) {
        return std::nullopt;
    }
    std::size_t end = tail.size() - end_record_size + 1;
    do {
        --end;
    } while (end > 0 && get32(tail, end) != end_record_signature);
    if (get32(tail, end) != end_record_signature) {
        return std::nullopt;
    }
    const std::uint16_t count = get16(tail, end + 10);
    const std::uint32_t directory_size = get32(tail, end + 12);
    const std::uint32_t directory_offset = get32(tail, end + 16);
    const std::uint64_t end_offset = tail_start + end;
    if (count == zip64_count_marker || directory_offset == zip64_marker ||
        directory_size > largest_directory || directory_size > end_offset) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> directory(directory_size);
    // Where the directory is by its offset, and where it is if the offsets count from the
    // start of a ZIP that follows an SFX stub (the directory then ends where the end record
    // begins); unzip tries both in the same way.
    for (const std::uint64_t at : {std::uint64_t{directory_offset}, end_offset - directory_size}) {
        if (zip.read_at(at, directory)) {
            if (auto entries = parse(directory, count)) {
                return entries;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<ZipDirectoryEntry>> read_zip_directory(const HostArchiveFile& zip) {
    std::ifstream in(zip, std::ios::binary);
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(zip, error);
    if (!in || error) {
        return std::nullopt;
    }
    FileBytes bytes(in, size);
    return read_directory(bytes);
}

std::optional<std::vector<ZipDirectoryEntry>>
read_zip_directory(std::span<const std::uint8_t> zip) {
    MemoryBytes bytes(zip);
    return read_directory(bytes);
}

std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) {
    // zlib's crc32 takes at most a uInt at a time.
    uLong crc = crc32(0, nullptr, 0);
    while (!bytes.empty()) {
        const auto piece = bytes.first(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
        bytes = bytes.subspan(piece.size());
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace pc::archive
