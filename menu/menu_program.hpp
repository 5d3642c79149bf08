#pragma once
// WENKMENU: the run time started with the menu library, running the program's code (the source
// files given, the first holding the main procedure) and ending through DOS.
#include "guest/program.hpp"
#include "menulib/terminal/screen_output.hpp"
#include "runtime/runtime.hpp"

#include <memory>
#include <string>
#include <vector>

namespace menu {

struct MenuOptions {
    // A program of one file given as its text (MAIN.PRG), when `source` has no files.
    std::string script;
    // The run time was configured for snow-free output: on a colour screen the library then
    // writes video memory in the retrace.
    menulib::SnowFreeOutput snow_free = menulib::SnowFreeOutput::no;
    runtime::ProgramSource source{};
};

class MenuProgram final : public guest::Program {
  public:
    explicit MenuProgram(MenuOptions options) : options_(std::move(options)) {}
    std::uint8_t run(guest::ProgramContext& context) override;

  private:
    MenuOptions options_;
};

// The menu program built into WENKMENU (menu/*.prg, WENKMENU.PRG first; #include finds the
// header among them), which WENKMENU runs without a program file and --check compiles.
runtime::ProgramSource built_in_source();

// WENKMENU as DOS finds it on a drive (\WENK\WENKMENU.EXE): the menu program built in, for the
// loader's table of programs of ours by file name.
std::unique_ptr<guest::Program> built_in_menu_program();

} // namespace menu
