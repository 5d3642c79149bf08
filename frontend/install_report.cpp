/*
 * Follows the nesting of programs as a stack and words the outcome of each archive from it. The
 * bottom entry is the installer; a command interpreter it starts is read for a change of drive or
 * folder, and another program started deeper down counts as an archive. The folder is fixed when
 * the archive starts, and the line is written when it ends, from the way of ending noted just
 * before and the exit code.
 */
#include "frontend/install_report.hpp"

#include "dos_programs/archive/module_archive_program.hpp"
#include "pc/dos/dos.hpp"

namespace frontend {

namespace {

constexpr std::string_view interpreter_switch = "/C ";
constexpr std::string_view change_directory = "CD";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return result;
}

// Cuts after the last backslash or colon, so both C:\DOS\COMMAND.COM and C:COMMAND.COM give
// COMMAND.COM.
std::string file_name(std::string_view dos_path) {
    const std::size_t last = dos_path.find_last_of("\\:");
    return upper(last == std::string_view::npos ? dos_path : dos_path.substr(last + 1));
}

bool is_command_interpreter(std::string_view dos_path) {
    return file_name(dos_path) == "COMMAND.COM";
}

// What the critical errors the installer meets are, in the words DOS's own prompt uses.
std::string error_words(pc::DosError error) {
    switch (error) {
    case pc::DosError::write_protected: return "the disk is write-protected";
    case pc::DosError::drive_not_ready: return "the drive is not ready (no disk in it)";
    case pc::DosError::unknown_unit: return "the drive is not there";
    case pc::DosError::general_failure: return "general failure (the disk cannot be read)";
    case pc::DosError::file_not_found: return "the file is not there";
    case pc::DosError::path_not_found: return "the folder is not there";
    case pc::DosError::insufficient_memory: return "not enough conventional memory";
    default: return "DOS error " + std::to_string(pc::code_of(error));
    }
}

std::string drive_words(char letter, pc::DriveTrouble trouble) {
    const std::string drive{letter, ':'};
    switch (trouble) {
    case pc::DriveTrouble::not_there: return "drive " + drive + " is not there";
    case pc::DriveTrouble::no_disk: return "no disk in drive " + drive;
    case pc::DriveTrouble::unformatted: return "the disk in drive " + drive + " is not formatted";
    }
    return "drive " + drive + " cannot be used";
}

} // namespace

void InstallReport::program_started(std::string_view dos_path, std::string_view tail) {
    // Taken before the push, so a size above one means that the installer and at least one more
    // program, normally the interpreter, are already running.
    const bool archive = running_.size() > installer_depth && !is_command_interpreter(dos_path);
    if (is_command_interpreter(dos_path) && running_.size() == installer_depth) {
        follow_command(tail);
    }
    running_.push_back({file_name(dos_path), archive, drive_ + directory_});
}

// With the tail " /C CD\WENKINV" the folder becomes \WENKINV; with " /C C:" the drive becomes C:
// and the folder the root again, so a CD counts only after the drive change. Other commands, a
// relative CD among them, leave both as they are.
void InstallReport::follow_command(std::string_view tail) {
    std::string_view command = trimmed(tail);
    if (!upper(command).starts_with(interpreter_switch)) {
        return;
    }
    const std::string line = upper(trimmed(command.substr(interpreter_switch.size())));
    if (line.size() == 2 && line[1] == ':') {
        drive_ = line;
        directory_ = "\\";
    } else if (line.starts_with(change_directory) && line.size() > change_directory.size() &&
               line[change_directory.size()] == '\\') {
        directory_ = line.substr(change_directory.size());
    }
}

void InstallReport::drive_refused(char letter, pc::DriveTrouble trouble) {
    if (installer_is_running()) {
        say(drive_words(letter, trouble));
    }
}

void InstallReport::program_refused(std::string_view dos_path, std::uint16_t error) {
    if (installer_is_running()) {
        say("DOS could not run " + file_name(dos_path) + ": " + error_words(pc::DosError(error)));
    }
}

// Compares with the last line only: the same refusal is told again once another line has come
// between.
void InstallReport::say(std::string line) {
    if (lines_.empty() || lines_.back() != line) {
        lines_.push_back(std::move(line));
    }
}

// Must arrive before program_ended, which picks its words by the value kept here.
void InstallReport::program_ending(pc::TerminationType how) {
    ending_ = how;
}

void InstallReport::program_ended(std::uint8_t exit_code) {
    if (running_.empty()) {
        return;
    }
    // A copy, since pop_back destroys the entry that the report still needs.
    const Running ended = running_.back();
    running_.pop_back();
    if (ended.archive) {
        archive_ended(ended, exit_code);
    } else if (running_.empty()) {
        installer_ended();
    }
}

void InstallReport::archive_ended(const Running& archive, std::uint8_t exit_code) {
    const std::string what = archive.name + " into " + archive.folder;
    // The way of ending goes before the exit code, so an archive that was cut short is not
    // reported as installed, whatever code it left.
    if (ending_ == pc::TerminationType::control_c) {
        lines_.push_back(what + ": cut short by Ctrl-C");
    } else if (ending_ == pc::TerminationType::critical_error) {
        lines_.push_back(what + ": ended by DOS: " + error_words(machine().dos().last_error()));
    } else if (exit_code == pc::archive::ModuleArchiveProgram::unpacked) {
        lines_.push_back("installed " + what);
    } else if (exit_code == pc::archive::ModuleArchiveProgram::some_entries_failed) {
        lines_.push_back(what + ": cut short: files that could not be written");
    } else {
        lines_.push_back(what + ": not a module archive");
    }
}

void InstallReport::installer_ended() {
    if (ending_ == pc::TerminationType::critical_error) {
        lines_.push_back("the installer was ended by its failure rule: " +
                         error_words(machine().dos().last_error()));
    }
}

} // namespace frontend
