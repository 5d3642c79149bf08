#pragma once
// The terminal as the machine's display and keyboard: curses in raw mode, the shown page drawn
// in its colours with code page 437's glyphs and the hardware cursor, and what the terminal
// reports (keys, mouse, size changes) read without waiting. The terminal is given back as it was
// when this object goes, however the run ends.
#include "frontend/menu_screen.hpp"
#include "frontend/terminal_colours.hpp"
#include "pc/video/text_screen.hpp"

#include <utility>

namespace frontend {

enum class SizeNotice { hidden, shown };

class TerminalDisplay final : public MenuScreen {
  public:
    // Takes over the terminal, its title naming the program and the host key; BadOption when
    // standard input and output are not a terminal, or one that cannot place the cursor.
    explicit TerminalDisplay(const std::string& title);
    ~TerminalDisplay();
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    // A terminal smaller than the screen shows the rows around the cursor, a mark at the right
    // saying how many rows are hidden above or below; with the notice shown, the bottom line
    // says so in words.
    void draw(const pc::TextScreen& screen, SizeNotice notice = SizeNotice::hidden);
    // The next draw repaints every cell, as after the menu or a size change.
    void repaint_all();
    // Repaints the last screen drawn at once (under the menu, after a size change).
    void redraw() override;
    // Boxed lines in the middle of the screen, the selected one highlighted; a list longer than
    // the terminal scrolls with the selection.
    void draw_menu(const std::string& title, const std::vector<std::string>& lines,
                   std::size_t selected) override;
    // Gives the terminal back (title, modes) and leaves the last screen in its normal buffer.
    void finish(const pc::TextScreen& last);

    // What the terminal reported since the last call, without waiting.
    std::optional<TerminalInput> poll();
    // Waits at most `milliseconds` for the terminal to report something.
    std::optional<TerminalInput> wait_for(int milliseconds) override;

    // Mouse reports from now on. Until then the terminal keeps the mouse for its own text
    // selection.
    void report_mouse();

    // The terminal's visual bell (its audible one where it has none).
    void show_bell();

    // Said on stderr at the end when the terminal cannot show all 16 colours.
    std::optional<std::string> colour_notice() const;

  private:
    void give_back();
    void draw_cells(const pc::TextScreen& screen, int first_row);
    void draw_hidden_marks(const pc::TextScreen& screen, int first_row);
    void draw_size_notice(const pc::TextScreen& screen);
    int first_row_shown(const pc::TextScreen& screen);
    void set_up_colours();
    void learn_extended_keys();
    std::optional<TerminalInput> read(int timeout_milliseconds);
    std::optional<TerminalInput> translate(int status, unsigned code);
    std::optional<TerminalInput> mouse_report();

    void* screen_ = nullptr; // curses SCREEN
    ColourDepth depth_ = ColourDepth::none;
    TerminalKeyMap keys_;
    std::pair<int, int> drawn_size_{}; // rows and columns of the last screen drawn
    std::optional<pc::TextScreen> last_drawn_;
    SizeNotice last_notice_ = SizeNotice::hidden;
    int view_top_ = 0; // the screen row at the terminal's top line
    int menu_top_ = 0; // the first menu entry shown
    bool sets_title_ = false;
};

} // namespace frontend
