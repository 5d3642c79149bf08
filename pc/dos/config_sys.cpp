/*
 * Turns the text of CONFIG.SYS into two numbers. The text is cut at the first end-of-file mark and
 * split into lines. Each line yields a keyword and a number, and overwrites a default in the
 * settings only when both are acceptable.
 */
#include "pc/dos/config_sys.hpp"

#include "guest/ascii.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace pc::dos {

namespace {

constexpr char end_of_file = 0x1A;
constexpr std::uint16_t fewest_files = 8;
constexpr std::uint16_t most_files = 255;
constexpr std::uint16_t fewest_buffers = 1;
constexpr std::uint16_t most_buffers = 99;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The number after the keyword: blanks and '=' skipped, then digits.
std::optional<unsigned> setting_value(std::string_view rest) {
    while (!rest.empty() && (is_blank(rest.front()) || rest.front() == '=')) {
        rest.remove_prefix(1);
    }
    unsigned value = 0;
    // Parsing stops at the first non-digit, so "20abc" gives 20. A minus sign or a number too
    // large for unsigned gives no value.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || end == rest.data()) {
        return std::nullopt;
    }
    return value;
}

void apply_line(std::string_view line, SystemSettings& settings) {
    while (!line.empty() && is_blank(line.front())) {
        line.remove_prefix(1);
    }
    const auto keyword_end = line.find_first_of(" \t=");
    const std::string keyword = guest::ascii_upper(line.substr(0, keyword_end));
    // A line with no separator has no value part; calling substr with npos would throw.
    const auto value = setting_value(
        keyword_end == std::string_view::npos ? std::string_view{} : line.substr(keyword_end));
    if (!value) {
        return;
    }
    // The range is checked before narrowing: 65600 cast first would become 64 and pass.
    if (keyword == "FILES" && *value >= fewest_files && *value <= most_files) {
        settings.files = std::uint16_t(*value);
    } else if (keyword == "BUFFERS" && *value >= fewest_buffers && *value <= most_buffers) {
        settings.buffers = std::uint16_t(*value);
    }
}

} // namespace

SystemSettings read_config_sys(std::string_view text) {
    text = text.substr(0, text.find(end_of_file));
    SystemSettings settings;
    while (!text.empty()) {
        // CR LF leaves an empty line between the two characters, which apply_line ignores.
        const auto line_end = text.find_first_of("\r\n");
        apply_line(text.substr(0, line_end), settings);
        if (line_end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(line_end + 1);
    }
    return settings;
}

} // namespace pc::dos
