#pragma once
// The PC screen as plain terminal text with colour codes (SGR), for the terminal's normal buffer
// once the run has left the full-screen mode: what a DOS program left on the screen stays there
// to be read, as it does on the real machine.
#include "frontend/terminal_colours.hpp"
#include "pc/video/text_screen.hpp"

#include <string>

namespace frontend {

// One line per row up to the last row that shows something, each cut to `columns` and to its
// last visible cell, and ending with the colours reset.
std::string screen_as_text(const pc::TextScreen& screen, ColourDepth depth, int columns);

} // namespace frontend
