/*
 * Builds the library's function families around one terminal driver and one video state, then
 * enters their functions in the run time's symbol table.
 */
#include "menu/menu_library.hpp"

namespace menu {

// Members are built in the order the class declares them, whatever the order here. Keep each
// object declared ahead of those that take it, as file_errors_ is before files_.
MenuLibrary::MenuLibrary(guest::ProgramContext& program, menulib::SnowFreeOutput snow_free)
    : terminal_(program, snow_free), settings_(video_state_),
      mouse_(program, video_state_, settings_), field_input_(program.cpu(), terminal_),
      video_(program.cpu(), terminal_, video_state_, {mouse_, settings_, field_input_}),
      fonts_(program.cpu(), video_), key_wait_(program.cpu(), terminal_),
      clock_(program, video_state_, terminal_), regions_(program.cpu(), video_state_, terminal_),
      lifecycle_(program.cpu(), video_, {mouse_, settings_, field_input_}),
      file_errors_(program.cpu()), files_(program.cpu(), file_errors_),
      line_reader_(program.cpu(), file_errors_), disks_(program.cpu(), file_errors_),
      system_(program.cpu()), utilities_(program.cpu(), terminal_, video_) {}

// The terminal, video state, lifecycle and error recorder are shared parts without functions to
// bind.
void MenuLibrary::bind(runtime::SymbolTable& symbols) {
    video_.bind(symbols);
    fonts_.bind(symbols);
    settings_.bind(symbols);
    key_wait_.bind(symbols);
    mouse_.bind(symbols);
    clock_.bind(symbols);
    regions_.bind(symbols);
    files_.bind(symbols);
    line_reader_.bind(symbols);
    disks_.bind(symbols);
    system_.bind(symbols);
    utilities_.bind(symbols);
    field_input_.bind(symbols);
}

} // namespace menu
