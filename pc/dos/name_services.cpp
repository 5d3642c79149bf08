/*
 * Works on names held in the program's memory: it splits one into the fields of a file control
 * block, expands a path to its full text, or creates a file under a generated name. Parsing has
 * two steps, first reading the text into a `Parsed` and then writing the block, so the option bits
 * can decide field by field what is overwritten. The other two functions read a whole path first
 * and report failure through the context's errors. A counter kept between calls varies the
 * generated names.
 */
#include "pc/dos/name_services.hpp"

#include <cstdio>

namespace pc::dos {

namespace {

// Function 29h's options in AL (Ralf Brown's interrupt list, INT 21/AH=29h).
namespace parse_option {
constexpr std::uint8_t skip_separator = 0x01;
constexpr std::uint8_t keep_drive = 0x02;
constexpr std::uint8_t keep_name = 0x04;
constexpr std::uint8_t keep_extension = 0x08;
} // namespace parse_option

namespace parse_result {
constexpr std::uint8_t plain = 0x00;
constexpr std::uint8_t wildcards = 0x01;
constexpr std::uint8_t invalid_drive = 0xFF;
} // namespace parse_result

constexpr std::uint16_t fcb_drive = 0x00;
constexpr std::uint16_t fcb_name = 0x01;
constexpr std::uint16_t fcb_extension = 0x09;
// A name parsed into a file control block stops at a character of these, at a blank or a
// control character.
constexpr std::string_view name_terminators = ".\"/\\[]:|<>+=;,";
constexpr std::string_view separators = ":.;,=+";
// Bounds the scanning loops, so text without a terminator can't keep them running.
constexpr std::size_t longest_parse = 128;

bool is_blank(std::uint8_t c) {
    return c == ' ' || c == '\t';
}

bool ends_name(std::uint8_t c) {
    // The comparison with a blank also covers the zero byte, which is how a name stops at the end
    // of its string.
    return c <= ' ' || name_terminators.find(char(c)) != std::string_view::npos;
}

std::uint8_t upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? std::uint8_t(c - 'a' + 'A') : c;
}

} // namespace

struct NameServices::Parsed {
    std::optional<std::uint8_t> drive; // 1 for A:
    bool drive_valid = true;
    std::string name;      // as given, '*' not yet expanded
    std::string extension; // likewise
    bool has_extension = false;
    std::uint16_t length = 0; // characters taken from the text
};

NameServices::NameServices(DosContext& context, FileServices& files)
    : context_(context), files_(files) {}

// Reads without changing the block. A missing drive does not stop the parse: it is only noted, and
// the name and extension are still taken.
NameServices::Parsed NameServices::parse_at(FarPtr text, std::uint8_t options) const {
    const Memory& memory = context_.memory;
    Parsed parsed;
    std::uint16_t at = 0;
    const auto peek = [&](std::uint16_t ahead = 0) {
        return memory.read8(text.plus(std::uint16_t(at + ahead)));
    };
    const auto skip_blanks = [&] {
        while (at < longest_parse && is_blank(peek())) {
            ++at;
        }
    };
    skip_blanks();
    // At most one separator is passed over: with ",,A" the second comma ends the name at once,
    // leaving it empty and the length at 1.
    if ((options & parse_option::skip_separator) != 0 &&
        separators.find(char(peek())) != std::string_view::npos && peek() != 0) {
        ++at;
        skip_blanks();
    }
    const std::uint8_t letter = upper(peek());
    // The colon has to follow directly, otherwise the letter is the start of a name, as in
    // "A.TXT".
    if (letter >= 'A' && letter <= 'Z' && peek(1) == ':') {
        parsed.drive = std::uint8_t(letter - 'A' + 1);
        parsed.drive_valid = context_.drives.drive(char(letter)) != nullptr;
        at += 2;
    }
    const auto take_field = [&](std::string& field, std::size_t width) {
        while (at < longest_parse && !ends_name(peek())) {
            // Characters beyond the width are dropped but still consumed, so "LONGFILENAME.TXT"
            // gives LONGFILE and TXT with a length of 16.
            if (field.size() < width) {
                field.push_back(char(upper(peek())));
            }
            ++at;
        }
    };
    take_field(parsed.name, drives::base_name_length);
    if (peek() == '.') {
        // Set by the dot alone: "README." has an extension that is empty, which clears the block's
        // field even under the keep option.
        parsed.has_extension = true;
        ++at;
        take_field(parsed.extension, drives::extension_length);
    }
    parsed.length = at;
    return parsed;
}

// A part present in the text overwrites the block whatever the options say. The keep bits matter
// only for parts the text leaves out, which are otherwise set to drive 0 or to blanks.
void NameServices::write_parsed(FarPtr fcb, const Parsed& parsed, std::uint8_t options) {
    Memory& memory = context_.memory;
    if (parsed.drive) {
        memory.write8(fcb.plus(fcb_drive), *parsed.drive);
    } else if ((options & parse_option::keep_drive) == 0) {
        memory.write8(fcb.plus(fcb_drive), 0);
    }
    // '*' fills the rest of its field with '?'.
    const auto write_field = [&](std::uint16_t offset, const std::string& field,
                                 std::size_t width) {
        bool star = false;
        for (std::size_t i = 0; i < width; ++i) {
            char c = i < field.size() && !star ? field[i] : ' ';
            if (c == '*') {
                star = true;
            }
            if (star) {
                c = '?';
            }
            memory.write8(fcb.plus(std::uint16_t(offset + i)), std::uint8_t(c));
        }
    };
    if (!parsed.name.empty() || (options & parse_option::keep_name) == 0) {
        write_field(fcb_name, parsed.name, drives::base_name_length);
    }
    if (parsed.has_extension || (options & parse_option::keep_extension) == 0) {
        write_field(fcb_extension, parsed.extension, drives::extension_length);
    }
}

void NameServices::parse_name(Registers& registers) {
    const FarPtr text{registers.ds, registers.si};
    const FarPtr fcb{registers.es, registers.di};
    const std::uint8_t options = registers.al();
    const Parsed parsed = parse_at(text, options);
    write_parsed(fcb, parsed, options);
    // Only the offset moves, past all that was consumed, including blanks, a separator and the
    // drive.
    registers.si = std::uint16_t(registers.si + parsed.length);
    // A bad drive outranks wildcards in AL; by now the block and SI have already been updated.
    if (!parsed.drive_valid) {
        return registers.set_al(parse_result::invalid_drive);
    }
    // The block is searched rather than the text, so a '?' left in a field that was kept counts
    // too. Name and extension lie side by side, which lets one loop cover both.
    bool wildcards = false;
    for (std::uint16_t i = 0; i < drives::packed_name_length; ++i) {
        wildcards =
            wildcards || context_.memory.read8(fcb.plus(std::uint16_t(fcb_name + i))) == '?';
    }
    registers.set_al(wildcards ? parse_result::wildcards : parse_result::plain);
}

// Works on the text of the path without looking for the file, so a name that does not exist, or
// one with wildcards, still gets a full name.
void NameServices::true_name(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.si});
    if (!text) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    const auto path = context_.paths.parse(*text, drives::Wildcards::allowed);
    if (!path) {
        return context_.errors.fail(registers, path.error());
    }
    std::string full = path->text();
    // A device has no folder: DOS names it after the drive with a forward slash.
    if (!path->names_root() && drives::device_named(path->last())) {
        full = std::string{path->drive, ':', '/'} + path->last();
    }
    context_.memory.write_asciiz(FarPtr{registers.es, registers.di}, full);
    ExtendedError::succeed(registers);
}

std::string NameServices::made_up_name() {
    // From the time of day and a count, so that each run makes the same names.
    const drives::DosStamp stamp = context_.calendar.stamp();
    char name[16];
    // Eight hex digits, four of time and four of date plus count: time 6000h, date 5A21h and count
    // 2 give "60005A23". The count grows with each call, so tries at the same moment differ, and
    // the mask keeps a sum past FFFFh to four digits.
    std::snprintf(name, sizeof name, "%04X%04X", unsigned(stamp.time),
                  unsigned((stamp.date + names_made_++) & 0xFFFF));
    return name;
}

void NameServices::create_temporary(Registers& registers) {
    const FarPtr path_at{registers.ds, registers.dx};
    const auto folder = read_path(context_.memory, path_at);
    if (!folder) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    std::string prefix = *folder;
    // An empty path stays empty and so means the current folder. After a colon no backslash is
    // added, since "C:" means that drive's current folder and "C:\" its root.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') {
        prefix += '\\';
    }
    constexpr int attempts = 64;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string full = prefix + made_up_name();
        // Failing on an existing file, rather than truncating it, is what protects the files
        // already in the folder and drives the retry.
        const auto handle = files_.create_path(full, registers.cx, WhenExists::fail);
        if (handle) {
            // The full name replaces the folder in the caller's own buffer, which therefore needs
            // room for a possible backslash, eight characters and the closing zero.
            context_.memory.write_asciiz(path_at, full);
            registers.ax = *handle;
            return ExtendedError::succeed(registers);
        }
        // Only a name already taken is worth another try; other errors would meet the next name as
        // well and go back at once.
        if (handle.error() != DosError::file_exists) {
            return context_.errors.fail(registers, handle.error());
        }
    }
    context_.errors.fail(registers, DosError::access_denied);
}

} // namespace pc::dos
