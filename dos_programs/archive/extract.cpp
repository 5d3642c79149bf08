#include "dos_programs/archive/extract.hpp"

#include "dos_programs/archive/archive_reader.hpp"
#include "dos_programs/archive/dos_name.hpp"
#include "dos_programs/archive/entry_stream.hpp"
#include "dos_programs/archive/unzip_batch.hpp"
#include "dos_programs/archive/unzip_entry.hpp"
#include "dos_programs/archive/zip_directory.hpp"

#include <algorithm>
#include <archive_entry.h>
#include <clocale>
#include <cstring>
#include <ctime>
#include <exception>
#include <locale.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pc::archive {
namespace {

// Bytes read from the archive and handed to the sink at a time.
constexpr std::size_t chunk_size = 64 * 1024;
// Answers to the overwrite prompt.
constexpr char escape_key = '\x1B';
constexpr char no_more_keys = '\0';
// Keys after which the prompt is given up as answered no.
constexpr int max_prompts = 16;
// Longest piece of a libarchive or unzip message shown.
constexpr std::size_t shown_message_length = 56;

std::string shown(std::string_view message) {
    std::string out;
    for (char c : message.substr(0, shown_message_length)) {
        out += (c >= ' ' && c <= '~') ? c : '?';
    }
    return out;
}

// What the exception being handled says.
std::string exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return shown(error.what());
    } catch (...) {
        return "internal error";
    }
}

// Local time as a DOS directory entry holds it; years outside 1980-2107 are clamped.
DosTimestamp to_dos_timestamp(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    constexpr int dos_first_year = 1980;
    constexpr int dos_last_year = 2107;
    const int year = local.tm_year + 1900;
    if (year < dos_first_year) {
        return {(1 << 5) | 1, 0}; // 1 January 1980, 00:00
    }
    if (year > dos_last_year) {
        return {
            static_cast<std::uint16_t>(((dos_last_year - dos_first_year) << 9) | (12 << 5) | 31),
            static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
    }
    return {static_cast<std::uint16_t>(((year - dos_first_year) << 9) | ((local.tm_mon + 1) << 5) |
                                       local.tm_mday),
            static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                       (local.tm_sec / 2))};
}

// The data of the current entry as libarchive unpacks them. A failure that leaves the whole
// archive unreadable sets `broken`.
class LibarchiveStream final : public EntryStream {
  public:
    LibarchiveStream(struct archive* reader, bool& broken) : reader_(reader), broken_(broken) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        const la_ssize_t count = archive_read_data(reader_, buffer.data(), buffer.size());
        if (count >= 0) {
            started_ = true;
            return static_cast<std::size_t>(count);
        }
        broken_ = count == ARCHIVE_FATAL;
        // libarchive gives ARCHIVE_FAILED, before any data, for a method it does not read.
        unsupported_ = count == ARCHIVE_FAILED && !started_;
        const char* message = archive_error_string(reader_);
        error_ = shown(message != nullptr ? message : "damaged data");
        return std::nullopt;
    }

    std::string error() const override { return error_; }
    bool unsupported() const override { return unsupported_; }

  private:
    struct archive* reader_;
    bool& broken_;
    std::string error_;
    bool started_ = false;
    bool unsupported_ = false;
};

// Data already unpacked into memory.
class MemoryStream final : public EntryStream {
  public:
    explicit MemoryStream(std::span<const std::uint8_t> data) : data_(data) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        const std::size_t count = std::min(buffer.size(), data_.size());
        std::memcpy(buffer.data(), data_.data(), count);
        data_ = data_.subspan(count);
        return count;
    }
    std::string error() const override { return {}; }
    bool unsupported() const override { return false; }

  private:
    std::span<const std::uint8_t> data_;
};

// ZIP's general purpose flag that marks a name stored as UTF-8 (APPNOTE.TXT 4.4.4, bit 11).
constexpr std::uint16_t utf8_name_flag = 0x0800;

// The names a ZIP flags as UTF-8, as stored; none for an archive of another kind.
std::set<std::string> utf8_names(const std::optional<std::vector<ZipDirectoryEntry>>& directory) {
    std::set<std::string> names;
    for (const ZipDirectoryEntry& entry : directory.value_or(std::vector<ZipDirectoryEntry>{})) {
        if ((entry.flags & utf8_name_flag) != 0) {
            names.insert(entry.name);
        }
    }
    return names;
}

// While it lives, this thread's character type is UTF-8, so that libarchive hands names
// flagged as UTF-8 over unchanged rather than fail to convert them to the "C" locale; names
// without the flag come through as the bytes they are either way.
class Utf8Names {
  public:
    Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr))) {
        if (utf8_ != locale_t(nullptr)) {
            previous_ = uselocale(utf8_);
        }
    }
    ~Utf8Names() {
        if (utf8_ != locale_t(nullptr)) {
            uselocale(previous_);
            freelocale(utf8_);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

class Extractor {
  public:
    Extractor(const HostArchiveFile& archive_file, ExtractionSink& sink, Overwrite overwrite)
        : archive_file_(archive_file), sink_(sink), overwrite_(overwrite), buffer_(chunk_size) {}

    const ExtractResult& result() const { return result_; }

    void run() {
        const Utf8Names names_as_stored;
        // A ZIP is opened by its central directory alone; should that reader refuse it, every
        // format is asked as for any other archive.
        const auto directory = read_zip_directory(archive_file_);
        utf8_names_ = utf8_names(directory);
        if (!(directory && open(true)) && !open(false)) {
            return;
        }
        result_.opened = true;
        for (unsigned entries = 0;; ++entries) {
            struct archive_entry* entry = nullptr;
            const int status = archive_read_next_header(reader_, &entry);
            if (status == ARCHIVE_EOF) {
                result_.complete = true;
                break;
            }
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN && status != ARCHIVE_FAILED) {
                sink_.say("Archive damaged: " + libarchive_error());
                break;
            }
            if (entries == max_entries) {
                sink_.say("Too many entries: the rest of the archive is left");
                break;
            }
            if (status == ARCHIVE_FAILED) {
                refuse(entry != nullptr ? stored_name(entry)
                                        : "entry " + std::to_string(entries + 1),
                       libarchive_error());
                continue;
            }
            take(entry, entries);
            sink_.archive_read(std::uint64_t(archive_filter_bytes(reader_, -1)));
            if (broken_) {
                sink_.say("Archive damaged: nothing more can be unpacked");
                break;
            }
        }
    }

  private:
    enum class Claim { folder, file };

    /// Opens the archive with the ZIP reader or the one for every format; false: it cannot be
    /// opened (reported when every format was asked).
    bool open(bool as_zip) {
        reader_owner_ = new_archive_reader_for(as_zip);
        reader_ = reader_owner_.get();
        if (reader_ == nullptr) {
            sink_.say("Cannot unpack the archive: out of memory");
            return false;
        }
        if (archive_read_open_filename(reader_, archive_file_.c_str(), chunk_size) != ARCHIVE_OK) {
            if (!as_zip) {
                sink_.say("Cannot unpack the archive: " + libarchive_error());
            }
            return false;
        }
        return true;
    }

    std::string libarchive_error() const {
        const char* message = archive_error_string(reader_);
        return shown(message != nullptr ? message : "unknown error");
    }

    static std::string stored_name(struct archive_entry* entry) {
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr) {
            name = archive_entry_pathname_utf8(entry);
        }
        return name != nullptr ? name : "";
    }

    void refuse(std::string_view stored, std::string_view why) {
        sink_.say("     Refused: " + printable_name(stored) + " (" + std::string(why) + ")");
        ++result_.failed;
    }

    void fail(std::string_view dos_path, std::string_view why) {
        sink_.report_failure("      Failed: " + std::string(dos_path) + " (" + std::string(why) +
                             ")");
        ++result_.failed;
    }

    void skip_clash(std::string_view dos_path) {
        sink_.say("     Skipped: " + std::string(dos_path) +
                  " (same DOS name as an earlier entry)");
        ++result_.failed;
    }

    void take(struct archive_entry* entry, unsigned number) {
        const std::string stored = stored_name(entry);
        const auto type = archive_entry_filetype(entry);
        const DosName name =
            to_dos_path(utf8_names_.contains(stored) ? code_page_437_from_utf8(stored) : stored);
        if (stored.empty()) {
            refuse("entry " + std::to_string(number + 1), "no readable name");
        } else if (archive_entry_hardlink(entry) != nullptr) {
            refuse(stored, "hard link");
        } else if (type == AE_IFLNK) {
            refuse(stored, "symbolic link");
        } else if (type != AE_IFDIR && type != AE_IFREG) {
            refuse(stored, "device or special file");
        } else if (name.refused()) {
            refuse(stored, name.refusal);
        } else if (type == AE_IFDIR) {
            take_folder(name.path);
        } else if (name.path.empty()) {
            refuse(stored, "no file name");
        } else {
            take_file(entry, stored, name.path);
        }
    }

    void take_folder(const std::string& dos_path) {
        if (dos_path.empty()) {
            return; // the current folder itself, as in "./"
        }
        const auto claim = claims_.find(dos_path);
        if (claim != claims_.end() && claim->second == Claim::file) {
            skip_clash(dos_path);
            return;
        }
        make_folders(dos_path, dos_path.size());
    }

    // Makes every folder of the path up to its first `length` characters that this run has not
    // yet seen and that does not exist. false: one could not be made (reported).
    bool make_folders(const std::string& dos_path, std::size_t length) {
        for (std::size_t end = 0; end < length;) {
            end = std::min(dos_path.find('\\', end + 1), length);
            const std::string folder = dos_path.substr(0, end);
            const auto [claim, is_new] = claims_.emplace(folder, Claim::folder);
            if (!is_new) {
                if (claim->second == Claim::file) {
                    fail(dos_path, "a file has the name of its folder");
                    return false;
                }
                continue;
            }
            if (sink_.exists(folder)) {
                continue;
            }
            if (!sink_.make_folder(folder)) {
                fail(folder, "cannot make the folder");
                return false;
            }
            sink_.say("    Creating: " + folder);
            ++result_.folders;
        }
        return true;
    }

    // Opens the entry's data and reads the first chunk into the buffer: by libarchive, or by
    // unzip for a ZIP entry that libarchive cannot decompress. nullptr when neither can
    // (reported).
    std::unique_ptr<EntryStream> open_data(const std::string& stored, const std::string& dos_path,
                                           std::uint64_t declared_size, std::size_t& first_chunk) {
        auto libarchive = std::make_unique<LibarchiveStream>(reader_, broken_);
        if (const auto count = libarchive->read(buffer_)) {
            first_chunk = *count;
            return libarchive;
        }
        const bool zip = (archive_format(reader_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
        if (zip && libarchive->unsupported()) {
            if (!unzip_batch_) {
                unzip_batch_ = UnzipBatch::run(archive_file_);
            }
            std::unique_ptr<EntryStream> unzip;
            std::string why_not;
            if (const auto data = unzip_batch_->find(stored, declared_size)) {
                unzip = std::make_unique<MemoryStream>(*data);
            } else {
                unzip = open_with_unzip(archive_file_, stored, why_not);
            }
            if (unzip) {
                if (const auto count = unzip->read(buffer_)) {
                    first_chunk = *count;
                    return unzip;
                }
                if (!unzip->unsupported()) {
                    fail(dos_path, shown(unzip->error())); // damaged data, in unzip's words
                    return nullptr;
                }
            }
        }
        fail(dos_path, libarchive->error());
        return nullptr;
    }

    // Whether an existing file may be replaced, asking if need be.
    bool may_replace(const std::string& dos_path) {
        if (overwrite_ == Overwrite::always || !sink_.exists(dos_path)) {
            return true;
        }
        const std::string prompt = dos_path + " exists. Overwrite (Y/N/A)? ";
        for (int asked = 0; asked < max_prompts; ++asked) {
            switch (sink_.ask_overwrite(prompt)) {
            case 'Y':
            case 'y': return true;
            case 'A':
            case 'a': overwrite_ = Overwrite::always; return true;
            case 'N':
            case 'n':
            case escape_key:
            case no_more_keys: return false;
            default: break;
            }
        }
        return false;
    }

    void take_file(struct archive_entry* entry, const std::string& stored,
                   const std::string& dos_path) {
        if (!claims_.emplace(dos_path, Claim::file).second) {
            skip_clash(dos_path);
            return;
        }
        if (archive_entry_is_data_encrypted(entry) > 0) {
            fail(dos_path, "encrypted");
            return;
        }
        const bool size_declared = archive_entry_size_is_set(entry) != 0;
        const auto declared =
            static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
        const std::uint64_t budget = max_archive_output - written_;
        if (size_declared && declared > max_entry_size) {
            fail(dos_path, "declared size too large");
            return;
        }
        if (size_declared && declared > budget) {
            fail(dos_path, "the archive unpacks to too much");
            return;
        }
        const std::uint64_t limit = std::min(size_declared ? declared : max_entry_size, budget);

        const std::string_view too_large =
            size_declared ? "larger than its declared size" : "larger than allowed";

        std::size_t count = 0;
        const std::unique_ptr<EntryStream> data = open_data(stored, dos_path, declared, count);
        if (!data) {
            return;
        }
        if (count > limit) {
            fail(dos_path, too_large); // before an existing file is touched
            return;
        }
        if (!may_replace(dos_path)) {
            sink_.say("     Keeping: " + dos_path);
            ++result_.kept;
            return;
        }
        const std::size_t last_separator = dos_path.rfind('\\');
        if (!make_folders(dos_path, last_separator == std::string::npos ? 0 : last_separator)) {
            return;
        }
        sink_.say("  Extracting: " + dos_path);
        const DosTimestamp time = archive_entry_mtime_is_set(entry)
                                      ? to_dos_timestamp(archive_entry_mtime(entry))
                                      : DosTimestamp{};
        const std::unique_ptr<OutputFile> file = sink_.create(dos_path, time);
        if (!file) {
            ++result_.failed;
            return;
        }
        std::string why = copy(*data, *file, count, limit, too_large);
        if (why.empty() && size_declared && last_copied_ != declared) {
            why = "shorter than its declared size";
        }
        if (why.empty() && !file->close()) {
            why = "cannot finish the file";
        }
        if (!why.empty()) {
            file->discard();
            fail(dos_path, why);
            return;
        }
        ++result_.files;
    }

    // Copies the data, of which the first `count` bytes are in the buffer, to the file, up to
    // `limit` bytes. Returns why it stopped short (`too_large` past the limit), or an empty
    // text; last_copied_ tells how many bytes were written.
    std::string copy(EntryStream& data, OutputFile& file, std::size_t count, std::uint64_t limit,
                     std::string_view too_large) {
        last_copied_ = 0;
        while (count > 0) {
            if (count > limit - last_copied_) {
                return std::string(too_large);
            }
            if (!file.write(std::span<const std::uint8_t>(buffer_.data(), count))) {
                return "disk full or write error";
            }
            last_copied_ += count;
            written_ += count;
            const auto next = data.read(buffer_);
            if (!next) {
                return data.error();
            }
            count = *next;
        }
        return {};
    }

    const HostArchiveFile& archive_file_;
    ExtractionSink& sink_;
    Overwrite overwrite_;
    std::vector<std::uint8_t> buffer_;
    ArchiveReader reader_owner_;
    struct archive* reader_ = nullptr;
    std::set<std::string> utf8_names_;      // names the ZIP flags as UTF-8
    std::map<std::string, Claim> claims_;   // DOS paths taken by earlier entries
    std::uint64_t written_ = 0;             // bytes written for the whole archive
    std::uint64_t last_copied_ = 0;         // bytes written for the current file
    std::optional<UnzipBatch> unzip_batch_; // made at the first entry that needs unzip
    bool broken_ = false;                   // libarchive cannot read on
    ExtractResult result_;
};

} // namespace

ExtractResult extract(const HostArchiveFile& host_archive_file, ExtractionSink& sink,
                      Overwrite overwrite) {
    Extractor extractor(host_archive_file, sink, overwrite);
    try {
        extractor.run();
    } catch (const std::exception&) { // out of memory, or a failure of the sink
        try {
            sink.say("Cannot unpack the archive: " + exception_text());
        } catch (const std::exception&) {
        }
    }
    // Anything else is the machine ending the program or the run (Ctrl-C, an Abort, the key
    // script used up): it must reach whoever started the program.
    return extractor.result();
}

namespace {

bool opens_as_archive(std::span<const std::uint8_t> program_file) {
    ArchiveReader reader = new_module_archive_reader();
    // Handed over in the chunks extract() reads, so that the format bidders look as far as they
    // do there: given the whole program at once, those that search a self-extractor's stub for
    // their signature scan all of it, which costs more than unpacking a floppy's archive.
    if (!reader || archive_read_open_memory2(reader.get(), program_file.data(), program_file.size(),
                                             chunk_size) != ARCHIVE_OK) {
        return false;
    }
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    return status == ARCHIVE_OK || status == ARCHIVE_WARN;
}

} // namespace

bool is_module_archive(std::span<const std::uint8_t> program_file) {
    // A ZIP is known by its central directory alone; libarchive would read every entry's
    // header for it, and the extractor reads them once more.
    const auto zip_entries = read_zip_directory(program_file);
    return (zip_entries && !zip_entries->empty()) || opens_as_archive(program_file);
}

bool holds_archive_signature(std::span<const std::uint8_t> program_file) {
    static constexpr std::uint8_t zip_entry[] = {'P', 'K', 0x03, 0x04};
    static constexpr std::uint8_t zip_end[] = {'P', 'K', 0x05, 0x06};
    static constexpr std::uint8_t rar[] = {'R', 'a', 'r', '!', 0x1A, 0x07};
    static constexpr std::uint8_t lha_method[] = {'-', 'l', 'h'};
    constexpr std::span<const std::uint8_t> signatures[] = {zip_entry, zip_end, rar, lha_method};
    return std::any_of(std::begin(signatures), std::end(signatures), [&](auto signature) {
        return std::search(program_file.begin(), program_file.end(), signature.begin(),
                           signature.end()) != program_file.end();
    });
}

} // namespace pc::archive
