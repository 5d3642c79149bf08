/*
 * Runs DOS command lines for a guest program, either the single one given after /C or those typed
 * at a prompt. Each line goes through execute_line, which tries a drive change first, then the
 * table of built-in commands, and last a program or batch file found in the named or current
 * folder or along PATH. Batch files feed their lines back into execute_line, so they nest by
 * recursion. One Session, living as long as run(), carries the DOS access, echo switch, batch
 * depth, exit request and last exit code through all of these calls.
 */
#include "dos_programs/shell/command_interpreter.hpp"

#include "dos_programs/shell/command_line.hpp"
#include "dos_programs/shell/dos_path.hpp"
#include "guest/dos_stamp.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace pc {

using shell::argument_words;
using shell::has_extension;
using shell::has_wildcards;
using shell::join;
using shell::split_path;
using shell::SplitPath;
using shell::to_upper;
using shell::trim;

namespace {
namespace message {
constexpr std::string_view bad_command = "Bad command or file name";
constexpr std::string_view invalid_drive = "Invalid drive specification";
constexpr std::string_view invalid_directory = "Invalid directory";
constexpr std::string_view cannot_make_directory = "Unable to create directory";
constexpr std::string_view cannot_remove_directory =
    "Invalid path, not directory,\r\nor directory not empty";
constexpr std::string_view file_not_found = "File not found";
constexpr std::string_view access_denied = "Access denied";
constexpr std::string_view copied_onto_itself = "File cannot be copied onto itself";
constexpr std::string_view disk_full = "Insufficient disk space";
constexpr std::string_view insufficient_memory = "Insufficient memory";
constexpr std::string_view required_parameter = "Required parameter missing";
constexpr std::string_view press_any_key = "Press any key to continue . . .";
} // namespace message

// Ends the text of a file early for TYPE and for batch files. COPY ignores it and transfers the
// bytes after it as well.
constexpr std::uint8_t end_of_file_mark = 0x1A;
// Hidden and system files are not asked for, so DEL and COPY leave them out of their matches, as
// they do folders.
constexpr std::uint8_t copy_attributes =
    guest::file_attribute::read_only | guest::file_attribute::archive;
constexpr std::uint8_t list_attributes = guest::file_attribute::directory | copy_attributes;
constexpr std::size_t batch_file_limit = 0x10000;
// Depth counts from 0, so eight batch files can be active at once and a ninth is not started. This
// is what ends a batch file that calls itself.
constexpr int batch_nesting_limit = 8;
// The order is the priority within one folder: with both GAME.COM and GAME.BAT present, GAME runs
// the .COM file.
constexpr std::array program_extensions{".COM", ".EXE", ".BAT"};

// Drive numbers here are 0 for the current drive, 1 for A and 2 for B, while drive_letter() and
// current_drive() count A as 0. Callers holding a zero-based drive must therefore add 1. The text
// has no leading backslash, and an unreadable drive gives the same empty text as a root folder.
std::string folder_text(guest::DosClient& dos, std::uint8_t drive_number) {
    return dos.current_folder(drive_number).value_or("");
}

std::string drive_letter(std::uint8_t drive) {
    return std::string(1, char('A' + drive));
}

// "WENKMENU EXE" as DIR lists a name.
bool is_dot_name(std::string_view name) {
    return name == "." || name == "..";
}

// Splits at the first dot and pads both parts, so README.TXT becomes "README   TXT". An 8.3 name
// takes 12 characters, which fits the buffer, and snprintf would cut a longer one.
std::string listed_name(const guest::FoundFile& file) {
    // The folder itself and its parent have no extension to set apart.
    const auto dot = is_dot_name(file.name) ? std::string::npos : file.name.find('.');
    const std::string base = file.name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.name.substr(dot + 1);
    char line[16];
    std::snprintf(line, sizeof line, "%-8s %-3s", base.c_str(), extension.c_str());
    return line;
}

std::string listed_date_time(const guest::FoundFile& file) {
    const guest::StampDate date = guest::unpack_date(file.date);
    const guest::StampTime time = guest::unpack_time(file.time);
    const int hour = time.hours;
    // The 12-hour clock has no hour 0: 0 is shown as 12 with 'a', 12 as 12 with 'p', and 13 as 1
    // with 'p'.
    const int shown_hour = hour % 12 == 0 ? 12 : hour % 12;
    char text[24];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", date.month, date.day,
                  date.year % 100, shown_hour, time.minutes, hour < 12 ? 'a' : 'p');
    return text;
}

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right so that commas already inserted do not shift the places still to come:
    // 1234567 becomes 1234,567 at 4 and then 1,234,567 at 1. Up to three digits start at 0 or
    // below and get no comma.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(std::size_t(at), ",");
    }
    return digits;
}

// Text wider than the column is returned whole, so a large number pushes the line out instead of
// losing digits.
std::string right_aligned(std::string_view text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}
} // namespace

// State of one run of the interpreter, shared by nested batch files: ECHO OFF in an inner batch
// also holds for the outer one, and an exit request ends every level.
struct CommandInterpreter::Session {
    explicit Session(guest::ProgramContext& context) : dos(context) {}
    guest::DosClient dos;
    bool echo_on = true;
    int batch_depth = 0;
    bool exit_requested = false;
    // What the last program run ended with: /C ends with it, so that a caller learns it.
    std::uint8_t last_exit_code = 0;
};

// Aliases such as CD and CHDIR are separate rows with the same handler. The table is static, so
// references and names taken from it stay valid between calls.
const std::vector<CommandInterpreter::BuiltinCommand>& CommandInterpreter::builtins() {
    static const std::vector<BuiltinCommand> table{
        {"CHDIR", &CommandInterpreter::change_folder}, {"CD", &CommandInterpreter::change_folder},
        {"MKDIR", &CommandInterpreter::make_folder},   {"MD", &CommandInterpreter::make_folder},
        {"RMDIR", &CommandInterpreter::remove_folder}, {"RD", &CommandInterpreter::remove_folder},
        {"COPY", &CommandInterpreter::copy},           {"DEL", &CommandInterpreter::remove_files},
        {"ERASE", &CommandInterpreter::remove_files},  {"DIR", &CommandInterpreter::directory},
        {"TYPE", &CommandInterpreter::type},           {"ECHO", &CommandInterpreter::echo},
        {"VER", &CommandInterpreter::version},         {"REM", &CommandInterpreter::remark},
        {"EXIT", &CommandInterpreter::exit},
    };
    return table;
}

std::uint8_t CommandInterpreter::run(guest::ProgramContext& context) {
    Session session(context);
    const std::string tail = context.command_tail();
    const std::string_view command = trim(tail);
    // Only the first two characters are compared, so "/CDIR" works like "/C DIR". The views point
    // into tail, which has to outlive the call.
    if (to_upper(command.substr(0, 2)) == "/C") {
        execute_line(session, command.substr(2));
        // Built-in commands and programs that fail to start do not touch this code, so it stays 0
        // unless a program has actually run.
        return session.last_exit_code;
    }
    interactive(session);
    return 0;
}

void CommandInterpreter::execute_line(Session& session, std::string_view line) {
    line = trim(line);
    if (line.empty()) {
        return;
    }
    if (const auto letter = shell::drive_change(line)) {
        change_drive(session, *letter);
        return;
    }
    // The parser gets the names from the same table that is searched below, so a new row in
    // builtins() is recognised without any other change.
    std::vector<std::string_view> names;
    for (const auto& command : builtins()) {
        names.push_back(command.name);
    }
    const auto parsed = shell::parse_command(line, names);
    if (parsed.builtin) {
        // The result is used without a check for end(). That relies on parse_command setting
        // builtin only when verb equals one of the names passed in, letter case included.
        const auto found =
            std::find_if(builtins().begin(), builtins().end(),
                         [&](const auto& command) { return command.name == parsed.verb; });
        (this->*found->run)(session, parsed.arguments);
        return;
    }
    run_program(session, parsed.verb, parsed.arguments);
}

void CommandInterpreter::change_drive(Session& session, char letter) {
    // Turns the letter into a zero-based drive, A as 0, which needs a capital letter.
    if (!session.dos.select_drive(std::uint8_t(letter - 'A'))) {
        session.dos.write_line(message::invalid_drive);
    }
}

// Looks in the folder given with the name, or in the current one if there is none, and only then
// along PATH. A name with a drive or folder is never searched for elsewhere.
std::optional<std::string> CommandInterpreter::find_program(Session& session,
                                                            std::string_view name) {
    const auto exists = [&](const std::string& path) {
        // Attribute 0 asks DOS for ordinary files only, so a folder that happens to have the
        // program's name does not count as a match.
        const auto found = session.dos.find(path, 0);
        return !found.empty();
    };
    const auto try_in = [&](const std::string& folder) -> std::optional<std::string> {
        const std::string base = join(folder, split_path(name).name);
        // A typed extension is final: EDIT.COM is tried as it stands, while EDIT goes through the
        // three extensions.
        if (has_extension(split_path(name).name)) {
            return exists(base) ? std::optional(base) : std::nullopt;
        }
        for (const auto* extension : program_extensions) {
            if (exists(base + extension)) {
                return base + extension;
            }
        }
        return std::nullopt;
    };
    const SplitPath split = split_path(name);
    const std::string prefix =
        (split.drive != 0 ? std::string(1, split.drive) + ":" : "") + split.folder;
    if (auto found = try_in(prefix)) {
        return found;
    }
    if (split.drive != 0 || !split.folder.empty()) {
        return std::nullopt;
    }
    // Then the folders of PATH, in order.
    const std::string search = session.dos.environment("PATH").value_or("");
    std::size_t start = 0;
    while (start < search.size()) {
        // Without the cap, a missing last ';' would give npos, and end + 1 would wrap to 0 and
        // start the search over without end.
        const auto end = std::min(search.find(';', start), search.size());
        const auto folder = trim(std::string_view(search).substr(start, end - start));
        // Doubled or trailing semicolons give empty pieces. Searching one would mean the current
        // folder again, which has already been tried.
        if (!folder.empty()) {
            if (auto found = try_in(std::string(folder))) {
                return found;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

void CommandInterpreter::run_program(Session& session, std::string_view name,
                                     std::string_view tail) {
    const auto path = find_program(session, name);
    if (!path) {
        session.dos.write_line(message::bad_command);
        return;
    }
    // Batch files are text for this interpreter and cannot be given to DOS to execute. The
    // comparison is case-sensitive and matches the capitals in program_extensions.
    if (path->ends_with(".BAT")) {
        run_batch(session, *path, tail);
        return;
    }
    const guest::DosResult result = session.dos.execute(*path, tail);
    if (result.error == guest::dos_error::insufficient_memory) {
        session.dos.write_line(message::insufficient_memory);
    } else if (!result.ok()) {
        session.dos.write_line(message::bad_command);
    } else {
        // Asked for only after a successful start, since otherwise DOS would have no new exit code
        // to report.
        session.last_exit_code = session.dos.exit_code();
    }
}

// Reads the batch file, then runs it line by line through execute_line. A batch file started from
// another one returns to the caller's next line, as this is an ordinary nested call.
void CommandInterpreter::run_batch(Session& session, const std::string& path,
                                   std::string_view tail) {
    if (session.batch_depth >= batch_nesting_limit) {
        return;
    }
    const guest::DosResult opened = session.dos.open(path, guest::OpenMode::read);
    if (!opened.ok()) {
        session.dos.write_line(message::bad_command);
        return;
    }
    std::string text;
    std::vector<std::uint8_t> chunk(guest::DosClient::transfer_size);
    // The limit is tested before each read, so the text can pass it by part of a chunk. Lines
    // beyond the part read are not run.
    while (text.size() < batch_file_limit) {
        const guest::DosResult read = session.dos.read(opened.value, chunk);
        if (!read.ok() || read.value == 0) {
            break;
        }
        text.append(chunk.begin(), chunk.begin() + read.value);
    }
    // The whole text is in memory by now, so no file handle stays open while the commands run,
    // even when batch files nest.
    session.dos.close(opened.value);
    // With no mark in the text, find gives npos and substr keeps everything.
    text = text.substr(0, text.find(char(end_of_file_mark)));

    std::vector<std::string> parameters{path};
    for (auto& word : argument_words(tail)) {
        parameters.push_back(word);
    }
    // Raised only after the file has been read, with no early return before the matching
    // decrement, so the depth stays balanced.
    ++session.batch_depth;
    std::size_t start = 0;
    while (start < text.size() && !session.exit_requested) {
        // Either line-end character ends a line, so CR LF yields an extra empty line that is
        // skipped below. The cap to size() keeps a last line without an ending from wrapping start
        // to 0.
        const auto end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // %0 to %9 stand for the batch file's name and its parameters.
        for (std::size_t at = line.find('%'); at != std::string::npos && at + 1 < line.size();
             at = line.find('%', at)) {
            const char next = line[at + 1];
            if (next >= '0' && next <= '9') {
                const auto index = std::size_t(next - '0');
                const std::string value = index < parameters.size() ? parameters[index] : "";
                line.replace(at, 2, value);
                // Steps over the inserted text, so a '%' inside a parameter is not expanded again.
                // With A%1 as the first parameter, "ECHO %1" becomes "ECHO A%1" and stays so.
                at += value.size();
            } else {
                at += 2;
            }
        }
        // A leading '@' suppresses the echo of its own line only. The command view points into
        // line, so line must not change from here on.
        const bool quiet = !trim(line).empty() && trim(line).front() == '@';
        const std::string_view command = quiet ? trim(line).substr(1) : trim(line);
        if (command.empty() || command.front() == ':') {
            continue;
        }
        if (session.echo_on && !quiet) {
            session.dos.write_line("");
            session.dos.write(prompt(session));
            session.dos.write_line(command);
        }
        // PAUSE has no row in builtins(), so it must be caught here before execute_line would look
        // for a program of that name.
        if (to_upper(command) == "PAUSE") {
            session.dos.write_line(message::press_any_key);
            session.dos.read_key();
            continue;
        }
        execute_line(session, command);
    }
    --session.batch_depth;
}

std::string CommandInterpreter::prompt(Session& session) {
    const std::uint8_t drive = session.dos.current_drive();
    // Combines both numberings: drive is zero-based for the letter, while 0 asks for the folder of
    // the current drive.
    return drive_letter(drive) + ":\\" + folder_text(session.dos, 0) + ">";
}

void CommandInterpreter::interactive(Session& session) {
    while (!session.exit_requested) {
        session.dos.write(prompt(session));
        std::string line;
        for (;;) {
            const std::uint8_t key = session.dos.read_key();
            if (key == '\r') {
                break;
            }
            if (key == '\b') {
                if (!line.empty()) {
                    line.pop_back();
                    // Steps back, overwrites the character with a space and steps back again, as a
                    // backspace alone only moves the cursor.
                    session.dos.write("\b \b");
                }
                continue;
            }
            // Control characters and anything past 126 characters are dropped without being
            // echoed, so the screen always shows exactly what line holds.
            if (key >= ' ' && line.size() < 126) {
                line.push_back(char(key));
                session.dos.write(std::string(1, char(key)));
            }
        }
        session.dos.write_line("");
        execute_line(session, line);
        session.dos.write_line("");
    }
}

void CommandInterpreter::change_folder(Session& session, std::string_view arguments) {
    const auto target = trim(arguments);
    if (target.empty()) {
        session.dos.write_line(drive_letter(session.dos.current_drive()) + ":\\" +
                               folder_text(session.dos, 0));
        return;
    }
    // A bare drive such as "C:" only reports that drive's current folder and changes nothing. C
    // gives 'C' - 'A' + 1 = 3, the one-based number current_folder expects.
    if (target.size() == 2 && target[1] == ':') {
        const auto drive_number = std::uint8_t(to_upper(target)[0] - 'A' + 1);
        const auto folder = session.dos.current_folder(drive_number);
        session.dos.write_line(folder ? to_upper(target) + "\\" + *folder
                                      : std::string(message::invalid_drive));
        return;
    }
    if (!session.dos.change_folder(target).ok()) {
        session.dos.write_line(message::invalid_directory);
    }
}

void CommandInterpreter::make_folder(Session& session, std::string_view arguments) {
    const auto target = trim(arguments);
    if (target.empty()) {
        session.dos.write_line(message::required_parameter);
    } else if (!session.dos.make_folder(target).ok()) {
        session.dos.write_line(message::cannot_make_directory);
    }
}

void CommandInterpreter::remove_folder(Session& session, std::string_view arguments) {
    const auto target = trim(arguments);
    if (target.empty()) {
        session.dos.write_line(message::required_parameter);
    } else if (!session.dos.remove_folder(target).ok()) {
        session.dos.write_line(message::cannot_remove_directory);
    }
}

void CommandInterpreter::remove_files(Session& session, std::string_view arguments) {
    const auto words = argument_words(arguments);
    if (words.empty()) {
        session.dos.write_line(message::required_parameter);
        return;
    }
    const SplitPath split = split_path(words.front());
    // File names are appended to this without a separator, so split.folder has to bring its own
    // trailing backslash.
    const std::string prefix =
        (split.drive != 0 ? std::string(1, split.drive) + ":" : "") + split.folder;
    const auto files = session.dos.find(words.front(), copy_attributes);
    if (files.empty()) {
        session.dos.write_line(message::file_not_found);
        return;
    }
    for (const auto& file : files) {
        // A read-only file is matched by the search but refused by DOS, which gives the message
        // here. The loop goes on with the remaining files.
        if (!session.dos.remove(prefix + file.name).ok()) {
            session.dos.write_line(message::access_denied);
        }
    }
}

void CommandInterpreter::type(Session& session, std::string_view arguments) {
    const auto words = argument_words(arguments);
    if (words.empty()) {
        session.dos.write_line(message::required_parameter);
        return;
    }
    const guest::DosResult opened = session.dos.open(words.front(), guest::OpenMode::read);
    if (!opened.ok()) {
        session.dos.write_line(message::file_not_found);
        return;
    }
    std::vector<std::uint8_t> chunk(guest::DosClient::transfer_size);
    for (;;) {
        const guest::DosResult read = session.dos.read(opened.value, chunk);
        if (!read.ok() || read.value == 0) {
            break;
        }
        const auto shown = std::span(chunk).first(read.value);
        // The mark may lie in any chunk; what comes before it is still shown, then reading stops.
        const auto end = std::find(shown.begin(), shown.end(), end_of_file_mark);
        session.dos.write(std::string(shown.begin(), end));
        if (end != shown.end()) {
            break;
        }
    }
    session.dos.close(opened.value);
}

void CommandInterpreter::echo(Session& session, std::string_view arguments) {
    const auto text = trim(arguments);
    const std::string upper = to_upper(text);
    if (upper == "OFF" || upper == "ON") {
        session.echo_on = upper == "ON";
    } else if (text.empty()) {
        session.dos.write_line(session.echo_on ? "ECHO is on" : "ECHO is off");
    } else {
        // "ECHO." prints an empty line; otherwise the text after the one separating character.
        session.dos.write_line(arguments.substr(1));
    }
}

void CommandInterpreter::version(Session& session, std::string_view) {
    const auto [major, minor] = session.dos.version();
    char text[48];
    std::snprintf(text, sizeof text, "DOS Version %u.%02u", unsigned(major), unsigned(minor));
    session.dos.write_line("");
    session.dos.write_line(text);
}

void CommandInterpreter::remark(Session&, std::string_view) {}

// Only raises the flag. The prompt loop and every active batch loop test it before their next
// line, so the current line still finishes.
void CommandInterpreter::exit(Session& session, std::string_view) {
    session.exit_requested = true;
}

void CommandInterpreter::directory(Session& session, std::string_view arguments) {
    const auto words = argument_words(arguments);
    std::string pattern = words.empty() ? "*.*" : words.front();
    SplitPath split = split_path(pattern);
    const std::uint8_t drive =
        split.drive != 0 ? std::uint8_t(split.drive - 'A') : session.dos.current_drive();
    if (split.name.empty()) {
        pattern += "*.*";
    } else if (!has_wildcards(split.name)) {
        // A name without wildcards may be a file or a folder, and only its attributes tell. DIR
        // GAMES lists the contents of GAMES if it is a folder, otherwise the one entry.
        const guest::DosResult kind = session.dos.attributes(pattern);
        if (kind.ok() && (kind.value & guest::file_attribute::directory) != 0) {
            pattern = join(pattern, "*.*");
        }
    }
    split = split_path(pattern);
    const auto label = session.dos.volume_label(std::uint8_t(drive + 1));
    const auto space = session.dos.disk_space(std::uint8_t(drive + 1));
    // Missing disk space data serves as the test for an invalid drive, and comes before any output
    // so that no half listing appears.
    if (!space) {
        session.dos.write_line(message::invalid_drive);
        return;
    }
    session.dos.write_line("");
    session.dos.write_line(label && !label->empty()
                               ? " Volume in drive " + drive_letter(drive) + " is " + *label
                               : " Volume in drive " + drive_letter(drive) + " has no label");
    const std::string folder = shell::full_path(pattern, char('A' + drive),
                                                folder_text(session.dos, std::uint8_t(drive + 1)));
    // Cuts off the pattern but keeps the backslash of a root: "C:\*.*" has its last one at 2 and
    // gives "C:\", while "C:\GAMES\*.*" has it at 8 and gives "C:\GAMES".
    session.dos.write_line(" Directory of " +
                           folder.substr(0, folder.rfind('\\') == 2 ? 3 : folder.rfind('\\')));
    session.dos.write_line("");
    const auto files = session.dos.find(pattern, list_attributes);
    if (files.empty()) {
        session.dos.write_line(message::file_not_found);
        return;
    }
    std::uint64_t total = 0;
    for (const auto& file : files) {
        // The <DIR> text is padded to the same 10 characters as a size, which keeps the date
        // column in line.
        const std::string size =
            file.is_directory() ? "<DIR>     " : right_aligned(grouped(file.size), 10);
        session.dos.write_line(listed_name(file) + " " + size + " " + listed_date_time(file));
        total += file.size;
    }
    session.dos.write_line(right_aligned(std::to_string(files.size()), 8) + " file(s)" +
                           right_aligned(grouped(total), 15) + " bytes");
    session.dos.write_line(right_aligned(grouped(space->free_bytes()), 29) + " bytes free");
}

void CommandInterpreter::copy(Session& session, std::string_view arguments) {
    const auto words = argument_words(arguments);
    if (words.empty()) {
        session.dos.write_line(message::required_parameter);
        return;
    }
    // A source that names a drive or a folder means every file in it.
    std::string source = words.front();
    SplitPath split = split_path(source);
    if (split.name.empty()) {
        source += "*.*";
    } else if (!has_wildcards(split.name)) {
        const guest::DosResult kind = session.dos.attributes(source);
        if (kind.ok() && (kind.value & guest::file_attribute::directory) != 0) {
            source = join(source, "*.*");
        }
    }
    split = split_path(source);
    const std::string source_folder =
        (split.drive != 0 ? std::string(1, split.drive) + ":" : "") + split.folder;
    const bool many = has_wildcards(split.name);

    std::string target = words.size() > 1 ? words[1] : "";
    // These forms are known to be folders from their text alone. The attribute query below settles
    // the rest, and a target that does not exist yet counts as a file name.
    bool target_is_folder = target.empty() || target.back() == ':' || target.back() == '\\' ||
                            is_dot_name(split_path(target).name);
    if (!target_is_folder) {
        const guest::DosResult kind = session.dos.attributes(target);
        target_is_folder = kind.ok() && (kind.value & guest::file_attribute::directory) != 0;
    }

    // The list is complete before the first copy is made, so files created by this command are not
    // picked up as further sources.
    const auto files = session.dos.find(source, copy_attributes);
    // The device test opens the path, so it is tried only when the search found nothing and the
    // name has no wildcards.
    if (files.empty() && !many && names_device(session, source)) {
        const std::string to = target_is_folder ? join(target, split.name) : target;
        const bool copied = copy_file(session, source, to);
        session.dos.write_line(right_aligned(copied ? "1" : "0", 9) + " file(s) copied");
        return;
    }
    if (files.empty()) {
        session.dos.write_line(std::string(message::file_not_found) + " - " +
                               to_upper(words.front()));
        session.dos.write_line("        0 file(s) copied");
        return;
    }
    int copied = 0;
    for (const auto& file : files) {
        const std::string from = source_folder + file.name;
        const std::string to = target_is_folder ? join(target, file.name) : target;
        if (many) {
            session.dos.write_line(to_upper(from));
        }
        if (copy_file(session, from, to)) {
            ++copied;
        } else {
            // The first failure ends the whole command. If the second of three files fails, the
            // count shown is 1 and the third is not tried.
            break;
        }
    }
    session.dos.write_line(right_aligned(std::to_string(copied), 9) + " file(s) copied");
}

// A name that DOS opens but no search finds: a device, such as NUL or CON.
bool CommandInterpreter::names_device(Session& session, const std::string& path) {
    const guest::DosResult opened = session.dos.open(path, guest::OpenMode::read);
    if (!opened.ok()) {
        return false;
    }
    session.dos.close(opened.value);
    return true;
}

bool CommandInterpreter::copy_file(Session& session, const std::string& source,
                                   const std::string& target) {
    const auto resolve = [&](const std::string& path) {
        const SplitPath split = split_path(path);
        const std::uint8_t drive =
            split.drive != 0 ? std::uint8_t(split.drive - 'A') : session.dos.current_drive();
        return shell::full_path(path, char('A' + drive),
                                folder_text(session.dos, std::uint8_t(drive + 1)));
    };
    // Compares full paths, so with C:\WORK current, A.TXT and C:\WORK\A.TXT count as the same
    // file. It must come before create, which empties an existing file and would destroy the
    // source.
    if (resolve(source) == resolve(target)) {
        session.dos.write_line(message::copied_onto_itself);
        return false;
    }
    const guest::DosResult input = session.dos.open(source, guest::OpenMode::read);
    if (!input.ok()) {
        session.dos.write_line(message::file_not_found);
        return false;
    }
    const guest::DosResult output = session.dos.create(target);
    if (!output.ok()) {
        session.dos.close(input.value);
        session.dos.write_line(message::access_denied);
        return false;
    }
    std::vector<std::uint8_t> chunk(guest::DosClient::transfer_size);
    bool complete = true;
    for (;;) {
        const guest::DosResult read = session.dos.read(input.value, chunk);
        if (!read.ok() || read.value == 0) {
            // A read of 0 bytes without an error is the normal end; a read error leaves the copy
            // incomplete.
            complete = read.ok();
            break;
        }
        const guest::DosResult written =
            session.dos.write(output.value, std::span(chunk).first(read.value));
        // DOS reports a full disk as a successful write of fewer bytes than asked, so the count
        // has to be compared as well.
        if (!written.ok() || written.value < read.value) {
            complete = false;
            break;
        }
    }
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    // Gives the copy the date and time of its source. This follows the last write, since DOS
    // stamps a file anew when it is written.
    if (session.dos.get_file_time(input.value, time, date).ok()) {
        session.dos.set_file_time(output.value, time, date);
    }
    // Both files are closed before an incomplete target is removed, so that DOS is not asked to
    // delete an open file.
    session.dos.close(output.value);
    session.dos.close(input.value);
    if (!complete) {
        // A partial copy is worth nothing and would hide the failure.
        session.dos.remove(target);
        session.dos.write_line(message::disk_full);
    }
    return complete;
}

} // namespace pc
