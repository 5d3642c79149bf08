/*
 * Converts names between text and the packed form and decides which of them DOS accepts. The text
 * routines split a name at its dot and upper-case it, check its characters, settle its length and
 * join the parts again. Packing fills two blank-padded fields and turns each star into question
 * marks, so matching is a comparison position by position with a single wildcard. Packing itself
 * checks no characters and changes no case.
 */
#include "guest/dos_name.hpp"

#include "guest/ascii.hpp"

#include <algorithm>

namespace guest::dos_name {

namespace {

constexpr char wildcard_any = '?';
constexpr char wildcard_rest = '*';
constexpr char extension_dot = '.';
constexpr char blank = ' ';

// Characters DOS accepts in a name besides letters and digits (MS-DOS 5 user's guide, "naming
// files").
constexpr std::string_view name_punctuation = "!#$%&'()-@^_`{}~";

struct DeviceName {
    std::string_view name;
    CharacterDevice device;
};

constexpr std::array device_names{
    DeviceName{"CON", CharacterDevice::console},    DeviceName{"PRN", CharacterDevice::printer},
    DeviceName{"NUL", CharacterDevice::null},       DeviceName{"AUX", CharacterDevice::auxiliary},
    DeviceName{"COM1", CharacterDevice::auxiliary}, DeviceName{"COM2", CharacterDevice::auxiliary},
    DeviceName{"COM3", CharacterDevice::auxiliary}, DeviceName{"COM4", CharacterDevice::auxiliary},
    DeviceName{"LPT1", CharacterDevice::printer},   DeviceName{"LPT2", CharacterDevice::printer},
    DeviceName{"LPT3", CharacterDevice::printer},   DeviceName{"CLOCK$", CharacterDevice::clock},
};

// The wildcards are decided first because the ordinary character set contains neither of them.
bool is_pattern_character(char c, Wildcards wildcards) {
    if (c == wildcard_any || c == wildcard_rest) {
        return wildcards == Wildcards::allowed;
    }
    return is_name_character(c);
}

// An empty part passes, which lets a name go without an extension; callers test for an empty base
// themselves.
bool valid_part(std::string_view part, Wildcards wildcards) {
    return std::all_of(part.begin(), part.end(),
                       [wildcards](char c) { return is_pattern_character(c, wildcards); });
}

struct NameParts {
    std::string base;
    std::string extension;
};

// "A" and "A." both give base "A" and an empty extension, so a caller that cares about the
// trailing dot must look at the original text. ".." has a second dot and gives nothing, while "."
// gives an empty base.
std::optional<NameParts> split_name(std::string_view name) {
    const auto dot = name.find(extension_dot);
    if (dot == std::string_view::npos) {
        return NameParts{ascii_upper(name), {}};
    }
    const std::string_view extension = name.substr(dot + 1);
    if (extension.find(extension_dot) != std::string_view::npos) {
        return std::nullopt;
    }
    return NameParts{ascii_upper(name.substr(0, dot)), ascii_upper(extension)};
}

std::string join(std::string_view base, std::string_view extension) {
    std::string result(base);
    if (!extension.empty()) {
        result += extension_dot;
        result += extension;
    }
    return result;
}

void pack_field(std::string_view text, char* field, std::size_t length) {
    std::fill(field, field + length, blank);
    for (std::size_t i = 0; i < length && i < text.size(); ++i) {
        if (text[i] == wildcard_rest) {
            std::fill(field + i, field + length, wildcard_any);
            return;
        }
        field[i] = text[i];
    }
}

std::string unpack_field(const char* field, std::size_t length) {
    std::string text(field, length);
    // For an all-blank field the search returns npos, and adding 1 wraps it to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(blank) + 1);
    return text;
}

} // namespace

std::optional<std::string> canonical_name(std::string_view name, Wildcards wildcards) {
    auto parts = split_name(name);
    if (!parts || parts->base.empty()) {
        return std::nullopt;
    }
    // Checked before the cut, so a refused character past the eighth position still rejects the
    // name.
    if (!valid_part(parts->base, wildcards) || !valid_part(parts->extension, wildcards)) {
        return std::nullopt;
    }
    // "longfilename.text" becomes "LONGFILE.TEX". The minimum keeps resize from padding shorter
    // parts with zero characters.
    parts->base.resize(std::min(parts->base.size(), base_name_length));
    parts->extension.resize(std::min(parts->extension.size(), extension_length));
    return join(parts->base, parts->extension);
}

std::optional<std::string> visible_name(std::string_view host_name) {
    const auto parts = split_name(host_name);
    // Length is tested instead of cut, since two long host names could otherwise appear as the
    // same short one. The empty-base test also guarantees that back() below has a character to
    // read.
    if (!parts || parts->base.empty() || parts->base.size() > base_name_length ||
        parts->extension.size() > extension_length) {
        return std::nullopt;
    }
    // The join would drop this dot and show a name that differs from the host's.
    if (host_name.back() == extension_dot) {
        return std::nullopt;
    }
    if (!valid_part(parts->base, Wildcards::refused) ||
        !valid_part(parts->extension, Wildcards::refused)) {
        return std::nullopt;
    }
    std::string name = join(parts->base, parts->extension);
    // "CON.TXT" is hidden too, because the device lookup ignores the extension.
    if (device_named(name)) {
        return std::nullopt;
    }
    return name;
}

// Lower case is refused here, so text must be upper-cased before it is checked.
bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           name_punctuation.find(c) != std::string_view::npos;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("?*") != std::string_view::npos;
}

PackedName pack_name(std::string_view name) {
    PackedName packed{};
    const auto dot = name.find(extension_dot);
    // Without a dot, the count is npos and substr takes the whole name.
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    pack_field(base, packed.data(), base_name_length);
    pack_field(extension, packed.data() + base_name_length, extension_length);
    return packed;
}

std::string unpack_name(const PackedName& packed) {
    return join(unpack_field(packed.data(), base_name_length),
                unpack_field(packed.data() + base_name_length, extension_length));
}

bool matches(const PackedName& pattern, const PackedName& name) {
    for (std::size_t i = 0; i < packed_name_length; ++i) {
        // Only a question mark in the pattern is a wildcard. Both sides are upper-cased because
        // packing keeps the case it was given.
        if (pattern[i] != wildcard_any && ascii_upper(pattern[i]) != ascii_upper(name[i])) {
            return false;
        }
    }
    return true;
}

std::optional<CharacterDevice> device_named(std::string_view name) {
    // The whole base must equal an entry: "nul.txt" finds the null device, "NULL" finds none.
    const std::string base = ascii_upper(name.substr(0, name.find(extension_dot)));
    for (const auto& entry : device_names) {
        if (base == entry.name) {
            return entry.device;
        }
    }
    return std::nullopt;
}

} // namespace guest::dos_name
