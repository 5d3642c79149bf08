/*
 * Turns command-tail text or a typed answer into a drive string. A tail goes through
 * normalised_command_tail before drive_from_command_tail, because the list holds capitals only and
 * "c:" would not be found.
 */
#include "setup/target_drive.hpp"

#include <algorithm>

namespace setup {

namespace {
char capital(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

std::string normalised_command_tail(std::string_view raw_tail) {
    // For a tail of blanks alone the search finds nothing and returns npos; the minimum turns that
    // into the length, and the result is empty.
    std::string tail(raw_tail.substr(std::min(raw_tail.find_first_not_of(' '), raw_tail.size())));
    std::transform(tail.begin(), tail.end(), tail.begin(), capital);
    return tail;
}

std::optional<std::string> drive_from_command_tail(std::string_view tail) {
    // "D" and "D:" both occur in the list, while "A:" does not.
    if (drive_list.find(tail) == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(trimmed(tail));
}

std::string target_drive_string(std::string_view answer) {
    std::string drive;
    if (!answer.empty()) {
        drive.push_back(capital(answer.front()));
    }
    drive.push_back(':');
    return drive;
}

// The words "D:" and "X" give " D: X"; the leading blank is the one normalised_command_tail skips.
std::string dos_command_tail(std::span<const std::string> words) {
    std::string tail;
    for (const std::string& word : words) {
        tail += ' ' + word;
    }
    return tail;
}

} // namespace setup
