/*
 * Runs a self-extracting archive as a guest program. ModuleArchiveProgram::run gives extract the
 * host file to unpack and a DosSink, through which messages, questions, folders and files go to
 * DOS. For each file the sink makes a DosOutputFile, which charges the unpacking cycles and writes
 * in pieces. Alongside, OwnFileReader reads the program's own file through DOS as far as the sink
 * is told, so the guest does the reading although the data comes from the host file.
 */
#include "dos_programs/archive/module_archive_program.hpp"

#include "dos_programs/archive/extract.hpp"
#include "dos_programs/shell/command_line.hpp"
#include "guest/dos_client.hpp"
#include "guest/program_start.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace pc::archive {

namespace {

constexpr std::uint8_t escape_key = 0x1B;

// What the unpacking costs: the unpacker's cycles for each byte written.
struct UnpackingCost {
    guest::Processor& cpu;
    std::uint32_t cycles_per_byte;
};

class DosOutputFile : public OutputFile {
  public:
    DosOutputFile(guest::DosClient& dos, std::string path, std::uint16_t handle, DosTimestamp time,
                  UnpackingCost cost)
        : dos_(dos), path_(std::move(path)), handle_(handle), time_(time), cost_(cost) {}
    ~DosOutputFile() override {
        // While the run is being stopped, DOS closes the file when the program ends.
        if (open_ && std::uncaught_exceptions() == 0) {
            dos_.close(handle_);
        }
    }

    bool write(std::span<const std::uint8_t> bytes) override {
        // The whole block is charged before the first write, also when a write then fails. The
        // cast keeps the product in 64 bits: 100 cycles for each of 50,000,000 bytes make
        // 5,000,000,000, more than 32 bits hold.
        cost_.cpu.run_computation(std::uint64_t(cost_.cycles_per_byte) * bytes.size());
        while (!bytes.empty()) {
            const auto piece = bytes.first(std::min(bytes.size(), guest::DosClient::transfer_size));
            const guest::DosResult written = dos_.write(handle_, piece);
            // A full disk gives a short count without an error.
            if (!written.ok() || written.value < piece.size()) {
                return false;
            }
            bytes = bytes.subspan(piece.size());
        }
        return true;
    }

    bool close() override {
        // The time is set by handle, so this comes before the close. A date and time that are both
        // zero leave the stamp to DOS.
        if (time_.date != 0 || time_.time != 0) {
            dos_.set_file_time(handle_, time_.time, time_.date);
        }
        // Cleared before the close, so that neither discard nor the destructor closes the handle a
        // second time, even when this close fails.
        open_ = false;
        return dos_.close(handle_).ok();
    }

    void discard() override {
        if (open_) {
            dos_.close(handle_);
            open_ = false;
        }
        dos_.remove(path_);
    }

  private:
    guest::DosClient& dos_;
    std::string path_;
    std::uint16_t handle_;
    DosTimestamp time_;
    UnpackingCost cost_;
    bool open_ = true;
};

// The archive as a self-extractor reads it: from its own program file, through DOS, as far as
// the unpacking has come.
class OwnFileReader {
  public:
    OwnFileReader(guest::DosClient& dos, const std::string& path) : dos_(dos) {
        // When the open fails, handle_ stays empty and read_to does nothing; the unpacking from
        // the host file does not depend on it.
        const guest::DosResult opened = dos_.open(path, guest::OpenMode::read);
        if (opened.ok()) {
            handle_ = opened.value;
        }
    }
    ~OwnFileReader() {
        if (handle_ && std::uncaught_exceptions() == 0) {
            dos_.close(*handle_);
        }
    }
    OwnFileReader(const OwnFileReader&) = delete;
    OwnFileReader& operator=(const OwnFileReader&) = delete;

    // Reads on to `position` (to the end when it lies beyond).
    void read_to(std::uint64_t position) {
        // A position already passed reads nothing, as read_ only grows. What lands in buffer_ is
        // not used, and the next read overwrites it. An error or a count of zero ends the loop,
        // which could otherwise never reach a position beyond the end.
        while (handle_ && read_ < position) {
            const auto wanted =
                std::size_t(std::min<std::uint64_t>(position - read_, buffer_.size()));
            const guest::DosResult got = dos_.read(*handle_, std::span(buffer_.data(), wanted));
            if (!got.ok() || got.value == 0) {
                return;
            }
            read_ += got.value;
        }
    }

  private:
    guest::DosClient& dos_;
    std::optional<std::uint16_t> handle_;
    std::uint64_t read_ = 0;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(guest::DosClient::transfer_size);
};

class DosSink : public ExtractionSink {
  public:
    DosSink(guest::DosClient& dos, OwnFileReader& archive, UnpackingCost cost)
        : dos_(dos), archive_(archive), cost_(cost) {}

    // The count is taken as a position from the start of the file, not as an addition to the last
    // one.
    void archive_read(std::uint64_t bytes) override { archive_.read_to(bytes); }

    void say(std::string_view line) override { dos_.write_line(line); }

    // Through the standard error, so that a failure is not lost among the other lines.
    void report_failure(std::string_view line) override { dos_.write_error_line(line); }

    bool exists(std::string_view dos_path) override { return dos_.attributes(dos_path).ok(); }

    bool make_folder(std::string_view dos_path) override { return dos_.make_folder(dos_path).ok(); }

    char ask_overwrite(std::string_view prompt) override {
        dos_.write(prompt);
        const std::uint8_t key = dos_.read_key();
        const bool printable = key >= ' ' && key < 0x7F;
        dos_.write_line(printable ? std::string(1, char(key)) : std::string());
        return key == escape_key ? char(escape_key) : char(key);
    }

    std::unique_ptr<OutputFile> create(std::string_view dos_path, DosTimestamp time) override {
        const guest::DosResult created = dos_.create(dos_path);
        if (!created.ok()) {
            report_failure("      Failed: " + std::string(dos_path) +
                           " (cannot create, DOS error " + std::to_string(created.error) + ")");
            return nullptr;
        }
        return std::make_unique<DosOutputFile>(dos_, std::string(dos_path), created.value, time,
                                               cost_);
    }

  private:
    guest::DosClient& dos_;
    OwnFileReader& archive_;
    UnpackingCost cost_;
};

bool overwrite_option(std::string_view tail) {
    const std::string upper = shell::to_upper(tail);
    // Takes the letter in either case after either mark. For "-a /o" the mark at 0 is followed by
    // A and the one at 3 by O, so the result is true.
    for (std::size_t at = upper.find_first_of("-/"); at != std::string::npos;
         at = upper.find_first_of("-/", at + 1)) {
        if (at + 1 < upper.size() && upper[at + 1] == 'O') {
            return true;
        }
    }
    return false;
}

} // namespace

std::uint8_t ModuleArchiveProgram::run(guest::ProgramContext& context) {
    guest::DosClient dos(context);
    OwnFileReader archive(dos, guest::own_program_path(context.cpu(), context.psp_segment()));
    DosSink sink(dos, archive, {context.cpu(), cycles_per_output_byte_});
    const Overwrite overwrite =
        overwrite_option(context.command_tail()) ? Overwrite::always : Overwrite::ask;
    const ExtractResult result = extract(host_file_, sink, overwrite);
    // Reads the rest of the file, so that the guest reads it to its end even when extract opened
    // nothing or stopped early.
    archive.read_to(std::numeric_limits<std::uint64_t>::max());
    if (!result.opened) {
        return not_an_archive;
    }
    // An incomplete result gives some_entries_failed even when the count of failures is zero.
    return result.complete && result.failed == 0 ? unpacked : some_entries_failed;
}

} // namespace pc::archive
