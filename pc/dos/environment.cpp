/*
 * Builds, writes and reads back the environment of a DOS program as a packed run of zero-ended
 * strings. The start-up variables are assembled as an ordered list, flattened into one string and
 * written at the start of a segment, with the program's path behind them. Lookups go the other
 * way: the strings are copied out of guest memory first and searched in that copy, so a block with
 * no end is rejected before the search.
 */
#include "pc/dos/environment.hpp"

#include "guest/ascii.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

constexpr std::uint16_t strings_follow = 0x0001;
constexpr char separator = '=';

// Replacing in place keeps the variable's position in the block; a new name goes to the end. The
// comparison is exact, so the caller passes the name already in upper case.
void set_variable(Variables& variables, const std::string& name, const std::string& value) {
    const auto found = std::find_if(variables.begin(), variables.end(),
                                    [&](const auto& variable) { return variable.first == name; });
    if (found != variables.end()) {
        found->second = value;
    } else {
        variables.emplace_back(name, value);
    }
}

} // namespace

Variables startup_environment(const MachineConfig& config) {
    Variables variables{{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\"}, {"PROMPT", "$P$G"}};
    for (const auto& [name, value] : config.environment) {
        set_variable(variables, guest::ascii_upper(name), value);
    }
    // Removals come after the settings, so a name both set and unset ends up absent.
    for (const auto& name : config.unset_environment) {
        std::erase_if(variables, [&](const auto& variable) {
            return variable.first == guest::ascii_upper(name);
        });
    }
    return variables;
}

std::string environment_strings(const Variables& variables) {
    std::string strings;
    for (const auto& [name, value] : variables) {
        strings += name;
        strings += separator;
        strings += value;
        strings += '\0';
    }
    strings += '\0';
    return strings;
}

std::optional<std::string> read_environment_strings(const Memory& memory, std::uint16_t segment) {
    std::string strings;
    bool at_string_start = true;
    for (std::size_t offset = 0; offset < largest_environment; ++offset) {
        const char byte = char(memory.read8(FarPtr{segment, std::uint16_t(offset)}));
        strings += byte;
        // A zero byte right after another, or as the very first byte, is the empty string that
        // ends the block: A=1 followed by two zeros gives five bytes, both zeros included.
        if (byte == '\0') {
            if (at_string_start) {
                return strings;
            }
            at_string_start = true;
        } else {
            at_string_start = false;
        }
    }
    return std::nullopt;
}

std::size_t environment_size(std::string_view strings, std::string_view program_path) {
    return strings.size() + sizeof(strings_follow) + program_path.size() + 1;
}

void write_environment(Memory& memory, std::uint16_t segment, std::string_view strings,
                       std::string_view program_path) {
    for (std::size_t i = 0; i < strings.size(); ++i) {
        memory.write8(FarPtr{segment, std::uint16_t(i)}, std::uint8_t(strings[i]));
    }
    memory.write16(FarPtr{segment, std::uint16_t(strings.size())}, strings_follow);
    memory.write_asciiz(FarPtr{segment, std::uint16_t(strings.size() + sizeof(strings_follow))},
                        program_path);
}

std::optional<std::string> environment_variable(const Memory& memory, std::uint16_t segment,
                                                std::string_view name) {
    const auto strings = read_environment_strings(memory, segment);
    if (!strings) {
        return std::nullopt;
    }
    std::string_view rest = *strings;
    while (!rest.empty() && rest.front() != '\0') {
        const std::string_view entry = rest.substr(0, rest.find('\0'));
        const auto equals = entry.find(separator);
        if (equals != std::string_view::npos && entry.substr(0, equals) == name) {
            return std::string(entry.substr(equals + 1));
        }
        rest.remove_prefix(entry.size() + 1);
    }
    return std::nullopt;
}

} // namespace pc::dos
