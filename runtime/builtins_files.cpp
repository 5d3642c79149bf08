// The run time's file functions, all through DOS: FILE and DIRECTORY (functions 4Eh and 4Fh
// with a transfer area of the run time's own), MEMOREAD and MEMOWRITE, GETENV (the program's
// environment block), FERASE, FRENAME, the copy of COPY FILE, and RUN through the command
// interpreter (COMSPEC /C, function 4Bh), and SAVE TO and RESTORE FROM memory-variable files.
#include "guest/dos_calls.hpp"
#include "guest/dos_stamp.hpp"
#include "guest/program_start.hpp"
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/dates.hpp"
#include "runtime/dos_files.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/memory_file.hpp"
#include "runtime/operators.hpp"
#include "runtime/runtime.hpp"
#include "runtime/scratch_block.hpp"

#include <cstdio>

namespace runtime {

namespace {

// What functions 4Eh and 4Fh leave in the transfer area (Ralf Brown's interrupt list).
namespace found_entry {
inline constexpr std::uint16_t attributes = 0x15;
inline constexpr std::uint16_t time = 0x16;
inline constexpr std::uint16_t date = 0x18;
inline constexpr std::uint16_t size = 0x1A;
inline constexpr std::uint16_t name = 0x1E;
inline constexpr std::uint16_t name_length = 13;
inline constexpr std::uint16_t area_size = 0x80;
} // namespace found_entry

constexpr std::uint16_t copy_bytes = 0x4000;
constexpr std::uint16_t first_fcb_offset = 0x5C;
constexpr std::uint16_t second_fcb_offset = 0x6C;
// The exec parameter block, then the command tail (a count, 126 characters and a return).
constexpr std::uint16_t exec_block_bytes = 0x10;
constexpr std::uint16_t command_tail_bytes = 0x80;
constexpr std::size_t longest_command = 122;
constexpr std::string_view interpreter_switch = "/C ";
constexpr std::string_view comspec = "COMSPEC";
constexpr std::string_view default_interpreter = "COMMAND.COM";

struct FoundEntry {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

FoundEntry entry_in(guest::Processor& cpu, guest::FarPtr area) {
    FoundEntry entry;
    entry.attributes = cpu.peek8(area.segment, area.plus(found_entry::attributes).offset);
    entry.time = cpu.peek16(area.segment, area.plus(found_entry::time).offset);
    entry.date = cpu.peek16(area.segment, area.plus(found_entry::date).offset);
    entry.size = cpu.peek16(area.segment, area.plus(found_entry::size).offset) |
                 std::uint32_t(cpu.peek16(area.segment, area.plus(found_entry::size + 2).offset))
                     << 16;
    entry.name = cpu.read_asciiz(area.plus(found_entry::name), found_entry::name_length);
    return entry;
}

// Every entry DOS finds for the pattern, with the transfer area the program had put back.
std::vector<FoundEntry> find_entries(Runtime& runtime, std::string_view pattern,
                                     std::uint8_t attributes, std::size_t most) {
    guest::Dos dos(runtime.cpu());
    const ScratchBlock area(runtime, found_entry::area_size);
    const ScratchBlock name(runtime, pattern);
    const guest::FarPtr noted = dos.transfer_area();
    dos.set_transfer_area(area.at());
    std::vector<FoundEntry> found;
    guest::Registers first;
    first.set_ah(guest::dos_function::find_first);
    first.cx = attributes;
    first.ds = name.at().segment;
    first.dx = name.at().offset;
    for (guest::DosResult result = dos.call(first); result.ok() && found.size() < most;) {
        found.push_back(entry_in(runtime.cpu(), area.at()));
        result = dos.call(guest::dos_function::find_next);
    }
    dos.set_transfer_area(noted);
    return found;
}

// FILE(cPattern): whether a file matches.
void file_exists(CallContext& call) {
    const std::string& pattern = required_text(call, 1, "FILE");
    call.set_result(Value::logical(
        !pattern.empty() &&
        !find_entries(call.runtime(), pattern, guest::file_attribute::normal, 1).empty()));
}

std::uint8_t search_attributes(std::string_view letters) {
    std::uint8_t attributes = guest::file_attribute::normal;
    for (const char letter : letters) {
        switch (letter) {
        case 'D':
        case 'd': attributes |= guest::file_attribute::directory; break;
        case 'H':
        case 'h': attributes |= guest::file_attribute::hidden; break;
        case 'S':
        case 's': attributes |= guest::file_attribute::system; break;
        case 'V':
        case 'v': attributes |= guest::file_attribute::volume_label; break;
        default: break;
        }
    }
    return attributes;
}

std::string attribute_letters(std::uint8_t attributes) {
    static constexpr std::pair<std::uint8_t, char> letters[] = {
        {guest::file_attribute::read_only, 'R'}, {guest::file_attribute::hidden, 'H'},
        {guest::file_attribute::system, 'S'},    {guest::file_attribute::volume_label, 'V'},
        {guest::file_attribute::directory, 'D'}, {guest::file_attribute::archive, 'A'},
    };
    std::string text;
    for (const auto& [bit, letter] : letters) {
        if ((attributes & bit) != 0) {
            text.push_back(letter);
        }
    }
    return text;
}

Value entry_value(const FoundEntry& entry) {
    const guest::StampDate date = guest::unpack_date(entry.date);
    const guest::StampTime time = guest::unpack_time(entry.time);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hours % 100, time.minutes % 100,
                  time.seconds % 100);
    return Value::array({Value::character(entry.name), Value::integer(entry.size),
                         Value::date(day_number_of(date.year, date.month, date.day)),
                         Value::character(clock),
                         Value::character(attribute_letters(entry.attributes))});
}

// A folder or a drive alone stands for every file in it.
std::string directory_pattern(std::string pattern) {
    if (pattern.empty() || pattern.back() == '\\' || pattern.back() == ':') {
        pattern += "*.*";
    }
    return pattern;
}

// DIRECTORY([cPattern [, cAttributes]]): {name, size, date, time, attributes} for each entry;
// directories, hidden and system files, the volume label only where the letters ask.
void directory(CallContext& call) {
    const std::string pattern =
        directory_pattern(is_passed(call, 1) ? required_text(call, 1, "DIRECTORY") : "");
    const std::string letters = is_passed(call, 2) ? required_text(call, 2, "DIRECTORY") : "";
    const std::uint8_t attributes = search_attributes(letters);
    ArrayElements entries;
    for (const FoundEntry& entry : find_entries(call.runtime(), pattern, attributes, SIZE_MAX)) {
        const bool volume = (entry.attributes & guest::file_attribute::volume_label) != 0;
        if (volume == ((attributes & guest::file_attribute::volume_label) != 0)) {
            entries.push_back(entry_value(entry));
        }
    }
    call.set_result(Value::array(std::move(entries)));
}

void memo_read(CallContext& call) {
    const FileContents contents =
        read_dos_file(call.runtime(), required_text(call, 1, "MEMOREAD"), longest_string);
    call.set_result(Value::character(contents.ok() ? contents.bytes : std::string()));
}

void memo_write(CallContext& call) {
    const std::string& name = required_text(call, 1, "MEMOWRITE");
    const std::string& text = required_text(call, 2, "MEMOWRITE");
    call.set_result(Value::logical(write_dos_file(call.runtime(), name, text) == 0));
}

std::uint16_t environment_segment(Runtime& runtime) {
    return runtime.cpu().peek16(runtime.program().psp_segment(), guest::psp::environment_segment);
}

std::optional<std::string> environment(Runtime& runtime, std::string_view name) {
    const std::uint16_t segment = environment_segment(runtime);
    if (segment == 0) {
        return std::nullopt;
    }
    return guest::environment_value(runtime.cpu(), segment, name);
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return text;
}

// GETENV(cName): DOS keeps the names in upper case.
void get_environment(CallContext& call) {
    const std::string name = upper(required_text(call, 1, "GETENV"));
    call.set_result(Value::character(environment(call.runtime(), name).value_or("")));
}

// FERASE and FRENAME give 0, or -1 when DOS refused.
void file_erase(CallContext& call) {
    const ScratchBlock name(call.runtime(), required_text(call, 1, "FERASE"));
    const bool removed = guest::Dos(call.runtime().cpu()).remove(name.at()).ok();
    call.set_result(Value::integer(removed ? 0 : -1));
}

void file_rename(CallContext& call) {
    const ScratchBlock from(call.runtime(), required_text(call, 1, "FRENAME"));
    const ScratchBlock to(call.runtime(), required_text(call, 2, "FRENAME"));
    const bool renamed = guest::Dos(call.runtime().cpu()).rename(from.at(), to.at()).ok();
    call.set_result(Value::integer(renamed ? 0 : -1));
}

// A DOS path is at most 128 bytes; more of a name in a message only hides the message.
constexpr std::size_t longest_name_shown = 128;

[[noreturn]] void copy_failed(std::string_view name, std::uint16_t error) {
    throw RuntimeError{"cannot copy " + std::string(name.substr(0, longest_name_shown)) +
                       " (DOS error " + std::to_string(error) + ")"};
}

// Reads into the buffer and writes what it read until the source ends; 0 or DOS's error.
std::uint16_t copy_contents(guest::Dos& dos, std::uint16_t source, std::uint16_t target,
                            guest::FarPtr buffer) {
    for (;;) {
        const guest::DosResult read = dos.read(source, buffer, copy_bytes);
        if (!read.ok() || read.value == 0) {
            return read.error;
        }
        const guest::DosResult written = dos.write(target, buffer, read.value);
        if (!written.ok() || written.value < read.value) {
            return written.ok() ? guest::dos_error::write_fault : written.error;
        }
    }
}

// COPY FILE a TO b.
void copy_file(CallContext& call) {
    Runtime& runtime = call.runtime();
    const std::string& source_name = required_text(call, 1, "__COPYFILE");
    const std::string& target_name = required_text(call, 2, "__COPYFILE");
    guest::Dos dos(runtime.cpu());
    const ScratchBlock source_path(runtime, source_name);
    const guest::DosResult source = dos.open(source_path.at(), guest::dos_value::open_read_only);
    if (!source.ok()) {
        copy_failed(source_name, source.error);
    }
    const ScratchBlock target_path(runtime, target_name);
    const guest::DosResult target = dos.create(target_path.at());
    if (!target.ok()) {
        dos.close(source.value);
        copy_failed(target_name, target.error);
    }
    const ScratchBlock buffer(runtime, copy_bytes);
    const std::uint16_t error = copy_contents(dos, source.value, target.value, buffer.at());
    dos.close(source.value);
    dos.close(target.value);
    if (error != 0) {
        copy_failed(source_name, error);
    }
}

// RUN cmd and ! cmd: COMSPEC /C cmd, the run time's memory left as it is (its image and heap
// were sized at start-up so that DOS keeps room for a child). The screen is the child's while
// it runs. A refusal of DOS is an error naming its code.
void run_command(CallContext& call) {
    Runtime& runtime = call.runtime();
    const std::string command = required_text(call, 1, "__RUN");
    const std::string interpreter =
        environment(runtime, comspec).value_or(std::string(default_interpreter));
    const ScratchBlock block(runtime, exec_block_bytes + command_tail_bytes);
    const guest::FarPtr tail = block.at(exec_block_bytes);
    guest::write_command_tail(runtime.cpu(), tail,
                              std::string(interpreter_switch) + command.substr(0, longest_command));
    const std::uint16_t psp = runtime.program().psp_segment();
    guest::write_exec_parameters(runtime.cpu(), block.at(),
                                 {.command_tail = tail,
                                  .first_fcb = {psp, first_fcb_offset},
                                  .second_fcb = {psp, second_fcb_offset}});
    const ScratchBlock path(runtime, interpreter);
    const guest::DosResult ran = guest::Dos(runtime.cpu()).execute(path.at(), block.at());
    if (!ran.ok()) {
        throw RuntimeError{"cannot run " + interpreter.substr(0, longest_name_shown) +
                           " (DOS error " + std::to_string(ran.error) + ")"};
    }
}

// __MSAVE(cFile, cSkeleton, lLike): SAVE [ALL LIKE | EXCEPT skeleton] TO file; SAVE TO file
// alone is __MSAVE(cFile, "*", .T.).
void save_memory(CallContext& call) {
    Runtime& runtime = call.runtime();
    const std::string& file = required_text(call, 1, "__MSAVE");
    const std::string skeleton = is_passed(call, 2) ? required_text(call, 2, "__MSAVE") : "*";
    const bool like = !call.argument(3).is_logical() || call.argument(3).as_logical();
    std::vector<MemoryVariable> variables;
    for (auto& [name, value] : runtime.interpreter().memory_variables()) {
        variables.push_back({name, std::move(value)});
    }
    save_memory_file(
        runtime, file,
        select_variables(variables, like ? SkeletonMatch::like : SkeletonMatch::except, skeleton));
}

// __MRESTORE(cFile, lAdditive): RESTORE FROM file [ADDITIVE]. Without ADDITIVE the visible
// privates and publics are released first (NIL, as RELEASE leaves them), once the file has been
// read whole; each one restored is the visible variable of its name, or a new private.
void restore_memory(CallContext& call) {
    Runtime& runtime = call.runtime();
    const std::vector<MemoryVariable> restored =
        restore_memory_file(runtime, required_text(call, 1, "__MRESTORE"));
    Interpreter& interpreter = runtime.interpreter();
    if (!call.argument(2).is_logical() || !call.argument(2).as_logical()) {
        for (const auto& [name, value] : interpreter.memory_variables()) {
            interpreter.release(name);
        }
    }
    for (const MemoryVariable& variable : restored) {
        *interpreter.variable(variable.name) = variable.value;
    }
}

} // namespace

void bind_file_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"FILE", file_exists},     {"DIRECTORY", directory},       {"MEMOREAD", memo_read},
        {"MEMOWRITE", memo_write}, {"GETENV", get_environment},    {"FERASE", file_erase},
        {"FRENAME", file_rename},  {"__COPYFILE", copy_file},      {"__RUN", run_command},
        {"__MSAVE", save_memory},  {"__MRESTORE", restore_memory},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
