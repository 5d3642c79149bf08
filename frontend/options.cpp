/*
 * Turns the command line into a RunOptions in two stages. The CommonOptions constructor registers
 * every option with CLI11; during app.parse() the library writes plain numbers, flags and file
 * names straight into `parsed_`, and texts with a syntax of their own into string members.
 * finish() then copies `parsed_` and converts those texts, throwing BadOption with the option's
 * name and the expected form when one makes no sense. So the order is construct, parse, finish,
 * and some faults surface in the parse and others only in finish(). The drive texts are handled as
 * a group, because duplicates, the number of floppy drives and the current drive depend on one
 * another.
 */
#include "frontend/options.hpp"

#include "pc/drives/disk_geometry.hpp"
#include "pc/drives/fat/fat_volume.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>

namespace frontend {

namespace {

constexpr std::uint32_t highest_mhz = 1000;
constexpr int most_floppy_drives = 4; // the equipment word has two bits for them
constexpr int most_serial_ports = 4;
constexpr int most_printer_ports = 3;
// LIM EMS 4.0 addresses at most 32 MiB in 16 KiB pages.
constexpr std::uint16_t most_expanded_pages = 2048;
constexpr std::uint16_t least_conventional_kb = 64;
// About seven years of emulated time; a longer limit would overflow the count of cycles.
constexpr std::uint64_t most_ticks = 0xFFFF'FFFF;
constexpr std::uint16_t most_conventional_kb = 640;
constexpr int largest_window_scale = 8;
// The years DOS's set-date function accepts.
constexpr int first_dos_year = 1980;
constexpr int last_dos_year = 2099;
// The message in volume_label spells out this length and the refused characters below, so change
// them together.
constexpr std::size_t longest_volume_label = 11;
// Counted with the leading backslash and without a drive letter, so a backslash and 63 more
// characters still pass.
constexpr std::size_t longest_dos_path = 64;
constexpr std::string_view characters_not_in_labels = "*?/\\|.,;:+=<>[]\"";
// Unlike the label set, this one leaves out the dot, which DOS names use before their extension,
// and the backslash, at which current_folder has already split the path.
constexpr std::string_view characters_not_in_names = "*?/|,;:+=<>[]\"";
// A --drive value is split at every comma, so a folder called `old,games` arrives as the path
// `old` and the setting `games`. The hint is added where that would show up as a puzzling error.
constexpr std::string_view comma_hint = " (a path cannot contain a comma)";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

// Decimal, and the whole text must be the number: spaces, a plus sign or trailing characters give
// nullopt, and so does a value too large for Number. `300` is refused for std::uint8_t instead of
// wrapping to 44. A minus sign is accepted only when Number is signed.
template <typename Number> std::optional<Number> whole_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Keeps empty parts and returns at least one part: `a,,b` gives `a`, an empty part and `b`, and an
// empty text gives one empty part, so callers may use front() unchecked. The parts are views into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // For the last part `end` is npos, and the huge count that results is clipped by substr to
        // the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool is_floppy(char letter) {
    return letter == 'A' || letter == 'B';
}

// Accepts `c` or `c:` and gives `C`; anything longer, such as `C:\`, is refused. Letters are
// compared in capitals from here on.
std::optional<char> drive_letter(std::string_view text) {
    if (text.size() == 2 && text[1] == ':') {
        text.remove_suffix(1);
    }
    if (text.size() != 1 || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
        return std::nullopt;
    }
    return char(std::toupper(static_cast<unsigned char>(text[0])));
}

// A folder or a disk image that holds a FAT volume.
std::filesystem::path existing_disk(std::string_view text, const std::string& what,
                                    std::string_view hint = "") {
    const std::filesystem::path disk{std::string(text)};
    if (const auto refusal = pc::drives::fat::disk_refusal(disk)) {
        throw BadOption(what + ": " + *refusal + std::string(hint));
    }
    return disk;
}

std::string volume_label(std::string_view text, const std::string& what) {
    // Taking the characters as unsigned keeps those above 127 from counting as control characters.
    // A space is allowed.
    const bool bad_character = std::any_of(text.begin(), text.end(), [](unsigned char c) {
        return c < ' ' || characters_not_in_labels.find(char(c)) != std::string_view::npos;
    });
    if (text.empty() || text.size() > longest_volume_label || bad_character) {
        throw BadOption(what + ": a volume label has 1 to 11 characters, without * ? / \\ | . , "
                               "; : + = < > [ ] \"");
    }
    return upper(text);
}

// A folder path on the drive, as DOS keeps the current one: from the root, in capitals.
std::string current_folder(std::string_view text, const std::string& what) {
    // The path is brought into one form before it is checked: `games/rpg/` becomes `GAMES/RPG/`,
    // then `GAMES\RPG\`, then `\GAMES\RPG\` and at last `\GAMES\RPG`. An empty text ends up as
    // `\`, the root.
    std::string path = upper(text);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty() || path.front() != '\\') {
        path.insert(path.begin(), '\\');
    }
    // The size test keeps the root's own backslash. Just one trailing backslash is dropped, so a
    // doubled one leaves an empty component and is refused below.
    if (path.size() > 1 && path.back() == '\\') {
        path.pop_back();
    }
    // For the root this yields one empty component, which is why the check accepts an empty
    // component when the path is a single character. The components are views into `path`, so it
    // must not change while they are in use.
    const auto components = split(std::string_view(path).substr(1), '\\');
    const bool bad = path.size() > longest_dos_path ||
                     std::any_of(components.begin(), components.end(), [&](std::string_view c) {
                         return (path.size() > 1 && c.empty()) || c == "." || c == ".." ||
                                c.find_first_of(characters_not_in_names) != std::string_view::npos;
                     });
    if (bad) {
        throw BadOption(what + ": cwd must be a folder path from the root, such as \\WENK");
    }
    return path;
}

// Applies one setting to `drive`. A setting given twice takes its last value. Rules that involve
// more than one setting are left to parse_drive_option, since the settings can come in any order.
void apply_drive_field(pc::DriveSpec& drive, std::string_view field, const std::string& what) {
    const std::size_t equals = field.find('=');
    const std::string_view name = field.substr(0, equals);
    // Tells a missing value from an empty one: `ro` has none and is a switch, while `ro=1` matches
    // no branch and is refused as unknown. `label=` has an empty value, which volume_label
    // rejects, and `cwd=` means the root.
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt : std::optional(field.substr(equals + 1));
    if (name == "ro" && !value) {
        drive.read_only = true;
    } else if (name == "unformatted" && !value) {
        drive.unformatted = true;
    } else if (name == "free" && value) {
        drive.free_bytes = whole_number<std::uint64_t>(*value);
        if (!drive.free_bytes) {
            throw BadOption(what + ": free= takes a number of bytes");
        }
    } else if (name == "size" && value) {
        drive.size_bytes = whole_number<std::uint64_t>(*value);
        // A disk has to hold at least one sector. A text that is no number leaves the optional
        // empty, so that is tested before it is read.
        if (!drive.size_bytes || *drive.size_bytes < pc::drives::sector_bytes) {
            throw BadOption(what + ": size= takes a number of bytes, 512 or more");
        }
    } else if (name == "label" && value) {
        drive.label = volume_label(*value, what);
    } else if (name == "cwd" && value) {
        drive.current_folder = current_folder(*value, what);
    } else {
        throw BadOption(what + ": unknown setting '" + std::string(field) +
                        "' (free=BYTES, size=BYTES, label=NAME, ro, unformatted, cwd=DOSPATH)" +
                        std::string(comma_hint));
    }
}

std::uint8_t model_byte(std::string_view text) {
    // The digits are checked first because std::from_chars would stop quietly at the first
    // character that is not one. With at most two of them the value fits a byte, so the conversion
    // below needs no error check: `FC` gives 252 and `F` gives 15.
    const bool hex = !text.empty() && text.size() <= 2 &&
                     std::all_of(text.begin(), text.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!hex) {
        throw BadOption("--model " + std::string(text) +
                        ": the model byte is one or two hex digits, such as FC");
    }
    std::uint8_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

std::pair<std::string, std::string> environment_entry(std::string_view text) {
    // The first equals sign ends the name, so `OPTS=a=b` sets OPTS to `a=b`. `NAME=` is accepted
    // with an empty value, but an empty name is not.
    const std::size_t equals = text.find('=');
    if (equals == 0 || equals == std::string_view::npos) {
        throw BadOption("--env " + std::string(text) + ": expected NAME=VALUE");
    }
    // As SET does, the name is kept in capitals.
    return {upper(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

// A row of a table that maps an option's text to its value. The names must be in lower case,
// because named_value lowers the user's text before comparing.
template <typename Value> struct Named {
    std::string_view name;
    Value value;
};

constexpr Named<pc::Adapter> adapters[] = {
    {"mda", pc::Adapter::mda}, {"cga", pc::Adapter::cga},   {"ega", pc::Adapter::ega},
    {"vga", pc::Adapter::vga}, {"mcga", pc::Adapter::mcga}, {"none", pc::Adapter::none}};
constexpr Named<pc::ProcessorClass> processors[] = {{"8086", pc::ProcessorClass::i8086},
                                                    {"80186", pc::ProcessorClass::i80186},
                                                    {"80286", pc::ProcessorClass::i80286},
                                                    {"80386", pc::ProcessorClass::i80386}};

// Looks `text` up without regard to case. The names passed on the way are gathered in `names`, so
// that when the loop ends without a match the message can list the whole table; a new row
// therefore appears there by itself.
template <typename Value, std::size_t count>
Value named_value(const Named<Value> (&table)[count], const std::string& text,
                  const std::string& option) {
    std::string names;
    for (const Named<Value>& entry : table) {
        if (entry.name == lower(text)) {
            return entry.value;
        }
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    }
    throw BadOption(option + " " + text + ": expected one of " + names);
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be from 1 to 12, as it indexes the table; parse_date tests it before calling.
int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Numbers separated by `separator`, with the given digit counts.
std::optional<std::vector<int>> fixed_fields(std::string_view text, char separator,
                                             std::initializer_list<std::size_t> widths) {
    // Both the number of parts and the length of each must match, so with widths 4, 2, 2 the text
    // `1994-3-15` is refused for its one-digit month.
    const auto parts = split(text, separator);
    if (parts.size() != widths.size()) {
        return std::nullopt;
    }
    std::vector<int> numbers;
    // Moves on by one for each part. The counts were found equal above, so it cannot run past the
    // end of `widths`.
    auto width = widths.begin();
    for (std::string_view part : parts) {
        // Unsigned, so that a sign is refused as any other character is.
        const auto number = whole_number<unsigned>(part);
        if (part.size() != *width++ || !number) {
            return std::nullopt;
        }
        numbers.push_back(int(*number));
    }
    return numbers;
}

bool has_drive(const pc::MachineConfig& machine, char letter) {
    return std::any_of(machine.drives.begin(), machine.drives.end(),
                       [&](const pc::DriveSpec& drive) { return drive.letter == letter; });
}

// Every floppy drive the machine has is there, with or without a disk.
void add_empty_floppy_drives(pc::MachineConfig& machine) {
    // Stops at two because A and B are the letters that stand for floppy drives here; a machine
    // with four still gets entries for these two alone.
    for (int index = 0; index < machine.floppy_drives && index < 2; ++index) {
        const char letter = char('A' + index);
        if (!has_drive(machine, letter)) {
            pc::DriveSpec empty_drive;
            empty_drive.letter = letter;
            machine.drives.push_back(empty_drive);
        }
    }
}

// The drive a booted machine starts on: the first hard disk, else the first floppy drive.
char default_current_drive(const pc::MachineConfig& machine) {
    // An empty list also gives C. Without a C: drive, A: comes next even if another fixed disk
    // exists: with A: and D: the result is A. The first entry in the list is the last resort.
    if (has_drive(machine, 'C') || machine.drives.empty()) {
        return 'C';
    }
    return has_drive(machine, 'A') ? 'A' : machine.drives.front().letter;
}

// Without any --drive a machine easily has nothing to install onto: say what it has.
std::string drives_notice(const pc::MachineConfig& machine) {
    // Calls every drive in the list an empty floppy drive. That holds because apply_dos_texts
    // calls this when no --drive was given, after the empty floppy drives were added. With
    // --floppies 2 the list reads `A:, B:`.
    std::string floppies;
    for (const pc::DriveSpec& drive : machine.drives) {
        floppies += (floppies.empty() ? "" : ", ") + std::string(1, drive.letter) + ":";
    }
    const std::string has = floppies.empty() ? "the machine has no drives"
                                             : "the machine has floppy drive(s) " + floppies +
                                                   " with no disk, and no fixed drive";
    return "no --drive given: " + has +
           ". --drive C=FOLDER makes drive C: of a host folder, --drive A=FOLDER puts a folder "
           "into drive A: as a disk.";
}

} // namespace

pc::DriveSpec parse_drive_option(std::string_view text) {
    const std::string what = "--drive " + std::string(text);
    // The first equals sign ends the drive letter; later ones belong to the settings.
    // `c=games,size=2000000,ro` gives drive C, the folder `games`, then the settings
    // `size=2000000` and `ro`.
    const std::size_t equals = text.find('=');
    const auto letter =
        equals == std::string_view::npos ? std::nullopt : drive_letter(text.substr(0, equals));
    if (!letter) {
        throw BadOption(what + ": expected X=PATH[,free=BYTES][,size=BYTES][,label=NAME][,ro]"
                               "[,unformatted][,cwd=DOSPATH]");
    }
    // There is at least one field, and the first is the path. For `A=` it is empty, which leaves
    // host_folder unset: a floppy drive with no disk.
    const auto fields = split(text.substr(equals + 1), ',');
    pc::DriveSpec drive;
    drive.letter = *letter;
    if (!fields.front().empty()) {
        // A folder whose name has a comma reads as a folder and settings.
        drive.host_folder =
            existing_disk(fields.front(), what, fields.size() > 1 ? comma_hint : "");
    } else if (!is_floppy(drive.letter)) {
        throw BadOption(what + ": a fixed drive needs a folder");
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        apply_drive_field(drive, fields[i], what);
    }
    // These checks wait until all settings are read, as they compare a setting with the letter or
    // the folder.
    if (drive.size_bytes && is_floppy(drive.letter)) {
        throw BadOption(what + ": size= is for a fixed disk; a floppy disk is a 1.44 MB diskette");
    }
    // Concerns floppy drives, since a fixed drive without a folder has been refused above:
    // `A=,unformatted` ends here.
    if (!drive.host_folder && drive.unformatted) {
        throw BadOption(what + ": an unformatted disk needs a folder to stand for it");
    }
    return drive;
}

std::pair<std::uint8_t, std::uint8_t> parse_dos_version(std::string_view text) {
    const std::size_t dot = text.find('.');
    const auto major = whole_number<std::uint8_t>(text.substr(0, dot));
    // The minor version needs exactly two digits, so the dot and what follows must be three
    // characters. `3.30` gives 3 and 30, while `5.0` is refused.
    const auto minor = dot == std::string_view::npos || text.size() - dot != 3
                           ? std::nullopt
                           : whole_number<std::uint8_t>(text.substr(dot + 1));
    // The limit on `dot` keeps the major version to three digits, so `0005.00` is refused;
    // `256.00` fails because 256 does not fit a byte.
    if (!major || !minor || dot > 3) {
        throw BadOption("--dos " + std::string(text) +
                        ": expected a version X.YY, such as 5.00 or 3.30");
    }
    return {*major, *minor};
}

pc::CalendarDate parse_date(std::string_view text) {
    const auto fields = fixed_fields(text, '-', {4, 2, 2});
    // The order of the tests matters: the month is known to be from 1 to 12 before days_in_month
    // uses it as an index. 1996-02-29 passes, and 1994-02-29 fails because that February has 28
    // days.
    const bool valid = fields && (*fields)[0] >= first_dos_year && (*fields)[0] <= last_dos_year &&
                       (*fields)[1] >= 1 && (*fields)[1] <= 12 && (*fields)[2] >= 1 &&
                       (*fields)[2] <= days_in_month((*fields)[0], (*fields)[1]);
    if (!valid) {
        throw BadOption("--date " + std::string(text) +
                        ": expected a date YYYY-MM-DD from 1980-01-01 to 2099-12-31");
    }
    return {(*fields)[0], (*fields)[1], (*fields)[2]};
}

pc::TimeOfDay parse_time(std::string_view text) {
    const auto fields = fixed_fields(text, ':', {2, 2, 2});
    // No lower bounds are needed, as fixed_fields reads unsigned numbers. 24:00:00 and a second of
    // 60 are refused.
    const bool valid = fields && (*fields)[0] < 24 && (*fields)[1] < 60 && (*fields)[2] < 60;
    if (!valid) {
        throw BadOption("--time " + std::string(text) + ": expected a time HH:MM:SS");
    }
    return {(*fields)[0], (*fields)[1], (*fields)[2]};
}

// The options keep references to this object's members, so it must stay alive and in place until
// app.parse() is done. refuse_empty_values comes last because it walks the options registered so
// far; one that the caller adds to `app` afterwards does not get the check.
CommonOptions::CommonOptions(CLI::App& app) {
    add_machine_options(app);
    add_dos_options(app);
    add_driver_options(app);
    refuse_empty_values(app);
}

// An empty value is a mistake (an unset shell variable), never a way to ask for the default;
// only a key script may be empty, as a script of no keys.
void CommonOptions::refuse_empty_values(CLI::App& app) {
    // A CLI11 validator returns an empty text to accept a value and a message to refuse it. Its
    // own description is left empty so that it adds nothing to the help.
    const CLI::Validator not_empty(
        [](const std::string& value) { return value.empty() ? "the value is empty" : ""; }, "");
    for (CLI::Option* option : app.get_options()) {
        // Flags expect no value, so their minimum is 0 and they are passed over.
        if (option->get_items_expected_min() > 0 && option->get_name() != "--keys") {
            option->check(not_empty);
        }
    }
}

void CommonOptions::add_machine_options(CLI::App& app) {
    const std::string group = "Machine";
    // A reference into `parsed_`, so options bound to its fields take effect in the parse itself,
    // and a field whose option is not given keeps its default.
    pc::MachineConfig& machine = parsed_.machine;
    app.add_option("--adapter", adapter_, "Display adapter (default vga)")
        ->type_name("mda|cga|ega|vga|mcga|none")
        ->group(group);
    app.add_flag("--mono", machine.monochrome, "Monochrome display")->group(group);
    app.add_flag("--snow-free", machine.snow_free,
                 "The host is set up for snow-free output: video memory is written in retraces")
        ->group(group);
    app.add_option("--dos", dos_version_, "DOS version (default 5.00)")
        ->type_name("X.YY")
        ->group(group);
    app.add_option("--cpu", processor_, "Processor (default 80386)")
        ->type_name("8086|80186|80286|80386")
        ->group(group);
    app.add_option("--mhz", machine.mhz, "Processor clock in MHz (default 33)")
        ->check(CLI::Range(std::uint32_t(1), highest_mhz))
        ->group(group);
    // The flag is stored in the negative and turned round in apply_machine_texts, as is
    // --no-mouse.
    app.add_flag("--no-enhanced-keyboard", no_enhanced_keyboard_, "An 84-key keyboard and BIOS")
        ->group(group);
    app.add_option("--floppies", machine.floppy_drives, "Floppy drives (default 1)")
        ->check(CLI::Range(0, most_floppy_drives))
        ->group(group);
    app.add_option("--com", machine.serial_ports, "Serial ports (default 2)")
        ->check(CLI::Range(0, most_serial_ports))
        ->group(group);
    app.add_option("--lpt", machine.printer_ports, "Printer ports (default 1)")
        ->check(CLI::Range(0, most_printer_ports))
        ->group(group);
    app.add_flag("--no-mouse", no_mouse_, "No mouse driver")->group(group);
    app.add_option("--ems-pages", machine.expanded_memory_pages,
                   "Expanded memory in 16 KiB pages (default 0: no manager)")
        ->check(CLI::Range(std::uint16_t(0), most_expanded_pages))
        ->group(group);
    app.add_option("--ext-kb", machine.extended_memory_kb, "Extended memory in KiB (default 384)")
        ->group(group);
    app.add_option("--conventional-kb", machine.conventional_memory_kb,
                   "Conventional memory in KiB (default 640)")
        ->check(CLI::Range(least_conventional_kb, most_conventional_kb))
        ->group(group);
    app.add_option("--model", model_byte_, "Model byte at F000:FFFE in hex (default FC)")
        ->type_name("XX")
        ->group(group);
    app.add_option("--date", date_, "Start date (headless default 1994-03-15, else today)")
        ->type_name("YYYY-MM-DD")
        ->group(group);
    app.add_option("--time", time_, "Start time (headless default 09:00:00, else now)")
        ->type_name("HH:MM:SS")
        ->group(group);
    app.add_option("--max-ticks", machine.max_ticks, "Stop the run after N timer ticks")
        ->check(CLI::Range(std::uint64_t(1), most_ticks))
        ->group(group);
}

void CommonOptions::add_dos_options(CLI::App& app) {
    const std::string group = "DOS";
    // A vector option in CLI11 would otherwise go on taking the arguments after it. With
    // allow_extra_args(false) each --drive takes one value, and a following positional argument is
    // left for the program. The other repeatable options do the same.
    app.add_option(
           "--drive", drives_,
           "X=PATH[,free=BYTES][,size=BYTES][,label=NAME][,ro][,unformatted][,cwd=DOSPATH]; "
           "A= is a floppy drive with no disk (repeatable)")
        ->type_name("X=PATH")
        ->allow_extra_args(false)
        ->group(group);
    app.add_option("--current", current_drive_, "Current drive (default C: if there is one)")
        ->type_name("X:")
        ->group(group);
    app.add_option("--env", environment_, "Environment variable (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->group(group);
    app.add_option("--unset", unset_, "Environment variable to leave out (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->group(group);
    app.add_flag("--fast-disks", parsed_.machine.fast_disks,
                 "Disks and archives without the time of the period (by default a floppy moves "
                 "about 45 KB/s, a fixed disk 1 MB/s, and unpacking takes the processor's time)")
        ->group(group);
    app.add_option("--printer", parsed_.machine.printer_file, "File that printer output goes to")
        ->type_name("FILE")
        ->group(group);
}

void CommonOptions::add_driver_options(CLI::App& app) {
    const std::string group = "Run";
    DriverOptions& driver = parsed_.driver;
    // The pointers to --headless, --keys, --trace and --window are kept so that later options can
    // name them in needs() and excludes(). A wrong combination, such as --keys without --headless
    // or together with --keys-file, then fails in the parse.
    auto* headless = app.add_flag("--headless", driver.headless, "No terminal: keys from a script")
                         ->group(group);
    auto* keys = app.add_option("--keys", driver.keys, "Key script")->needs(headless)->group(group);
    app.add_option("--keys-file", driver.keys_file, "Key script from a file")
        ->check(CLI::ExistingFile.description(""))
        ->type_name("FILE")
        ->needs(headless)
        ->excludes(keys)
        ->group(group);
    auto* trace =
        app.add_option("--trace", driver.trace_file, "Write the trace (JSON Lines) to FILE")
            ->type_name("FILE")
            ->group(group);
    app.add_flag("--trace-dos", driver.trace_dos_calls, "Trace every interrupt 21h call")
        ->needs(trace)
        ->group(group);
    app.add_option("--screen", driver.screen_file, "Write the last screen to FILE")
        ->type_name("FILE")
        ->group(group);
    app.add_option("--png", driver.png_file, "Write the last screen as a picture (PNG) to FILE")
        ->type_name("FILE")
        ->group(group);
    // The two checks are joined by "or": the folder may exist or not, but a path that names an
    // ordinary file is refused.
    app.add_option("--png-each", driver.png_folder,
                   "Write a numbered picture (PNG) of each trace screen into DIR, made if need be")
        ->check(CLI::NonexistentPath.description("") | CLI::ExistingDirectory.description(""))
        ->type_name("DIR")
        ->group(group);
    app.add_option("--wav", driver.wav_file, "Write the speaker's sound (WAV) to FILE")
        ->type_name("FILE")
        ->group(group);
    app.add_flag("--no-sound", driver.no_sound, "The terminal or the window plays no sound")
        ->group(group);
    auto* window = app.add_flag("--window", driver.window,
                                "Show the machine in a window (SDL2) instead of the terminal")
                       ->excludes(headless)
                       ->group(group);
    app.add_option("--scale", driver.window_scale,
                   "Host pixels each dot of the adapter takes in the window (default 2)")
        ->check(CLI::Range(1, largest_window_scale))
        ->needs(window)
        ->group(group);
    app.add_option("--disks", disk_lists_,
                   "Disk folders the terminal's menu (Ctrl-]) offers for drive A: (repeatable)")
        ->type_name("PATH[,PATH...]")
        ->allow_extra_args(false)
        ->group(group);
}

// Works on a copy and leaves the members alone, so calling it again gives the same options. Call
// it after app.parse(); before that it would describe the defaults.
RunOptions CommonOptions::finish() const {
    RunOptions options = parsed_;
    apply_machine_texts(options);
    apply_dos_texts(options);
    for (const std::string& list : disk_lists_) {
        for (std::string_view folder : split(list, ',')) {
            options.driver.disk_folders.push_back(existing_disk(folder, "--disks"));
        }
    }
    return options;
}

void CommonOptions::apply_machine_texts(RunOptions& options) const {
    pc::MachineConfig& machine = options.machine;
    machine.enhanced_keyboard = !no_enhanced_keyboard_;
    machine.mouse = !no_mouse_;
    // An empty text means that the option was not given, since refuse_empty_values stops an
    // explicit empty value in the parse. The machine's default then stays, here and in the tests
    // below.
    if (!adapter_.empty()) {
        machine.adapter = named_value(adapters, adapter_, "--adapter");
    }
    if (!processor_.empty()) {
        machine.processor = named_value(processors, processor_, "--cpu");
    }
    if (!dos_version_.empty()) {
        std::tie(machine.dos_major, machine.dos_minor) = parse_dos_version(dos_version_);
    }
    if (!model_byte_.empty()) {
        machine.model_byte = model_byte(model_byte_);
    }
    if (!date_.empty()) {
        // Kept in two places: options.date records that the user chose a date, which a driver can
        // tell from the default, and machine.date is the value the machine gets. The time below is
        // treated alike.
        options.date = parse_date(date_);
        machine.date = *options.date;
    }
    if (!time_.empty()) {
        options.time = parse_time(time_);
        machine.time = *options.time;
    }
}

void CommonOptions::apply_dos_texts(RunOptions& options) const {
    pc::MachineConfig& machine = options.machine;
    for (const std::string& text : drives_) {
        pc::DriveSpec drive = parse_drive_option(text);
        // parse_drive_option gives letters in capitals, so `c=` and `C=` count as the same drive.
        const bool taken = std::any_of(machine.drives.begin(), machine.drives.end(),
                                       [&](const auto& d) { return d.letter == drive.letter; });
        if (taken) {
            throw BadOption("--drive " + text + ": drive " + drive.letter + ": is given twice");
        }
        // A is drive 0 and B is drive 1, so with one floppy drive A passes and B is refused. Other
        // letters are not limited by --floppies.
        if (is_floppy(drive.letter) && drive.letter - 'A' >= machine.floppy_drives) {
            throw BadOption("--drive " + text + ": the machine has " +
                            std::to_string(machine.floppy_drives) + " floppy drive(s)" +
                            " (--floppies)");
        }
        machine.drives.push_back(std::move(drive));
    }
    // Must follow the loop above: an empty A: added earlier would make `--drive A=FOLDER` look
    // like a drive given twice. It must also precede the steps below, which look at the finished
    // list.
    add_empty_floppy_drives(machine);
    if (drives_.empty()) {
        options.drive_notice = drives_notice(machine);
    }
    machine.current_drive = default_current_drive(machine);
    if (!current_drive_.empty()) {
        const auto letter = drive_letter(current_drive_);
        // The empty floppy drives count too, so `--current A:` is accepted without a --drive for A
        // when the machine has a floppy drive.
        if (!letter || !has_drive(machine, *letter)) {
            throw BadOption("--current " + current_drive_ + ": not one of the drives given");
        }
        machine.current_drive = *letter;
    }
    for (const std::string& text : environment_) {
        machine.environment.push_back(environment_entry(text));
    }
    // Put in capitals to match the names that environment_entry produces.
    for (const std::string& name : unset_) {
        machine.unset_environment.push_back(upper(name));
    }
}

} // namespace frontend
