/*
 * Unpacks many ZIP entries with one unzip process and hands them out from memory. UnzipBatch::run
 * reads the directory, pick chooses the entries and open_with_unzip starts the process, whose
 * output holds the entries one after another. That output is cut up by the directory's sizes and
 * checked, and only then is the batch filled; each earlier way out returns it empty. find then
 * looks up a piece by name and size.
 */
#include "dos_programs/archive/unzip_batch.hpp"

#include "dos_programs/archive/dos_name.hpp"
#include "dos_programs/archive/unzip_entry.hpp"
#include "dos_programs/archive/zip_directory.hpp"

#include <algorithm>
#include <new>

namespace pc::archive {
namespace {

constexpr std::uint16_t encrypted_flag = 0x0001;
// Longest command line given to unzip, well inside the system's limit.
constexpr std::size_t argument_bytes_limit = 128 * 1024;

bool unzip_only_method(std::uint16_t method) {
    return method == static_cast<std::uint16_t>(ZipMethod::shrunk) ||
           method == static_cast<std::uint16_t>(ZipMethod::imploded) ||
           method == static_cast<std::uint16_t>(ZipMethod::deflate64);
}

// The entries to unpack in one run, in directory order.
std::vector<ZipDirectoryEntry> pick(const std::vector<ZipDirectoryEntry>& directory) {
    std::map<std::string, int> uses;
    for (const ZipDirectoryEntry& entry : directory) {
        // Counts names over the whole directory, unsuited entries too, because unzip would match
        // one pattern against both entries of a name and stream more than was picked.
        ++uses[entry.name];
    }
    std::vector<ZipDirectoryEntry> picked;
    std::uint64_t bytes = 0;
    std::size_t argument_bytes = 0;
    for (const ZipDirectoryEntry& entry : directory) {
        const bool suits = unzip_only_method(entry.method) && (entry.flags & encrypted_flag) == 0 &&
                           uses[entry.name] == 1 && !entry.name.ends_with('/') &&
                           entry.name.find('\\') == std::string::npos &&
                           unzip_pattern(entry.name) && !to_dos_path(entry.name).refused();
        if (!suits) {
            continue;
        }
        if (picked.size() == batch_entry_limit ||
            bytes + entry.uncompressed_size > batch_memory_limit ||
            argument_bytes + entry.name.size() * 2 + 1 > argument_bytes_limit) {
            // The first suited entry over a limit ends the picking. Of entries with 40, 30 and 10
            // MiB only the first is taken, as 40 + 30 exceeds 64, and the third is not tried.
            break;
        }
        bytes += entry.uncompressed_size;
        argument_bytes += entry.name.size() * 2 + 1;
        picked.push_back(entry);
    }
    return picked;
}

} // namespace

UnzipBatch UnzipBatch::run(const HostArchiveFile& zip_file) {
    try {
        return run_unzip(zip_file);
    } catch (const std::bad_alloc&) {
        return {}; // the entries are then asked for one by one
    }
}

UnzipBatch UnzipBatch::run_unzip(const HostArchiveFile& zip_file) {
    UnzipBatch batch;
    const auto directory = read_zip_directory(zip_file);
    if (!directory) {
        return batch;
    }
    const std::vector<ZipDirectoryEntry> picked = pick(*directory);
    std::vector<std::string> names;
    std::size_t total = 0;
    for (const ZipDirectoryEntry& entry : picked) {
        names.push_back(entry.name);
        total += entry.uncompressed_size;
    }
    std::string why_not;
    const auto stream = names.empty() ? nullptr : open_with_unzip(zip_file, names, why_not);
    if (!stream) {
        return batch;
    }
    // One byte of room beyond the sizes tells an output that is too long.
    std::vector<std::uint8_t> data(total + 1);
    std::size_t filled = 0;
    for (;;) {
        // filled never passes total here, so the span has at least one byte and a count of zero
        // means the end. For a total of 300 the room is 301, and a longer output fills it and
        // drops the batch.
        const auto count = stream->read(std::span<std::uint8_t>(data).subspan(filled));
        if (!count || filled + *count > total) {
            return batch;
        }
        if (*count == 0) {
            break;
        }
        filled += *count;
    }
    if (filled != total) {
        return batch;
    }
    std::size_t offset = 0;
    std::map<std::string, Piece> pieces;
    for (const ZipDirectoryEntry& entry : picked) {
        const std::span<const std::uint8_t> piece(data.data() + offset, entry.uncompressed_size);
        // The stream has no marks between entries, so the offsets rest on the order and sizes in
        // picked: sizes 100 and 50 give pieces at 0 and 100. Entries that came in another order
        // would show here as a wrong CRC.
        if (zip_crc32(piece) != entry.crc32) {
            return batch;
        }
        pieces[entry.name] = {offset, entry.uncompressed_size};
        offset += entry.uncompressed_size;
    }
    data.pop_back();
    batch.data_ = std::move(data);
    batch.pieces_ = std::move(pieces);
    return batch;
}

std::optional<std::span<const std::uint8_t>> UnzipBatch::find(const std::string& stored_name,
                                                              std::uint64_t declared_size) const {
    const auto piece = pieces_.find(stored_name);
    if (piece == pieces_.end() || piece->second.size != declared_size) {
        return std::nullopt;
    }
    // The span points into data_, so it must not outlive the batch. An empty entry gives a span of
    // size zero, not nullopt.
    return std::span<const std::uint8_t>(data_.data() + piece->second.offset, piece->second.size);
}

} // namespace pc::archive
