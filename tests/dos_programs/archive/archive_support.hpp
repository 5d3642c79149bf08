#pragma once
// Helpers of the module-archive tests: an in-memory DOS folder, MD5 and archives written with
// libarchive.

#include "dos_programs/archive/dos_name.hpp"
#include "dos_programs/archive/extract.hpp"
#include "support/temp_folder.hpp"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

// MD5 (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string md5(std::span<const std::uint8_t> bytes);
std::string md5(std::string_view text);

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Bytes to_bytes(std::string_view text);

// The archives made by real archivers, of the shared test data.
std::filesystem::path shared_archive(std::string_view name);
// Whether all of them are there; if not, the test has been skipped (failed where the shared
// data is required) and must return.
bool have_shared_archives();

// A test that reads the shared archives: its body runs only when they are there.
class SharedArchiveTest : public testing::Test {
  protected:
    void SetUp() override { have_shared_archives(); }
};

using wenk_test::TempFolder;

// A DOS folder held in memory. It checks every path it is given: a path that is not a
// relative upper-case 8.3 DOS path is recorded in bad_paths and refused.
class MemorySink : public pc::archive::ExtractionSink {
  public:
    struct File {
        Bytes bytes;
        pc::archive::DosTimestamp time;
    };

    std::map<std::string, File> files;
    std::set<std::string> folders;
    std::vector<std::string> lines;
    std::vector<std::string> prompts;
    std::vector<std::string> bad_paths;
    std::vector<std::string> discarded;
    // Keys for the overwrite prompts, in order; '\0' once they run out.
    std::deque<char> answers;
    // Paths for which create() fails.
    std::set<std::string> uncreatable;
    // Bytes that fit on the disk, over all files written.
    std::optional<std::size_t> free_bytes;

    void say(std::string_view line) override;
    bool exists(std::string_view dos_path) override;
    bool make_folder(std::string_view dos_path) override;
    char ask_overwrite(std::string_view prompt) override;
    std::unique_ptr<pc::archive::OutputFile> create(std::string_view dos_path,
                                                    pc::archive::DosTimestamp time) override;

    // The MD5 of a file, or "missing".
    std::string md5_of(const std::string& dos_path) const;
    // Whether a line equal to `line` was said.
    bool said(std::string_view line) const;

  private:
    bool check(std::string_view dos_path);
};

// One entry of an archive written for a test.
struct Entry {
    enum class Kind { file, folder, symlink, hardlink, fifo, character_device };
    // A path that ends in '/' makes a folder.
    Entry(std::string path_, std::string contents_ = {}, Kind kind_ = Kind::file,
          std::string target_ = {})
        : path(std::move(path_)), contents(std::move(contents_)),
          kind(path.ends_with('/') ? Kind::folder : kind_), target(std::move(target_)) {}
    std::string path;
    std::string contents; // the data of a file
    Kind kind;
    std::string target; // what a link points to
};

// An archive in libarchive's format `format` ("zip", "ustar", "pax"), zip entries deflated.
Bytes write_archive(const std::string& format, const std::vector<Entry>& entries);

// Offsets of the records of a plain ZIP.
struct ZipRecord {
    std::string name;
    std::size_t central_header; // offset of its central directory header
    std::size_t local_header;   // offset of its local header
};
std::vector<ZipRecord> zip_records(const Bytes& zip);

void put16(Bytes& bytes, std::size_t at, std::uint16_t value);
void put32(Bytes& bytes, std::size_t at, std::uint32_t value);

// Field offsets inside ZIP headers (PKWARE APPNOTE.TXT 4.3.7 and 4.3.12).
inline constexpr std::size_t local_flags = 6;
inline constexpr std::size_t local_method = 8;
inline constexpr std::size_t local_uncompressed_size = 22;
inline constexpr std::size_t central_flags = 8;
inline constexpr std::size_t central_method = 10;
inline constexpr std::size_t central_uncompressed_size = 24;

} // namespace archive_test
