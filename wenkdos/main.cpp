// wenkdos [OPTIONS] [COMMAND...]: the emulated PC at its command interpreter. Without COMMAND
// it shows the prompt (C:\>) and runs what is typed until EXIT; with COMMAND it runs the words
// as one command line through COMMAND.COM /C and exits with that program's exit code. Any DOS
// program runs so: an installed module, a batch file such as MENU.BAT, a program of one's own.
#include "dos_programs/shell/command_interpreter.hpp"
#include "frontend/entry.hpp"
#include "menu/menu_program.hpp"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace {

std::string command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    const frontend::ProgramDescription description{
        .name = "wenkdos",
        .dos_path = "C:\\COMMAND.COM",
        .add_options =
            [&](CLI::App& app) {
                app.add_option("COMMAND", words,
                               "A DOS command line to run through COMMAND.COM /C (e.g. "
                               "\\WENKINV\\WENKINV.EXE or MENU.BAT); without it, the prompt C:\\> "
                               "reads commands until EXIT. Words that begin with - go after --")
                    ->allow_extra_args();
            },
        .command_tail =
            [&] { return words.empty() ? std::string() : " /C " + command_line(words); },
        .make_program = [] { return std::make_unique<pc::CommandInterpreter>(); },
        // MENU.BAT's WENKMENU, as the menu archive installs it in \WENK.
        .named_programs = {{"WENKMENU.EXE", menu::built_in_menu_program}},
    };
    return frontend::main(argc, argv, description);
}
