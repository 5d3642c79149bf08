#pragma once
// The terminal driver: the machine's screen, keyboard and mouse in this terminal, its clock
// starting from the host's date and time and paced to real time. Ctrl-] opens a menu to change
// the disk in drive A:, eject it, or quit.
#include "frontend/options.hpp"
#include "frontend/run_session.hpp"

#include <memory>
#include <string_view>

namespace frontend {

// `program_name` goes into the terminal's title, with the key that opens the menu.
RunOutcome run_in_terminal(const RunOptions& options, std::string_view program_name,
                           std::unique_ptr<guest::Program> program, std::string_view dos_path,
                           std::string_view command_tail);

} // namespace frontend
