/*
 * Makes archives in memory and catches what extraction writes, so that tests can compare both
 * exactly. write_archive sends its entries through libarchive, whose output append collects in a
 * byte vector; for a ZIP, zip_records then finds the headers, and put16 and put32 change fields in
 * them. On the receiving side MemorySink checks each path it is given and hands out a MemoryFile
 * for each file it creates. That file draws on the sink's free_bytes while it is written and
 * appears in the sink's files only once it is closed. Folders have to be made before the files in
 * them.
 */
#include "dos_programs/archive/archive_support.hpp"

#include "support/shared_files.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>

namespace archive_test {
namespace {

// c must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value; the shifts
// used by md5 run from 4 to 23.
std::uint32_t rotate_left(std::uint32_t x, unsigned c) {
    return (x << c) | (x >> (32 - c));
}

std::uint32_t read16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// Low byte first: the bytes 50 4B 05 06 give 0x06054B50. at() throws std::out_of_range when the
// field reaches past the end.
std::uint32_t read32(const Bytes& bytes, std::size_t at) {
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

// Holds a reference to its sink, so the sink must outlive it. The data stay private until close,
// so a file that was begun but never closed does not show up among the sink's files.
class MemoryFile final : public pc::archive::OutputFile {
  public:
    MemoryFile(MemorySink& sink, std::string path, pc::archive::DosTimestamp time)
        : sink_(sink), path_(std::move(path)), time_(time) {}

    bool write(std::span<const std::uint8_t> bytes) override {
        if (closed_ || bytes.empty() || bytes.size() > 64 * 1024) {
            return false; // the extractor must not write after the end, nor empty or huge chunks
        }
        // Without a value in free_bytes the space is unlimited. A chunk that does not fit is
        // refused whole and takes nothing: with 10 bytes left, a write of 12 fails and 10 remain.
        if (sink_.free_bytes) {
            if (bytes.size() > *sink_.free_bytes) {
                return false;
            }
            *sink_.free_bytes -= bytes.size();
        }
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return true;
    }
    // Hands the collected bytes to the sink, replacing an entry of the same path, and makes later
    // writes fail. The data are moved out, so it is meant to be called once.
    bool close() override {
        closed_ = true;
        sink_.files[path_] = {std::move(data_), time_};
        return true;
    }
    // Works before and after close, since erasing a path that is not there does nothing. The path
    // is noted so that a test can tell a discarded file from one never created. Space taken from
    // free_bytes is not given back.
    void discard() override {
        sink_.files.erase(path_);
        sink_.discarded.push_back(path_);
    }

  private:
    MemorySink& sink_;
    std::string path_;
    pc::archive::DosTimestamp time_;
    Bytes data_;
    bool closed_ = false;
};

// Frees the writer also when check throws halfway through write_archive.
struct WriterDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// libarchive's write callback: client is the vector whose address was passed to
// archive_write_open. Returning the full size tells libarchive that nothing is left to write
// again.
la_ssize_t append(struct archive*, void* client, const void* data, std::size_t size) {
    auto& out = *static_cast<Bytes*>(client);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return static_cast<la_ssize_t>(size);
}

// libarchive's error codes are negative and fall with severity, so a warning passes and anything
// worse throws with the library's own message.
void check(struct archive* writer, int status) {
    if (status < ARCHIVE_WARN) {
        throw std::runtime_error(archive_error_string(writer));
    }
}

} // namespace

// Computes the digest here without a cryptography library: pads the message to whole blocks of 64
// bytes, mixes each block into four words of state and prints these as 32 lower-case hex digits.
std::string md5(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<unsigned, 64> shifts = {
        7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    std::array<std::uint32_t, 64> sines{};
    for (std::size_t i = 0; i < 64; ++i) {
        // The constants are the whole part of |sin(i + 1)| * 2^32, with the angle in radians;
        // computing them saves a table of 64 numbers.
        sines[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(
            std::abs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    Bytes message(bytes.begin(), bytes.end());
    const std::uint64_t bit_length = static_cast<std::uint64_t>(bytes.size()) * 8;
    message.push_back(0x80);
    // Stops 8 bytes short of a block to leave room for the length. An empty message gets 0x80, 55
    // zeros and the length, 64 bytes in all; one of 56 bytes has no room left in its first block
    // and grows to 128.
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (int i = 0; i < 8; ++i) {
        message.push_back(static_cast<std::uint8_t>(bit_length >> (8 * i)));
    }
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t m[16];
        for (std::size_t i = 0; i < 16; ++i) {
            m[i] = read32(message, block + 4 * i);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (std::size_t i = 0; i < 64; ++i) {
            std::uint32_t f;
            std::size_t g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                // Each group of 16 steps reads the 16 words in another order: step 16 takes word
                // 1, step 17 word 6.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The order matters: d is saved before it is overwritten, and a is still the old value
            // when the new b is computed. Sums wrap at 32 bits, as the algorithm requires.
            const std::uint32_t next = d;
            d = c;
            c = b;
            b = b + rotate_left(a + f + sines[i] + m[g], shifts[i]);
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint32_t word : h) {
        for (int i = 0; i < 4; ++i) {
            // Each word is printed low byte first, so 0x67452301 would give "01234567".
            const auto byte = static_cast<std::uint8_t>(word >> (8 * i));
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

std::string md5(std::string_view text) {
    return md5(to_bytes(text));
}

Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A file that cannot be opened gives an empty vector, not an exception.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path shared_archive(std::string_view name) {
    return wenk_test::shared_file("archives") / name;
}

bool have_shared_archives() {
    return wenk_test::have_shared_files({"archives/pkzip110-implode.zip", "archives/rar-sfx.exe",
                                         "archives/lha-lh6.lzh", "archives/zip-msdos.zip",
                                         "archives/README.md"});
}

bool MemorySink::check(std::string_view dos_path) {
    // One to eight characters, then optionally a dot and one to three more. Lower case, '/', ':'
    // and the names "." and ".." do not match, so none of them gets past the sink unnoticed.
    static const std::regex component(
        R"([A-Z0-9!#$%&'()\-@^_`{}~]{1,8}(\.[A-Z0-9!#$%&'()\-@^_`{}~]{1,3})?)");
    const std::string text(dos_path);
    bool good = !text.empty() && text.size() <= pc::archive::max_dos_path_length;
    std::size_t start = 0;
    while (good) {
        const std::size_t end = text.find('\\', start);
        // Cuts the path at each backslash: "A\B.TXT" is tested as "A" and "B.TXT". A leading,
        // doubled or trailing backslash leaves an empty part, which fails the pattern.
        const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        good = std::regex_match(part, component);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (!good) {
        bad_paths.push_back(text);
    }
    return good;
}

void MemorySink::say(std::string_view line) {
    lines.emplace_back(line);
}

// Even a mere question about a malformed path records it in bad_paths, since check runs first.
bool MemorySink::exists(std::string_view dos_path) {
    const std::string path(dos_path);
    return check(dos_path) && (files.contains(path) || folders.contains(path));
}

bool MemorySink::make_folder(std::string_view dos_path) {
    if (!check(dos_path)) {
        return false;
    }
    const std::string path(dos_path);
    const std::size_t separator = path.rfind('\\');
    // The parent of "A\B\C" is "A\B", which must have been made already. A missing parent counts
    // as a bad path, whereas a name already in use below only returns false.
    if (separator != std::string::npos && !folders.contains(path.substr(0, separator))) {
        bad_paths.push_back(path + " (parent missing)");
        return false;
    }
    if (files.contains(path) || folders.contains(path)) {
        return false;
    }
    folders.insert(path);
    return true;
}

char MemorySink::ask_overwrite(std::string_view prompt) {
    prompts.emplace_back(prompt);
    // Answers are used up in the order in which the test queued them; when none is left, the reply
    // is '\0'.
    if (answers.empty()) {
        return '\0';
    }
    const char answer = answers.front();
    answers.pop_front();
    return answer;
}

std::unique_ptr<pc::archive::OutputFile> MemorySink::create(std::string_view dos_path,
                                                            pc::archive::DosTimestamp time) {
    const std::string path(dos_path);
    // A refused path or one listed in uncreatable gives a report line and a null pointer. A
    // missing parent folder is treated differently below: it goes to bad_paths, as it means the
    // extractor skipped a step.
    if (!check(dos_path) || uncreatable.contains(path) || folders.contains(path)) {
        say("Cannot create " + path);
        return nullptr;
    }
    const std::size_t separator = path.rfind('\\');
    if (separator != std::string::npos && !folders.contains(path.substr(0, separator))) {
        bad_paths.push_back(path + " (folder missing)");
        return nullptr;
    }
    files.erase(path); // created files are truncated
    return std::make_unique<MemoryFile>(*this, path, time);
}

std::string MemorySink::md5_of(const std::string& dos_path) const {
    const auto file = files.find(dos_path);
    // "missing" can never equal a digest of 32 hex digits, so comparing with md5 fails plainly
    // when the file is not there.
    return file == files.end() ? "missing" : md5(file->second.bytes);
}

bool MemorySink::said(std::string_view line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Bytes write_archive(const std::string& format, const std::vector<Entry>& entries) {
    Bytes out;
    std::unique_ptr<struct archive, WriterDeleter> writer(archive_write_new());
    struct archive* a = writer.get();
    check(a, archive_write_set_format_by_name(a, format.c_str()));
    if (format == "zip") {
        check(a, archive_write_set_options(a, "zip:compression=deflate"));
    }
    // Zero turns off libarchive's output blocking, so the bytes reach append as they come and the
    // end is not padded to a large block.
    check(a, archive_write_set_bytes_per_block(a, 0));
    check(a, archive_write_open(a, &out, nullptr, append, nullptr));
    for (const Entry& e : entries) {
        std::unique_ptr<struct archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), e.path.c_str());
        // A fixed time in March 1992 keeps the archives independent of the clock and lies within
        // the DOS date range, which starts in 1980.
        archive_entry_set_mtime(entry.get(), 700000000, 0);
        archive_entry_set_perm(entry.get(), 0644);
        switch (e.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size has to be known before archive_write_header, because the header carries it.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.contents.size()));
            break;
        case Entry::Kind::folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
        case Entry::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.target.c_str());
            break;
        case Entry::Kind::hardlink:
            // libarchive marks a hard link by its target, not by a file type of its own, so the
            // entry is a regular file without data.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), e.target.c_str());
            archive_entry_set_size(entry.get(), 0);
            break;
        case Entry::Kind::fifo: archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
        case Entry::Kind::character_device:
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), 0x0103);
            break;
        }
        check(a, archive_write_header(a, entry.get()));
        if (e.kind == Entry::Kind::file && !e.contents.empty()) {
            // The call returns the number of bytes written or a negative code, so it is compared
            // with 0 instead of going through check.
            if (archive_write_data(a, e.contents.data(), e.contents.size()) < 0) {
                throw std::runtime_error(archive_error_string(a));
            }
        }
    }
    // Closing writes the end of the archive, such as the ZIP central directory, through append
    // into out. It therefore comes before the return, and its errors are still checked.
    check(a, archive_write_close(a));
    return out;
}

std::vector<ZipRecord> zip_records(const Bytes& zip) {
    constexpr std::uint32_t end_signature = 0x06054b50;
    // The end record is 22 bytes long and may be followed by a comment, so the search starts at
    // the last possible place and moves back. The input must be at least 22 bytes long, because
    // the subtraction is unsigned.
    std::size_t end = zip.size() - 22;
    while (end > 0 && read32(zip, end) != end_signature) {
        --end;
    }
    std::vector<ZipRecord> records;
    // The end record holds the directory's offset at 16 and the number of entries at 10. Offsets
    // count from the start of the bytes given.
    std::size_t header = read32(zip, end + 16);
    for (std::uint32_t i = 0, count = read16(zip, end + 10); i < count; ++i) {
        const std::size_t name_length = read16(zip, header + 28);
        const auto name = zip.begin() + static_cast<std::ptrdiff_t>(header + 46);
        records.push_back({std::string(name, name + static_cast<std::ptrdiff_t>(name_length)),
                           header, read32(zip, header + 42)});
        // A central header is 46 fixed bytes followed by name, extra field and comment. With a
        // name of 9 bytes and neither of the others, the next header is 55 bytes on.
        header += 46 + name_length + read16(zip, header + 30) + read16(zip, header + 32);
    }
    return records;
}

void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Stores the low half first: 1000 becomes E8 03 00 00. The vector is never enlarged; a field
// beyond its end throws.
void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace archive_test
