/*
 * Puts the menu library and the run time together, library first because the run time takes its
 * terminal.
 */
#include "menu/menu_program.hpp"

#include "menu/menu_library.hpp"
#include "runtime/runtime.hpp"

namespace menu {

std::uint8_t MenuProgram::run(guest::ProgramContext& context) {
    MenuLibrary library(context, options_.snow_free);
    runtime::Runtime runtime(context, library.terminal());
    runtime.run_program(library, options_.script);
}

} // namespace menu
