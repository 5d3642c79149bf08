#pragma once
// Runs the built installer headless, as a user would from a shell, and reads back its trace.
#include "support/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup_test {

using TemporaryFolder = wenk_test::TempFolder;

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// The sample suite disks (menu, inventory, pos, screen, ce, blank), made once per test binary.
// A sample disk's folder by its name ("menu"), or its diskette image ("menu.img").
std::filesystem::path sample_disk(std::string_view name);

// Text of the installer's own (code page 437 bytes) as the trace shows it, in UTF-8.
std::string shown(std::string_view cp437_text);

// One "screen" line of the trace. Rows and columns from 1.
struct Screen {
    double t = 0;
    std::vector<std::vector<std::string>> cells; // UTF-8 glyph of each cell
    std::vector<std::string> attributes;         // hex pairs, a row each
    int cursor_row = 0;
    int cursor_column = 0;

    std::string text(int row, int column, int length) const;
    // The text of as many cells as `expected` has glyphs, for comparing with it.
    std::string text_as_long_as(int row, int column, std::string_view expected) const;
    std::string row_text(int row) const;
    std::uint8_t attribute(int row, int column) const;
    // True when every cell of the span has this attribute.
    bool attributes_are(int row, int column, int length, std::uint8_t attribute) const;
    bool contains(std::string_view utf8) const;
};

struct Trace {
    std::vector<nlohmann::json> lines;

    std::vector<nlohmann::json> of_type(std::string_view type) const;
    std::vector<Screen> screens() const;
    // The screens in force when each line of the given type was written.
    std::vector<Screen> screens_at(std::string_view type) const;
    std::optional<Screen> first_screen_with(std::string_view utf8) const;
    std::optional<Screen> first_screen_where(const std::function<bool(const Screen&)>& test) const;
    std::optional<Screen> last_screen() const;
    // Hertz of each tone, in order.
    std::vector<std::uint32_t> tone_hz() const;
    // The tail of each program started, in order ("exec" lines after the installer's own).
    std::vector<std::string> exec_tails() const;
    std::optional<std::string> halt_reason() const;
};

struct RunResult {
    int status = -1; // the process exit status
    Trace trace;
    std::string errors; // stderr
};

// The command line of one run: `setup --headless --trace FILE ...`.
class SetupRun {
  public:
    SetupRun& keys(std::string script);
    SetupRun& drive(std::string description);
    SetupRun& tail_words(std::vector<std::string> words);
    SetupRun& exact_tail(std::string tail);
    SetupRun& option(std::string name, std::string value);
    SetupRun& flag(std::string name);
    // Stops the run after this many timer ticks (the default bounds every run at 5 minutes).
    SetupRun& max_ticks(int ticks);
    RunResult run() const;

  private:
    std::vector<std::string> options_;
    int max_ticks_ = 5460;
    std::vector<std::string> words_;
    std::string keys_;
};

// A pitch as the speaker sounds it: through the nearest whole timer divisor.
std::uint32_t as_sounded(std::uint32_t hz);
// The sequences the installer sounds, as sounded.
std::vector<std::uint32_t> alert_tones(int times);
std::vector<std::uint32_t> rising_tones(int count);

} // namespace setup_test
