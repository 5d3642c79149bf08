#include "setup/configuration_file.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>

namespace setup {

namespace {
constexpr std::string_view files_keyword = "FILES";
constexpr std::string_view buffers_keyword = "BUFFERS";
constexpr std::string_view files_setting = "FILES=99";
constexpr std::string_view buffers_setting = "BUFFERS=12";
constexpr float fewest_files = 99.0f;
constexpr float fewest_buffers = 12.0f;
constexpr char end_of_file_mark = '\x1A';
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr std::string_view line_ending = "\r\n";
// The draft's name ends in one of these in turn until a free one is found.
constexpr std::string_view draft_name_endings = "$0123456789";

// Thrown by the step's own calls when DOS refuses one; caught where the step began.
struct StepAbandoned {};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string capitalised_and_left_trimmed(std::string_view line) {
    const std::size_t first = std::min(line.find_first_not_of(' '), line.size());
    std::string result(line.substr(first));
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return result;
}

std::string_view after_first_equals(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? line : line.substr(equals + 1);
}

// Text lines of a file read through DOS: CR LF, CR or LF end a line, Ctrl-Z ends the file.
class LineReader {
  public:
    LineReader(DosFiles& files, FileHandle handle) : files_(files), handle_(handle) {}

    // Every byte of the file, read to its end: what was read for the lines and what follows.
    std::vector<std::uint8_t> whole_file() {
        while (!exhausted_) {
            pending_.clear();
            fill();
        }
        return std::move(read_);
    }

    // The Ctrl-Z is looked at but not taken, so once it is reached the answer stays true and what
    // follows it is not copied.
    bool at_end() {
        fill();
        return pending_.empty() || pending_.front() == end_of_file_mark;
    }

    std::string next_line() {
        std::string line;
        while (!at_end()) {
            const char c = char(pending_.front());
            pending_.pop_front();
            if (c == line_feed) {
                break;
            }
            if (c == carriage_return) {
                // The buffer may have ended between CR and LF, so it is refilled before the look
                // ahead; otherwise the LF would count as an empty line of its own.
                fill();
                if (!pending_.empty() && pending_.front() == line_feed) {
                    pending_.pop_front();
                }
                break;
            }
            line.push_back(c);
        }
        return line;
    }

  private:
    void fill() {
        if (!pending_.empty() || exhausted_) {
            return;
        }
        const auto bytes = files_.read(handle_);
        if (!bytes) {
            throw StepAbandoned{};
        }
        exhausted_ = bytes->empty();
        pending_.insert(pending_.end(), bytes->begin(), bytes->end());
        read_.insert(read_.end(), bytes->begin(), bytes->end());
    }

    DosFiles& files_;
    FileHandle handle_;
    std::deque<std::uint8_t> pending_;
    std::vector<std::uint8_t> read_;
    bool exhausted_ = false;
};

// Collects lines and writes them once at least transfer_size bytes wait. Nothing is flushed on
// destruction, so flush must be called before the file is closed or the last lines are lost.
class LineWriter {
  public:
    LineWriter(DosFiles& files, FileHandle handle) : files_(files), handle_(handle) {}

    void write_line(std::string_view line) {
        pending_.insert(pending_.end(), line.begin(), line.end());
        pending_.insert(pending_.end(), line_ending.begin(), line_ending.end());
        if (pending_.size() >= DosFiles::transfer_size) {
            flush();
        }
    }

    void flush() {
        if (!files_.write(handle_, pending_)) {
            throw StepAbandoned{};
        }
        pending_.clear();
    }

  private:
    DosFiles& files_;
    FileHandle handle_;
    std::vector<std::uint8_t> pending_;
};

template <typename T> T required(std::optional<T> value) {
    if (!value) {
        throw StepAbandoned{};
    }
    return *value;
}

void require(bool succeeded) {
    if (!succeeded) {
        throw StepAbandoned{};
    }
}
} // namespace

// Copies the usable characters into a string of their own and converts that: " 20D1X" gives
// "20E1", thus 200. A text with no digits gives 0.
float number_at_start(std::string_view text) {
    std::size_t at = std::min(text.find_first_not_of(' '), text.size());
    std::string number;
    const auto take_digits = [&] {
        while (at < text.size() && is_digit(text[at])) {
            number.push_back(text[at++]);
        }
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number.push_back(text[at++]);
    }
    take_digits();
    if (at < text.size() && text[at] == '.') {
        number.push_back(text[at++]);
        take_digits();
    }
    // An exponent counts only with a digit after it; BASIC writes D as well as E.
    if (at + 1 < text.size() && (text[at] == 'E' || text[at] == 'D')) {
        // The letter is taken only if a digit follows it, directly or after a sign: "5E+" stays 5,
        // while "5E+1" becomes 50.
        std::size_t digit = at + 1;
        if (text[digit] == '+' || text[digit] == '-') {
            ++digit;
        }
        if (digit < text.size() && is_digit(text[digit])) {
            number.push_back('E');
            number.append(text.substr(at + 1, digit - at - 1));
            at = digit;
            take_digits();
        }
    }
    return std::strtof(number.c_str(), nullptr);
}

// The line is capitalised first, so the keyword matches in any case: "files=20" becomes
// "FILES=20", and as 20 is below 99, "FILES=99" is returned. The count kept is the 20 that was
// read, which is enough to stop added_lines from adding a second setting. "FILES=120" passes
// unchanged.
std::string ConfigurationRewrite::rewrite_line(std::string_view line) {
    std::string result = capitalised_and_left_trimmed(line);
    if (result.starts_with(files_keyword)) {
        files_ = number_at_start(after_first_equals(result));
        if (files_ < fewest_files) {
            result = files_setting;
        }
    }
    if (result.starts_with(buffers_keyword)) {
        buffers_ = number_at_start(after_first_equals(result));
        if (buffers_ < fewest_buffers) {
            result = buffers_setting;
        }
    }
    return result;
}

// Both counts start at 0, so a fresh object gives both settings; create_new_file relies on this
// for the whole content of its file.
std::vector<std::string> ConfigurationRewrite::added_lines() const {
    std::vector<std::string> lines;
    if (files_ == 0.0f) {
        lines.emplace_back(files_setting);
    }
    if (buffers_ == 0.0f) {
        lines.emplace_back(buffers_setting);
    }
    return lines;
}

ConfigurationStep::ConfigurationStep(Services& services, DosFiles& files, FailureRule& failure)
    : services_(services), files_(files), failure_(failure) {}

void ConfigurationStep::run() {
    // Declared outside the try block so that it is still in force while the clean-up runs.
    const FailureRule::StepScope failures_end_the_step_only(failure_);
    try {
        if (services_.file_test(configuration_file_name)) {
            rewrite_existing_file();
        } else {
            create_new_file();
        }
    } catch (const StepAbandoned&) {
        clean_up_after_failure();
    }
}

void ConfigurationStep::create_new_file() {
    output_ = required(files_.create(configuration_file_name));
    LineWriter writer(files_, *output_);
    for (const std::string& line : ConfigurationRewrite{}.added_lines()) {
        writer.write_line(line);
    }
    writer.flush();
    // The member is emptied before the close is tried, so if the close fails the clean-up does not
    // close the same handle again.
    require(files_.close(*std::exchange(output_, std::nullopt)));
}

void ConfigurationStep::rewrite_existing_file() {
    input_ = required(files_.open_for_reading(configuration_file_name));
    output_ = required(create_draft());
    LineReader reader(files_, *input_);
    LineWriter writer(files_, *output_);
    ConfigurationRewrite rewrite;
    while (!reader.at_end()) {
        writer.write_line(rewrite.rewrite_line(reader.next_line()));
    }
    const std::vector<std::uint8_t> old_text = reader.whole_file();
    require(files_.close(*std::exchange(input_, std::nullopt)));
    for (const std::string& line : rewrite.added_lines()) {
        writer.write_line(line);
    }
    writer.flush();
    require(files_.close(*std::exchange(output_, std::nullopt)));
    replace_from_draft(old_text);
}

// The old file is written over in place rather than deleted and replaced by a rename: it is
// the very file that was read (not another host spelling of its name), and a link stays a link.
// While it is written, DOS holds back a signal that would end the run. A write that fails (the
// disk filled up) puts the old text back; either way the user is told where the full new text is.
void ConfigurationStep::replace_from_draft(const std::vector<std::uint8_t>& old_text) {
    input_ = required(files_.open_for_reading(draft_));
    output_ = required(files_.create(configuration_file_name));
    draft_disposable_ = false; // from here on it is the only whole copy
    if (!copy_draft()) {
        const bool put_back = files_.rewind(*output_) && files_.write(*output_, old_text) &&
                              files_.end_here(*output_);
        const bool closed = files_.close(*std::exchange(output_, std::nullopt));
        files_.tell(std::string(configuration_file_name) +
                    (put_back && closed ? " is unchanged: the disk is full"
                                        : " may be cut short: the disk is full") +
                    "; the new text is in " + draft_);
        throw StepAbandoned{};
    }
    require(files_.close(*std::exchange(output_, std::nullopt)));
    require(files_.close(*std::exchange(input_, std::nullopt)));
    files_.remove(draft_);
}

bool ConfigurationStep::copy_draft() {
    for (;;) {
        const auto bytes = files_.read(*input_);
        if (!bytes) {
            return false;
        }
        if (bytes->empty()) {
            return true;
        }
        if (!files_.write(*output_, *bytes)) {
            return false;
        }
    }
}

// The first draft name that no file holds, so that a file of the user's is never overwritten.
std::optional<FileHandle> ConfigurationStep::create_draft() {
    // Tries C:\CONFIG.$$$, then C:\CONFIG.$$0 up to C:\CONFIG.$$9. The flag is set once a file has
    // been created, so if no name is free the clean-up does not remove a file the step did not
    // make.
    for (const char last : draft_name_endings) {
        draft_ = std::string(configuration_file_draft);
        draft_.back() = last;
        if (const auto handle = files_.create_new(draft_)) {
            draft_disposable_ = true;
            return handle;
        }
    }
    return std::nullopt;
}

// Handles are closed before the removal, since one of them may be the draft's own.
void ConfigurationStep::clean_up_after_failure() {
    // Best effort: what cannot be closed or removed now stays as it is.
    if (input_) {
        files_.close(*std::exchange(input_, std::nullopt));
    }
    if (output_) {
        files_.close(*std::exchange(output_, std::nullopt));
    }
    if (draft_disposable_) {
        files_.remove(draft_);
        draft_disposable_ = false;
    }
}

} // namespace setup
