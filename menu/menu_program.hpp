#pragma once
// WENKMENU: the run time started with the menu library, running the program's code (for now a
// script of expressions) and ending through DOS.
#include "guest/program.hpp"
#include "menulib/terminal/screen_output.hpp"

#include <string>

namespace menu {

struct MenuOptions {
    std::string script;
    // The run time was configured for snow-free output: on a colour screen the library then
    // writes video memory in the retrace.
    menulib::SnowFreeOutput snow_free = menulib::SnowFreeOutput::no;
};

class MenuProgram final : public guest::Program {
  public:
    explicit MenuProgram(MenuOptions options) : options_(std::move(options)) {}
    std::uint8_t run(guest::ProgramContext& context) override;

  private:
    MenuOptions options_;
};

} // namespace menu
