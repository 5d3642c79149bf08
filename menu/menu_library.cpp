#include "menu/menu_library.hpp"

namespace menu {

MenuLibrary::MenuLibrary(guest::ProgramContext& program, menulib::SnowFreeOutput snow_free)
    : terminal_(program, snow_free),
      video_(program.cpu(), terminal_, {mouse_steps_, settings_steps_, field_input_steps_}),
      fonts_(program.cpu(), video_),
      lifecycle_(program.cpu(), video_, {mouse_steps_, settings_steps_, field_input_steps_}) {}

void MenuLibrary::bind(runtime::SymbolTable& symbols) {
    video_.bind(symbols);
    fonts_.bind(symbols);
}

} // namespace menu
