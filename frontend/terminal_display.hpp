#pragma once
// The terminal as the machine's display and keyboard: curses in raw mode, the shown page drawn
// in its colours with code page 437's glyphs and the hardware cursor, and what the terminal
// reports (keys, mouse, size changes) read without waiting. The terminal is given back as it was
// when this object goes, however the run ends.
#include "frontend/terminal_colours.hpp"
#include "frontend/terminal_keys.hpp"
#include "pc/input/mouse_driver.hpp"
#include "pc/video/text_screen.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace frontend {

struct HostMenuRequest {};
struct TerminalResized {};
struct MouseReport {
    int column;
    int row;
    std::optional<pc::MouseDriver::Button> button; // the one that changed, if any
    bool pressed = false;
};
using TerminalInput = std::variant<TerminalKey, MouseReport, HostMenuRequest, TerminalResized>;

class TerminalDisplay {
  public:
    // Takes over the terminal; BadOption when standard input and output are not one.
    TerminalDisplay();
    ~TerminalDisplay();
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    void draw(const pc::TextScreen& screen);
    // The next draw repaints every cell, as after the menu or a size change.
    void repaint_all();
    // Boxed lines in the middle of the screen, the selected one highlighted.
    void draw_menu(const std::string& title, const std::vector<std::string>& lines,
                   std::size_t selected);

    // What the terminal reported since the last call, without waiting.
    std::optional<TerminalInput> poll();
    // Waits at most `milliseconds` for the terminal to report something.
    std::optional<TerminalInput> wait_for(int milliseconds);

    // Mouse reports from now on. Until then the terminal keeps the mouse for its own text
    // selection.
    void report_mouse();

    // Said on stderr at the end when the terminal cannot show all 16 colours.
    std::optional<std::string> colour_notice() const;

  private:
    void set_up_colours();
    void learn_extended_keys();
    std::optional<TerminalInput> read(int timeout_milliseconds);
    std::optional<TerminalInput> translate(int status, unsigned code);
    std::optional<TerminalInput> mouse_report();

    void* screen_ = nullptr; // curses SCREEN
    ColourDepth depth_ = ColourDepth::none;
    TerminalKeyMap keys_;
    std::pair<int, int> drawn_size_{}; // rows and columns of the last screen drawn
};

} // namespace frontend
