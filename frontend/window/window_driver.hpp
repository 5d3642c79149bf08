#pragma once
// The window driver: the machine's screen in a window of the host's desktop, its keyboard and
// mouse from the window, its clock starting from the host's date and time and paced to real
// time, as in the terminal. Ctrl-] opens the host menu over the picture; closing the window
// quits as the menu's Quit does.
#include "frontend/options.hpp"
#include "frontend/run_session.hpp"

#include <memory>
#include <string_view>

namespace frontend {

// `program_name` goes into the window's title, with the key that opens the menu.
RunOutcome run_in_window(const RunOptions& options, std::string_view program_name,
                         std::unique_ptr<guest::Program> program, std::string_view dos_path,
                         std::string_view command_tail);

} // namespace frontend
