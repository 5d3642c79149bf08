#pragma once
// Splitting a command line the way the DOS command interpreter does.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

struct ParsedCommand {
    std::string verb;      // upper case: "CD", "COPY", or a program name as typed ("A:WENKME")
    std::string arguments; // the rest of the line, as typed (the program's command tail)
    bool builtin = false;
};

// Built-in names end at a blank or at one of the characters DOS lets follow them directly
// ("CD\WENK", "CD..", "DIR/W").
ParsedCommand parse_command(std::string_view line, const std::vector<std::string_view>& builtins);

// "X:" alone, with optional trailing blanks: the drive to change to.
std::optional<char> drive_change(std::string_view line);

// The words of an argument text, split at blanks; switches ("/V") are dropped.
std::vector<std::string> argument_words(std::string_view arguments);

std::string to_upper(std::string_view text);
std::string_view trim(std::string_view text);

} // namespace pc::shell
