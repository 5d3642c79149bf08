/*
 * Converts memory variables to and from the bytes of a memory file, and saves and restores such
 * files through the DOS file functions. Each variable is a 32-byte header followed by its data,
 * and a 0x1A byte closes the list. Saving encodes the whole list before anything is written;
 * restoring reads the whole file, then decodes it record by record, checking lengths before it
 * touches the data. Failures of either kind surface as RuntimeError. Choosing variables by
 * skeleton is separate from both and works on a list in memory.
 */
#include "runtime/memory_file.hpp"

#include "runtime/dos_files.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"
#include "runtime/symbol_table.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace runtime {

namespace {

namespace header {
inline constexpr std::size_t size = 32;
// Ten characters of name and the NUL that ends them.
inline constexpr std::size_t name_bytes = 11;
inline constexpr std::size_t type = 11;
// For a character value the low byte of the data length; for a numeric one the width it is shown
// with, not a length.
inline constexpr std::size_t length = 16;
// For a character value the high byte of the data length, otherwise the number of decimals.
inline constexpr std::size_t decimals = 17;
} // namespace header

namespace type_byte {
inline constexpr std::uint8_t character = 0xC3;
inline constexpr std::uint8_t numeric = 0xCE;
inline constexpr std::uint8_t date = 0xC4;
inline constexpr std::uint8_t logical = 0xCC;
} // namespace type_byte

constexpr char end_of_file = 0x1A;
constexpr std::size_t double_bytes = 8;
constexpr int longest_number_width = 255;
// A memory file holds at most what a text holds, as MEMOREAD reads it; more is refused.
constexpr std::size_t longest_memory_file = 0x100000;
// A DOS path is at most 128 bytes; more of a name in a message only hides the message.
constexpr std::size_t longest_name_shown = 128;

// Doubles are copied byte for byte in both directions, which fits the file only on a little-endian
// machine.
static_assert(std::endian::native == std::endian::little, "memory files store doubles as stored");

[[noreturn]] void damaged(std::string_view why) {
    // Knows nothing of the file's name; restore_memory_file adds it.
    throw RuntimeError{"damaged memory file: " + std::string(why)};
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

std::string double_bytes_of(double value) {
    std::string bytes(double_bytes, '\0');
    std::memcpy(bytes.data(), &value, double_bytes);
    return bytes;
}

// Copies rather than casts, since the data may start at an unaligned address. The caller must make
// sure that 8 bytes are there.
double double_at(std::string_view bytes, std::size_t at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, double_bytes);
    return value;
}

struct Encoded {
    std::uint8_t type;
    std::uint16_t length;
    std::uint8_t decimals;
    std::string data;
};

int shown_width(const Numeric& number) {
    if (number.width != Numeric::unsized) {
        // The header has a single byte for the width, hence the cap of 255.
        return std::min(number.width, longest_number_width);
    }
    const int decimals = number.integer ? 0 : number.decimals;
    // A number without a width gets 10 places, plus the point and the decimals: with 2 decimals
    // that is 13.
    return 10 + (decimals > 0 ? decimals + 1 : 0);
}

// Returns false, leaving encoded untouched, for a type that a memory file cannot hold; the encoder
// then leaves that variable out.
bool encode_value(const Value& value, Encoded& encoded) {
    switch (value.type()) {
    case Type::character: {
        const std::string& text = value.as_character();
        // The stored length counts the closing NUL and must fit 16 bits, so a text is cut to its
        // first 65534 characters. "ABC" is stored as 4 bytes.
        encoded = {type_byte::character,
                   std::uint16_t(std::min<std::size_t>(text.size() + 1, 0xFFFF)), 0,
                   text.substr(0, 0xFFFE) + '\0'};
        return true;
    }
    case Type::numeric: {
        const Numeric& number = value.as_numeric();
        encoded = {type_byte::numeric, std::uint16_t(shown_width(number)),
                   std::uint8_t(number.integer ? 0 : number.decimals),
                   double_bytes_of(number.value)};
        return true;
    }
    case Type::date:
        encoded = {type_byte::date, double_bytes, 0,
                   double_bytes_of(double(value.as_date().day_number))};
        return true;
    case Type::logical:
        encoded = {type_byte::logical, 1, 0, std::string(1, value.as_logical() ? '\1' : '\0')};
        return true;
    default: return false;
    }
}

std::string header_of(std::string_view name, const Encoded& encoded) {
    std::string bytes(header::size, '\0');
    const std::string kept = SymbolTable::symbol_name(name);
    // Copies at most 10 bytes into a zeroed header, so a NUL always follows the name, as name_in
    // requires. Longer names that agree in those 10 bytes become the same name in the file.
    std::memcpy(bytes.data(), kept.data(), std::min(kept.size(), header::name_bytes - 1));
    bytes[header::type] = char(encoded.type);
    if (encoded.type == type_byte::character) {
        // A text of 300 characters has length 301, or 0x012D: 0x2D goes into the length byte and
        // 0x01 into the decimals byte.
        bytes[header::length] = char(encoded.length & 0xFF);
        bytes[header::decimals] = char(encoded.length >> 8);
    } else {
        bytes[header::length] = char(encoded.length);
        bytes[header::decimals] = char(encoded.decimals);
    }
    return bytes;
}

// The size of the data after the header. Only a text states its own; the other types have a fixed
// size, and an unknown type is refused because the next header could not be found.
std::size_t data_length(std::uint8_t type, std::string_view header_bytes) {
    switch (type) {
    case type_byte::character:
        return std::size_t(std::uint8_t(header_bytes[header::length])) |
               std::size_t(std::uint8_t(header_bytes[header::decimals])) << 8;
    case type_byte::numeric:
    case type_byte::date: return double_bytes;
    case type_byte::logical: return 1;
    default: damaged("unknown type byte");
    }
}

// Expects data of exactly the size data_length gave for this type, so the reads of 8 bytes or 1
// byte stay inside it.
Value decoded_value(std::uint8_t type, std::string_view header_bytes, std::string_view data) {
    switch (type) {
    case type_byte::character:
        // A length of zero is refused as well, since even an empty text has its NUL. NULs inside
        // the text are kept.
        if (data.empty() || data.back() != '\0') {
            damaged("a text without its NUL");
        }
        return Value::character(std::string(data.substr(0, data.size() - 1)));
    case type_byte::numeric: {
        const double number = double_at(data, 0);
        // Through an unsigned byte, or a width above 127 could turn negative.
        const int width = std::uint8_t(header_bytes[header::length]);
        const int decimals = std::uint8_t(header_bytes[header::decimals]);
        // A whole number without decimals comes back as an integer. The finite and size tests come
        // first because casting a NaN or a huge double to an integer is undefined.
        if (decimals == 0 && std::isfinite(number) && number == std::trunc(number) &&
            std::fabs(number) < 1e15) {
            return Value::integer(std::int64_t(number), width);
        }
        return Value::number(number, decimals, width);
    }
    case type_byte::date: {
        const double day = double_at(data, 0);
        // The bounds also keep the cast to 32 bits in range.
        if (!std::isfinite(day) || day < 0 || day > 1e8) {
            damaged("a date out of range");
        }
        return Value::date(std::int32_t(day));
    }
    // Only logicals get here, as data_length has already refused unknown types. Any byte but zero
    // counts as true.
    default: return Value::logical(data[0] != '\0');
    }
}

std::string name_in(std::string_view header_bytes) {
    const std::string_view field = header_bytes.substr(0, header::name_bytes);
    const std::size_t end = field.find('\0');
    if (end == std::string_view::npos || end == 0) {
        damaged("a variable without a name");
    }
    return std::string(field.substr(0, end));
}

bool matches_from(std::string_view name, std::string_view skeleton) {
    if (skeleton.empty()) {
        return name.empty();
    }
    if (skeleton[0] == '*') {
        // The star tries every length from nothing to the whole rest. For ABC against A*C it fails
        // with nothing skipped, then skips B and matches C.
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (matches_from(name.substr(skip), skeleton.substr(1))) {
                return true;
            }
        }
        return false;
    }
    // A ? stands for exactly one character, so it does not match at the end of the name.
    return !name.empty() && (skeleton[0] == '?' || skeleton[0] == name[0]) &&
           matches_from(name.substr(1), skeleton.substr(1));
}

} // namespace

std::string encode_memory_file(const std::vector<MemoryVariable>& variables) {
    std::string bytes;
    for (const MemoryVariable& variable : variables) {
        Encoded encoded;
        if (encode_value(variable.value, encoded)) {
            bytes += header_of(variable.name, encoded) + encoded.data;
        }
    }
    bytes += end_of_file;
    return bytes;
}

std::vector<MemoryVariable> decode_memory_file(std::string_view bytes) {
    std::vector<MemoryVariable> variables;
    std::size_t at = 0;
    // The list ends at the 0x1A byte or at the end of the bytes, so a file without the mark is
    // still read and an empty one gives no variables.
    while (at < bytes.size() && bytes[at] != end_of_file) {
        // at never exceeds the size, so the subtraction cannot wrap round.
        if (bytes.size() - at < header::size) {
            damaged("a header cut short");
        }
        const std::string_view header_bytes = bytes.substr(at, header::size);
        const auto type = std::uint8_t(header_bytes[header::type]);
        const std::size_t length = data_length(type, header_bytes);
        at += header::size;
        if (bytes.size() - at < length) {
            damaged("a value cut short");
        }
        variables.push_back(
            {name_in(header_bytes), decoded_value(type, header_bytes, bytes.substr(at, length))});
        at += length;
    }
    return variables;
}

bool matches_skeleton(std::string_view name, std::string_view skeleton) {
    // Both sides are folded to upper case, so case does not count.
    return matches_from(upper(name), upper(skeleton));
}

std::vector<MemoryVariable> select_variables(const std::vector<MemoryVariable>& variables,
                                             SkeletonMatch match, std::string_view skeleton) {
    std::vector<MemoryVariable> chosen;
    for (const MemoryVariable& variable : variables) {
        const bool matching = matches_skeleton(variable.name, skeleton);
        // With like the matching variables are kept and with except-style matching the others; all
        // ignores the skeleton. The order of the list is preserved.
        if (match == SkeletonMatch::all || (match == SkeletonMatch::like) == matching) {
            chosen.push_back(variable);
        }
    }
    return chosen;
}

std::string memory_file_name(std::string_view name) {
    const std::size_t last_part = name.find_last_of("\\:/");
    const std::string_view file =
        name.substr(last_part == std::string_view::npos ? 0 : last_part + 1);
    // Only the last part of the path is searched for a full stop: C:\DATA.V1\VARS becomes
    // C:\DATA.V1\VARS.MEM, while VARS. is left as it is.
    return std::string(name) + (file.find('.') == std::string_view::npos ? ".MEM" : "");
}

void save_memory_file(Runtime& runtime, std::string_view name,
                      const std::vector<MemoryVariable>& variables) {
    const std::string path = memory_file_name(name);
    // Shortened for the message only; the file is opened by its full path.
    const std::string shown = path.substr(0, longest_name_shown);
    const std::uint16_t error = write_dos_file(runtime, path, encode_memory_file(variables));
    if (error != 0) {
        throw RuntimeError{"cannot write " + shown + " (DOS error " + std::to_string(error) + ")"};
    }
}

std::vector<MemoryVariable> restore_memory_file(Runtime& runtime, std::string_view name) {
    const std::string path = memory_file_name(name);
    const std::string shown = path.substr(0, longest_name_shown);
    const FileContents contents = read_dos_file(runtime, path, longest_memory_file);
    if (!contents.ok()) {
        throw RuntimeError{"cannot read " + shown + " (DOS error " +
                           std::to_string(contents.error) + ")"};
    }
    // Decoding either returns the complete list or throws, so a damaged file never yields part of
    // its variables.
    try {
        return decode_memory_file(contents.bytes);
    } catch (const RuntimeError& error) {
        throw RuntimeError{error.message + " in " + shown};
    }
}

} // namespace runtime
