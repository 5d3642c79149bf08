#pragma once
// The central directory of a ZIP file, read directly, for what libarchive does not tell: each
// entry's compression method and CRC-32, in the directory's order (the order in which Info-ZIP's
// unzip goes through the entries).

#include "dos_programs/archive/host_seam.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::archive {

// ZIP compression methods (PKWARE APPNOTE.TXT 4.4.5).
enum class ZipMethod : std::uint16_t {
    stored = 0,
    shrunk = 1,
    imploded = 6,
    deflated = 8,
    deflate64 = 9,
};

struct ZipDirectoryEntry {
    std::string name;         // as stored
    std::uint16_t method = 0; // a ZipMethod value or another one
    std::uint16_t flags = 0;  // general purpose bit flags; bit 0: encrypted
    std::uint32_t crc32 = 0;
    std::uint32_t uncompressed_size = 0;
};

// The entries of the ZIP's central directory, found from its end record as unzip finds it
// (also behind an SFX stub, with or without adjusted offsets). nullopt when there is no
// central directory that can be read, or it is a ZIP64 one.
std::optional<std::vector<ZipDirectoryEntry>> read_zip_directory(const HostArchiveFile& zip);
/// The same for a ZIP (or a program with one behind its stub) already in memory.
std::optional<std::vector<ZipDirectoryEntry>> read_zip_directory(std::span<const std::uint8_t> zip);

// CRC-32 as ZIP uses it (ISO 3309 polynomial, reflected).
std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes);

} // namespace pc::archive
