#include "menu/menu_program.hpp"

#include "menu/menu_library.hpp"

namespace menu {

const std::string_view built_in_program = R"(// The menu program built into WENKMENU.
#define ESCAPE_KEY 27

PROCEDURE Main
   LOCAL nKey := 0
   CLS
   @ 0, 0 SAY "WENKMENU"
   ? "Press a key, Esc to leave."
   DO WHILE nKey != ESCAPE_KEY
      nKey := INKEY(0)
      ? "You pressed the key with code", nKey
   ENDDO
RETURN
)";

std::uint8_t MenuProgram::run(guest::ProgramContext& context) {
    MenuLibrary library(context, options_.snow_free);
    runtime::Runtime runtime(context, library.terminal());
    if (options_.source.files.empty()) {
        runtime.run_program(library, options_.script);
    }
    runtime.run_program(library, options_.source);
}

} // namespace menu
