/*
 * Launches the built setup program as a child process and turns the JSON lines it writes into
 * values a test can query. SetupRun gathers options, keys and tail words; run() joins them into
 * one argument list, takes the exit status and then loads the trace and stderr from a scratch
 * folder. Trace keeps the parsed lines in order and builds Screen values from them anew on each
 * request. The tone functions at the end compute the pitches to compare with Trace::tone_hz().
 */
#include "run_setup.hpp"

#include "frontend/code_page_437.hpp"
#include "support/child_process.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace setup_test {

namespace fs = std::filesystem;

namespace {
constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr double timer_input_hz = 1193182.0;

// Tells from the first byte of a UTF-8 sequence how many bytes it has. The caller must stand on a
// first byte, as split_cells() does by stepping whole sequences: 0xE2 masked with 0xF0 is 0xE0, so
// three bytes.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    return (lead & 0xF0) == 0xE0 ? 3 : 4;
}

// Gives one entry per glyph, so that an index is a screen column and not a byte offset. The bytes
// E2 94 82 20 61 become three cells of 3, 1 and 1 bytes.
std::vector<std::string> split_cells(const std::string& row) {
    std::vector<std::string> cells;
    for (std::size_t at = 0; at < row.size();) {
        const std::size_t length = utf8_length(static_cast<unsigned char>(row[at]));
        cells.push_back(row.substr(at, length));
        at += length;
    }
    return cells;
}

Screen screen_from(const nlohmann::json& line) {
    Screen screen;
    screen.t = line.at("t").get<double>();
    for (const auto& row : line.at("rows")) {
        screen.cells.push_back(split_cells(row.get<std::string>()));
    }
    for (const auto& row : line.at("attrs")) {
        screen.attributes.push_back(row.get<std::string>());
    }
    const auto& cursor = line.at("cursor");
    // The trace counts the cursor from 0, Screen from 1.
    screen.cursor_row = cursor.at(0).get<int>() + 1;
    screen.cursor_column = cursor.at(1).get<int>() + 1;
    return screen;
}

// A file that cannot be opened yields a trace without lines, so a run that ended before writing
// one can still be judged by its status and errors. A line that is not valid JSON throws.
Trace read_trace(const fs::path& path) {
    Trace trace;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) {
            trace.lines.push_back(nlohmann::json::parse(line));
        }
    }
    return trace;
}

} // namespace

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

fs::path sample_disk(std::string_view name) {
    static std::once_flag made;
    static TemporaryFolder disks;
    // Tests may call this from several threads, but the disks are made once. If the tool fails,
    // the exception leaves the flag unset and the next call tries again.
    std::call_once(made, [] {
        const std::vector<std::string> arguments{WENK_BINARY_DIR "/make-sample-disks",
                                                 "--images", disks.path().string()};
        if (wenk_test::run_child(arguments, {.errors = disks.path() / "errors.txt"}) != 0) {
            throw std::runtime_error("make-sample-disks failed");
        }
    });
    return disks.path() / name;
}

std::string shown(std::string_view cp437_text) {
    return frontend::utf8_from_dos(cp437_text);
}

std::string Screen::text(int row, int column, int length) const {
    std::string result;
    // The span is cut off at column 80: ten cells from column 78 give three. A row outside the
    // screen throws from at().
    for (int c = column; c < column + length && c <= screen_columns; ++c) {
        result += cells.at(std::size_t(row - 1)).at(std::size_t(c - 1));
    }
    return result;
}

std::string Screen::text_as_long_as(int row, int column, std::string_view expected) const {
    return text(row, column, int(split_cells(std::string(expected)).size()));
}

std::string Screen::row_text(int row) const {
    return text(row, 1, screen_columns);
}

std::uint8_t Screen::attribute(int row, int column) const {
    const std::string& hex = attributes.at(std::size_t(row - 1));
    // Two hex digits stand for each cell, so column 3 begins at offset 4.
    return std::uint8_t(std::stoi(hex.substr(std::size_t(column - 1) * 2, 2), nullptr, 16));
}

// Unlike text(), this does not cut the span at column 80, so the caller must keep it within the
// row. An empty span counts as matching.
bool Screen::attributes_are(int row, int column, int length, std::uint8_t wanted) const {
    for (int c = column; c < column + length; ++c) {
        if (attribute(row, c) != wanted) {
            return false;
        }
    }
    return true;
}

// Searches row by row, so a text that wraps onto the next row is not found; look for a part that
// fits on one row.
bool Screen::contains(std::string_view utf8) const {
    for (int row = 1; row <= screen_rows; ++row) {
        if (row_text(row).find(utf8) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<nlohmann::json> Trace::of_type(std::string_view type) const {
    std::vector<nlohmann::json> found;
    for (const auto& line : lines) {
        if (line.at("type") == type) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<Screen> Trace::screens() const {
    std::vector<Screen> found;
    for (const auto& line : of_type("screen")) {
        found.push_back(screen_from(line));
    }
    return found;
}

// Walks the lines once and remembers the latest screen. Lines of the type that come before the
// first screen are passed over, and two such lines with no screen between them give the same
// screen twice.
std::vector<Screen> Trace::screens_at(std::string_view type) const {
    std::vector<Screen> found;
    std::optional<Screen> current;
    for (const auto& line : lines) {
        if (line.at("type") == "screen") {
            current = screen_from(line);
        } else if (line.at("type") == type && current) {
            found.push_back(*current);
        }
    }
    return found;
}

std::optional<Screen> Trace::first_screen_with(std::string_view utf8) const {
    return first_screen_where([utf8](const Screen& screen) { return screen.contains(utf8); });
}

std::optional<Screen>
Trace::first_screen_where(const std::function<bool(const Screen&)>& test) const {
    for (const Screen& screen : screens()) {
        if (test(screen)) {
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<Screen> Trace::last_screen() const {
    const std::vector<Screen> all = screens();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.back();
}

std::vector<std::uint32_t> Trace::tone_hz() const {
    std::vector<std::uint32_t> hz;
    for (const auto& line : of_type("tone")) {
        hz.push_back(line.at("hz").get<std::uint32_t>());
    }
    return hz;
}

std::vector<std::string> Trace::exec_tails() const {
    std::vector<std::string> tails;
    const std::vector<nlohmann::json> execs = of_type("exec");
    // Starts at 1 because the first "exec" line is the installer's own start. With no such lines
    // at all the loop does not run.
    for (std::size_t i = 1; i < execs.size(); ++i) {
        tails.push_back(execs[i].at("tail").get<std::string>());
    }
    return tails;
}

std::optional<std::string> Trace::halt_reason() const {
    const std::vector<nlohmann::json> halts = of_type("halt");
    if (halts.empty()) {
        return std::nullopt;
    }
    return halts.back().at("reason").get<std::string>();
}

SetupRun& SetupRun::keys(std::string script) {
    keys_ = std::move(script);
    return *this;
}

SetupRun& SetupRun::drive(std::string description) {
    return option("--drive", std::move(description));
}

// Replaces any words given earlier, as keys() does with its script, whereas option(), flag() and
// drive() add to what is there.
SetupRun& SetupRun::tail_words(std::vector<std::string> words) {
    words_ = std::move(words);
    return *this;
}

SetupRun& SetupRun::exact_tail(std::string tail) {
    return option("--tail", std::move(tail));
}

// Name and value become two separate arguments, so a value with blanks in it needs no quoting.
SetupRun& SetupRun::option(std::string name, std::string value) {
    options_.push_back(std::move(name));
    options_.push_back(std::move(value));
    return *this;
}

SetupRun& SetupRun::flag(std::string name) {
    options_.push_back(std::move(name));
    return *this;
}

SetupRun& SetupRun::max_ticks(int ticks) {
    max_ticks_ = ticks;
    return *this;
}

RunResult SetupRun::run() const {
    // The folder must live until the trace and the errors have been read back below.
    const TemporaryFolder scratch;
    const fs::path trace_path = scratch.path() / "trace.jsonl";
    std::vector<std::string> arguments{WENK_BINARY_DIR "/setup",
                                       "--headless",
                                       "--keys",
                                       keys_,
                                       "--trace",
                                       trace_path.string(),
                                       "--max-ticks",
                                       std::to_string(max_ticks_)};
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    // The words go last, behind "--", which marks the end of the options. Without words the marker
    // is left out as well.
    if (!words_.empty()) {
        arguments.push_back("--");
        arguments.insert(arguments.end(), words_.begin(), words_.end());
    }
    RunResult result;
    result.status = wenk_test::run_child(arguments, {.errors = scratch.path() / "errors.txt"});
    result.trace = read_trace(trace_path);
    result.errors = read_file(scratch.path() / "errors.txt");
    // Under the sanitizers a fault in the installer shows only on its stderr.
    for (const std::string_view report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"}) {
        if (result.errors.find(report) != std::string::npos) {
            // ADD_FAILURE marks the test as failed but does not stop it, so the caller still gets
            // the result. The break keeps it to one failure a run, even when several of the
            // phrases occur.
            ADD_FAILURE() << "the installer reported:\n" << result.errors;
            break;
        }
    }
    return result;
}

// The timer divides its input rate by a whole number, so the wanted pitch is rounded twice. For
// 1600 Hz the divisor 745.74 becomes 746, which gives 1599.4 and so 1599. The pitch must not be 0.
std::uint32_t as_sounded(std::uint32_t hz) {
    const double divisor = std::round(timer_input_hz / hz);
    return std::uint32_t(std::lround(timer_input_hz / divisor));
}

// Climbs in steps of 100 Hz from 1600, before rounding to what is sounded: a count of 5 ends at
// 2000.
std::vector<std::uint32_t> rising_tones(int count) {
    std::vector<std::uint32_t> hz;
    for (int k = 1; k <= count; ++k) {
        hz.push_back(as_sounded(std::uint32_t(1500 + 100 * k)));
    }
    return hz;
}

std::vector<std::uint32_t> alert_tones(int times) {
    std::vector<std::uint32_t> hz;
    // One alert is three runs of 15 tones, each from 1600 up to 3000 Hz, so two alerts make 90
    // tones.
    for (int run = 0; run < 3 * times; ++run) {
        const std::vector<std::uint32_t> one = rising_tones(15);
        hz.insert(hz.end(), one.begin(), one.end());
    }
    return hz;
}

} // namespace setup_test
