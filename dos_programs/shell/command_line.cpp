/*
 * Splits a typed command line into a verb and its argument text, and argument text into words.
 * parse_command tries the built-in names it is given and otherwise cuts at the first blank. Only
 * the verb is turned to upper case; the arguments keep their case and their leading separator, so
 * whoever takes them trims or splits them.
 */
#include "dos_programs/shell/command_line.hpp"

#include "guest/ascii.hpp"

#include <algorithm>
#include <cctype>

namespace pc::shell {

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool ends_builtin_name(char c) {
    return is_blank(c) || c == '\\' || c == '.' || c == '/' || c == ';' || c == ',' || c == '=' ||
           c == '+';
}
} // namespace

std::string to_upper(std::string_view text) {
    return guest::ascii_upper(text);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

ParsedCommand parse_command(std::string_view line, const std::vector<std::string_view>& builtins) {
    while (!line.empty() && is_blank(line.front())) {
        line.remove_prefix(1);
    }
    const std::string upper = to_upper(line);
    // The first name that fits wins. The check of the character after it keeps "CD" from matching
    // "CDX"; "cd\wenk" gives the verb "CD" and the arguments "\wenk".
    for (const std::string_view name : builtins) {
        if (upper.starts_with(name) &&
            (upper.size() == name.size() || ends_builtin_name(upper[name.size()]))) {
            return {std::string(name), std::string(line.substr(name.size())), true};
        }
    }
    // Only a blank ends a program name, so "foo/v" stays whole as the verb. An empty line gives an
    // empty verb.
    const auto end = std::find_if(line.begin(), line.end(), is_blank);
    const auto length = std::size_t(end - line.begin());
    return {to_upper(line.substr(0, length)), std::string(line.substr(length)), false};
}

std::optional<char> drive_change(std::string_view line) {
    line = trim(line);
    if (line.size() == 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0]))) {
        return guest::ascii_upper(line[0]);
    }
    return std::nullopt;
}

std::vector<std::string> argument_words(std::string_view arguments) {
    std::vector<std::string> words;
    std::string current;
    const auto flush = [&] {
        if (!current.empty() && current.front() != '/') {
            words.push_back(current);
        }
        current.clear();
    };
    for (const char c : arguments) {
        if (is_blank(c) || c == ',' || c == ';' || c == '=') {
            flush();
        } else if (c == '/' && !current.empty()) {
            // The slash stays at the front of the new word, which is how flush knows a switch:
            // "a.txt/v b" gives "a.txt" and "b".
            flush();
            current.push_back(c);
        } else {
            current.push_back(c);
        }
    }
    flush();
    return words;
}

} // namespace pc::shell
