#pragma once
// The entries of a ZIP that libarchive cannot decompress (shrink, implode, deflate64), unpacked
// by one run of unzip instead of one run per entry: starting a process costs more than
// exploding a floppy's worth of data.
//
// The entries are picked from the ZIP's central directory: files whose names unzip matches
// exactly (printable ASCII, no '\', no other entry of the same name), that the extractor will
// not refuse and that fit together in batch_memory_limit. unzip streams them in directory order
// into memory; the batch is kept only if unzip ends with success, the output has exactly the
// declared sizes and every entry matches its CRC-32. Otherwise it is empty and the extractor
// asks unzip entry by entry, which gives each failure its own reason.

#include "dos_programs/archive/host_seam.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::archive {

inline constexpr std::uint64_t batch_memory_limit = 64ull * 1024 * 1024;
inline constexpr std::size_t batch_entry_limit = 1000;

class UnzipBatch {
  public:
    // Runs unzip once for the entries of the ZIP file that suit a batch.
    static UnzipBatch run(const HostArchiveFile& zip_file);

    // The checked data of an entry of the batch of that name and declared size, or nullopt.
    std::optional<std::span<const std::uint8_t>> find(const std::string& stored_name,
                                                      std::uint64_t declared_size) const;

  private:
    static UnzipBatch run_unzip(const HostArchiveFile& zip_file);

    struct Piece {
        std::size_t offset;
        std::size_t size;
    };
    std::vector<std::uint8_t> data_;
    std::map<std::string, Piece> pieces_;
};

} // namespace pc::archive
