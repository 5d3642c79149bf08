/*
 * Shows the PC's text screen in a terminal through ncurses and turns the terminal's input into
 * keys, mouse reports and requests. The constructor checks the terminal, starts curses, and then
 * sets up colours and extended keys; give_back() undoes this once, whether finish() or the
 * destructor gets there first. Drawing goes cell by cell into the curses window, and the terminal
 * sees it at the refresh. The last screen drawn is kept so that redraw() can bring it back. Input
 * is read in one loop, which skips whatever translates to nothing.
 */
#include "frontend/terminal_display.hpp"

#include "frontend/code_page_437.hpp"
#include "frontend/last_screen.hpp"
#include "frontend/options.hpp"
#include "frontend/word_wrap.hpp"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <string_view>
#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>

namespace frontend {

namespace {

constexpr wint_t escape = 0x1B;
// Long enough for a terminal's escape sequence to arrive whole, short enough for Esc to feel
// immediate.
constexpr int escape_delay_ms = 25;
constexpr std::uint8_t menu_attribute = 0x1F;     // bright white on blue
constexpr std::uint8_t selected_attribute = 0x70; // black on grey
constexpr int menu_margin = 2;
constexpr int pc_rows = 25;
constexpr int pc_columns = 80;
constexpr int all_attributes = 256;
constexpr std::uint8_t mark_attribute = 0x70;   // black on grey
constexpr std::uint8_t notice_attribute = 0x4F; // bright white on red
// xterm's title controls (XTWINOPS and OSC 2): save the title on the terminal's stack, set it,
// and take the saved one back.
constexpr const char* push_title = "\x1b[22;0t";
constexpr const char* pop_title = "\x1b[23;0t";
constexpr const char* set_title_start = "\x1b]2;";
constexpr const char* set_title_end = "\x07";
constexpr const char* cursor_address_capability = "cup";

// Needs the terminal description that newterm() loads. tigetstr() has two failure values: null for
// a capability that is absent, and -1 for a name that is not a string capability.
bool can_place_cursor() {
    const char* sequence = tigetstr(cursor_address_capability);
    return sequence != nullptr && sequence != reinterpret_cast<char*>(-1);
}

// The Linux console has no title and shows some of these controls as text.
bool has_title(std::string_view terminal) {
    return !terminal.starts_with("linux");
}

// This goes round curses straight to stdout, and is flushed so that it keeps its place among what
// curses sends.
void write_to_terminal(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

SCREEN* curses_screen(void* screen) {
    return static_cast<SCREEN*>(screen);
}

attr_t curses_attributes(const CellStyle& style) {
    attr_t attributes = A_NORMAL;
    attributes |= style.bold ? A_BOLD : A_NORMAL;
    attributes |= style.blink ? A_BLINK : A_NORMAL;
    attributes |= style.underline ? A_UNDERLINE : A_NORMAL;
    attributes |= style.reverse ? A_REVERSE : A_NORMAL;
    return attributes;
}

// Changes only the curses window; nothing appears until refresh(). It also moves the window's
// cursor, so the cursor's final place has to be set after the last cell.
void put_cell(int row, int column, char32_t glyph, const CellStyle& style) {
    const wchar_t text[2] = {wchar_t(glyph), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, curses_attributes(style), short(style.pair), nullptr);
    mvadd_wch(row, column, &cell);
}

// Menu texts are shown in ASCII; anything else (a folder's name in UTF-8) as '?'.
std::u32string menu_text(const std::string& text) {
    std::u32string result;
    for (char c : text) {
        result.push_back(static_cast<unsigned char>(c) < 0x80 ? char32_t(c) : U'?');
    }
    return result;
}

// Sets `pressed` only when a button is found; otherwise the caller's value stands. If one report
// holds changes of several buttons, the first in the table's order wins: left, right, middle.
std::optional<pc::MouseDriver::Button> button_of(mmask_t state, bool& pressed) {
    using Button = pc::MouseDriver::Button;
    // Curses numbers the buttons from the left: 2 is the middle one.
    const struct {
        mmask_t press;
        mmask_t release;
        Button button;
    } buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, Button::left},
                   {BUTTON3_PRESSED, BUTTON3_RELEASED, Button::right},
                   {BUTTON2_PRESSED, BUTTON2_RELEASED, Button::middle}};
    for (const auto& button : buttons) {
        if ((state & (button.press | button.release)) != 0) {
            pressed = (state & button.press) != 0;
            return button.button;
        }
    }
    return std::nullopt;
}

// Terminals of today send and show UTF-8. Under the C locale (no LANG, as over SSH into a
// container) ncurses would take a typed é as two bytes that code page 437 does not have, and
// could not show the PC's characters beyond ASCII.
void use_utf8_locale() {
    std::setlocale(LC_ALL, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

} // namespace

TerminalDisplay::TerminalDisplay(const std::string& title) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        throw BadOption("standard input and output are not a terminal (use --headless)");
    }
    const char* terminal = std::getenv("TERM");
    const std::string terminal_name = terminal != nullptr ? terminal : "";
    const std::string remedy = " (use a TERM such as xterm-256color, or --headless)";
    if (terminal_name.empty()) {
        throw BadOption("TERM is not set" + remedy);
    }
    const std::string cannot_show =
        "TERM=" + terminal_name + ": this terminal cannot show the PC screen" + remedy;
    if (terminal_name == "dumb") {
        throw BadOption(cannot_show);
    }
    // The locale has to be set before newterm(), since ncurses decides from it how to read and
    // write characters.
    use_utf8_locale();
    // newterm() returns null on failure, where initscr() would end the program, so the error can
    // be reported as a BadOption.
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        throw BadOption("this terminal cannot be used (check TERM)");
    }
    screen_ = screen;
    set_term(screen);
    if (!can_place_cursor()) {
        // A constructor that throws gets no destructor call, so the terminal must be given back
        // here.
        give_back();
        throw BadOption(cannot_show);
    }
    sets_title_ = has_title(terminal_name);
    if (sets_title_) {
        write_to_terminal(std::string(push_title) + set_title_start + title + set_title_end);
    }
    // In raw mode Ctrl-C, Ctrl-Z and the like arrive as characters for the PC instead of raising
    // signals. With nonl(), Enter's carriage return is not turned into a line feed, so it stays
    // distinct from Ctrl-J.
    raw();
    noecho();
    nonl();
    // Makes curses gather escape sequences into key codes, which translate() and
    // learn_extended_keys() depend on.
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    set_up_colours();
    learn_extended_keys();
}

// Separate from construction, so without this call the terminal keeps the mouse to itself.
void TerminalDisplay::report_mouse() {
    // Press and release come as they happen, not gathered into clicks.
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
}

TerminalDisplay::~TerminalDisplay() {
    give_back();
}

void TerminalDisplay::give_back() {
    // A null screen_ means the work is done, which lets the destructor follow finish() without a
    // second endwin() or a second title taken from the terminal's stack.
    if (screen_ == nullptr) {
        return;
    }
    // The mouse and the cursor are reset while curses still has its screen. endwin() then restores
    // the terminal's modes, and only after it may delscreen() free the screen.
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(curses_screen(screen_));
    screen_ = nullptr;
    if (sets_title_) {
        write_to_terminal(pop_title);
    }
}

void TerminalDisplay::finish(const pc::TextScreen& last) {
    // The width is read while curses is still running. The text is written after give_back(), so
    // that it lands on the terminal's ordinary screen and stays there; nothing may be drawn after
    // this.
    const int columns = COLS;
    give_back();
    write_to_terminal(screen_as_text(last, depth_, columns));
}

void TerminalDisplay::set_up_colours() {
    // COLORS and COLOR_PAIRS have meaningful values only after start_color(), so it must come
    // before the comparisons below. On an early return depth_ keeps its initial value.
    if (has_colors() == FALSE || start_color() == ERR) {
        return;
    }
    if (COLORS >= 16 && COLOR_PAIRS >= colour_pairs_needed(ColourDepth::sixteen)) {
        depth_ = ColourDepth::sixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= colour_pairs_needed(ColourDepth::eight)) {
        depth_ = ColourDepth::eight;
    } else {
        return;
    }
    // With bright backgrounds every attribute is a different pair.
    const ScreenLook look{depth_, false, false};
    for (int attribute = 0; attribute < all_attributes; ++attribute) {
        // Asking cell_style() for every attribute defines just the pairs that drawing will later
        // ask for, so the two cannot disagree.
        const CellStyle style = cell_style(std::uint8_t(attribute), look);
        if (style.pair != 0) {
            init_extended_pair(style.pair, style.foreground, style.background);
        }
    }
}

void TerminalDisplay::learn_extended_keys() {
    for (const ExtendedKeyName& key : extended_key_names) {
        for (const auto& [suffix, modifiers] : xterm_modifiers) {
            // Modified keys have a capability for each modifier, named by a number at the end: kUP
            // with suffix 5 gives kUP5. Terminals without that capability are passed over.
            const std::string capability = key.terminfo_name + std::to_string(suffix);
            const char* sequence = tigetstr(capability.c_str());
            if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) {
                continue;
            }
            // ncurses gives such keys their codes at run time, so they must be looked up by
            // sequence. Zero means the sequence is not bound and a negative result that it
            // conflicts with another; neither is learned.
            const int code = key_defined(sequence);
            if (code > 0) {
                keys_.learn(code, key.key_name, modifiers);
            }
        }
    }
}

std::optional<std::string> TerminalDisplay::colour_notice() const {
    switch (depth_) {
    case ColourDepth::sixteen: return std::nullopt;
    case ColourDepth::eight:
        return "this terminal has 8 colours: bright colours were shown bold and bright "
               "backgrounds dark (TERM=xterm-256color shows all 16)";
    case ColourDepth::none:
        return "this terminal has no colours: the screen was shown in black "
               "and white";
    }
    return std::nullopt;
}

void TerminalDisplay::draw(const pc::TextScreen& screen, SizeNotice notice) {
    // From 50 rows back to 25, the rows below must not keep what they showed.
    if (std::pair(screen.rows, screen.columns) != drawn_size_) {
        erase();
        drawn_size_ = {screen.rows, screen.columns};
    }
    const int first_row = first_row_shown(screen);
    // The order matters: the marks cover cells of the screen, and the notice covers both.
    draw_cells(screen, first_row);
    draw_hidden_marks(screen, first_row);
    if (notice == SizeNotice::shown) {
        draw_size_notice(screen);
    }
    const int cursor_line = screen.cursor_row - first_row;
    // The cursor can lie outside the view, to the right of a narrow terminal for instance; it is
    // hidden then rather than shown at a wrong place.
    const bool cursor_shown = screen.cursor_visible && cursor_line >= 0 && cursor_line < LINES &&
                              screen.cursor_column < COLS;
    curs_set(cursor_shown ? 1 : 0);
    if (cursor_shown) {
        move(cursor_line, screen.cursor_column);
    }
    refresh();
    last_drawn_ = screen;
    last_notice_ = notice;
}

// The view moves only as far as it must to keep the cursor's row in it.
int TerminalDisplay::first_row_shown(const pc::TextScreen& screen) {
    // With 50 PC rows on 25 lines, a cursor on row 30 moves the view's top from 0 to 6, showing
    // rows 6 to 30. Going back to row 10 leaves it at 6, and row 3 moves it to 3. The clamp
    // returns the top to 0 once everything fits again.
    const int hidden = std::max(0, screen.rows - LINES);
    if (screen.cursor_row < view_top_) {
        view_top_ = screen.cursor_row;
    } else if (screen.cursor_row >= view_top_ + LINES) {
        view_top_ = screen.cursor_row - LINES + 1;
    }
    view_top_ = std::clamp(view_top_, 0, hidden);
    return view_top_;
}

void TerminalDisplay::draw_cells(const pc::TextScreen& screen, int first_row) {
    const ScreenLook look{depth_, screen.blink_enabled, screen.monochrome};
    const int lines = std::min(screen.rows - first_row, LINES);
    const int columns = std::min(screen.columns, COLS);
    // A screen with fewer cells than its size calls for is not drawn at all, which keeps the index
    // below within the vector.
    const bool complete = screen.cells.size() >= std::size_t(screen.rows) * screen.columns;
    for (int line = 0; complete && line < lines; ++line) {
        const std::size_t row_start = std::size_t(first_row + line) * std::size_t(screen.columns);
        for (int column = 0; column < columns; ++column) {
            // A display switched off (the CGA mode register) shows nothing.
            const pc::TextCell cell = screen.display_enabled
                                          ? screen.cells[row_start + std::size_t(column)]
                                          : pc::TextCell{' ', 0};
            put_cell(line, column, glyph_of(cell.character), cell_style(cell.attribute, look));
        }
    }
}

void TerminalDisplay::draw_hidden_marks(const pc::TextScreen& screen, int first_row) {
    const CellStyle style = cell_style(mark_attribute, {depth_, true, false});
    const auto mark = [&](int line, char32_t arrow, int rows) {
        std::u32string text = U" " + std::u32string(1, arrow);
        for (const char digit : std::to_string(rows) + " ") {
            text.push_back(char32_t(digit));
        }
        // Right-aligned to the narrower of the PC's screen and the terminal. Six hidden rows give
        // " ▲6 ", in columns 76 to 79 of 80.
        const int left = std::max(0, std::min(screen.columns, COLS) - int(text.size()));
        for (std::size_t i = 0; i < text.size() && left + int(i) < COLS; ++i) {
            put_cell(line, left + int(i), text[i], style);
        }
    };
    // With 50 rows, 25 lines and the view's top at 6, 19 rows remain below.
    const int below = screen.rows - first_row - LINES;
    if (first_row > 0) {
        mark(0, U'▲', first_row);
    }
    if (below > 0) {
        mark(LINES - 1, U'▼', below);
    }
}

void TerminalDisplay::draw_size_notice(const pc::TextScreen& screen) {
    if (screen.rows <= LINES && screen.columns <= COLS) {
        return;
    }
    // Gives an empty string for a dimension that fits, so only what is cut off is named: on 24
    // lines, "24 of the PC's 25 rows".
    const auto part = [](int shown, int all, const char* what) {
        return shown < all ? std::to_string(shown) + " of the PC's " + std::to_string(all) + what
                           : std::string();
    };
    const std::string rows = part(LINES, screen.rows, " rows");
    const std::string columns = part(COLS, screen.columns, " columns");
    const std::string text = "This terminal shows " + rows +
                             (rows.empty() || columns.empty() ? "" : " and ") + columns +
                             "; the view follows the cursor";
    // One space of margin on each side; the lines end at the terminal's last row.
    const std::vector<std::string> lines = wrap_words(text, std::size_t(std::max(COLS - 2, 1)));
    const CellStyle style = cell_style(notice_attribute, {depth_, true, false});
    const int first_row = std::max(LINES - int(lines.size()), 0);
    for (int row = first_row; row < LINES; ++row) {
        // Counts from the end of the text: two lines on a 24-line terminal go to rows 22 and 23.
        // If the terminal has fewer lines than the text, the last ones are kept.
        const std::string line = " " + lines[std::size_t(row - LINES + int(lines.size()))];
        for (int column = 0; column < COLS; ++column) {
            const char32_t glyph =
                column < int(line.size()) ? char32_t(line[std::size_t(column)]) : U' ';
            put_cell(row, column, glyph, style);
        }
    }
}

void TerminalDisplay::show_bell() {
    flash();
}

void TerminalDisplay::repaint_all() {
    erase();
    // Makes the next refresh clear the terminal and send every cell. Without it curses sends only
    // what it believes has changed, and would leave foreign output standing.
    clearok(curscr, TRUE);
}

void TerminalDisplay::redraw() {
    repaint_all();
    if (last_drawn_) {
        // A copy, because draw() assigns its argument to last_drawn_ and would otherwise be
        // reading from the object it overwrites.
        const pc::TextScreen screen = *last_drawn_;
        draw(screen, last_notice_);
    }
}

void TerminalDisplay::draw_menu(const std::string& title, const std::vector<std::string>& lines,
                                std::size_t selected) {
    // The title is drawn with a space on each side, hence the 2.
    std::size_t width = title.size() + 2;
    for (const std::string& line : lines) {
        width = std::max(width, line.size());
    }
    const int inner = int(width) + 2 * menu_margin;
    // Two lines are kept for the frame. At least one row is shown, even for an empty list or a
    // tiny terminal.
    const int shown = std::clamp(LINES - 2, 1, std::max(1, int(lines.size())));
    // Scrolls just enough to keep the selection visible: with 10 rows shown and entry 14 selected,
    // the top may be 5 to 14, and it stays put if already in that range. menu_top_ survives
    // between calls, so the list does not jump; `selected` must be an index into `lines`.
    menu_top_ = std::clamp(menu_top_, std::max(0, int(selected) - shown + 1), int(selected));
    // Centred in the PC's 80 by 25 area at the top left, or in the terminal if that is smaller. An
    // inner width of 24 on 80 columns starts at column 27.
    const int left = std::max(0, (std::min(COLS, pc_columns) - inner - 2) / 2);
    const int top = std::max(0, (std::min(LINES, pc_rows) - shown - 2) / 2);
    const ScreenLook look{depth_, true, false};
    const CellStyle frame = cell_style(menu_attribute, look);
    const CellStyle highlight = cell_style(selected_attribute, look);
    const auto frame_row = [&](char32_t first, char32_t fill, char32_t last) {
        std::u32string row(std::size_t(inner) + 2, fill);
        row.front() = first;
        row.back() = last;
        return row;
    };
    const auto put_text = [&](int row, int column, const std::u32string& text,
                              const CellStyle& style) {
        for (std::size_t i = 0; i < text.size() && left + column + int(i) < COLS; ++i) {
            put_cell(top + row, left + column + int(i), text[i], style);
        }
    };
    // The frame's right corners become arrows while entries are hidden above or below.
    const bool more_above = menu_top_ > 0;
    const bool more_below = menu_top_ + shown < int(lines.size());
    put_text(0, 0, frame_row(U'┌', U'─', more_above ? U'▲' : U'┐'), frame);
    put_text(0, menu_margin, menu_text(" " + title + " "), frame);
    for (int row = 1; row <= shown && menu_top_ + row - 1 < int(lines.size()); ++row) {
        const std::size_t index = std::size_t(menu_top_ + row - 1);
        std::u32string text = frame_row(U' ', U' ', U' ');
        const std::u32string line = menu_text(lines[index]);
        // This fits because inner is at least the longest line plus both margins.
        std::copy(line.begin(), line.end(), text.begin() + menu_margin + 1);
        put_text(row, 0, frame_row(U'│', U' ', U'│'), frame);
        // Only the inside is drawn again, so the highlight spans the full width but leaves the
        // frame's sides alone.
        put_text(row, 1, text.substr(1, std::size_t(inner)), index == selected ? highlight : frame);
    }
    put_text(shown + 1, 0, frame_row(U'└', U'─', more_below ? U'▼' : U'┘'), frame);
    curs_set(0);
    refresh();
}

std::optional<TerminalInput> TerminalDisplay::poll() {
    return read(0);
}

std::optional<TerminalInput> TerminalDisplay::wait_for(int milliseconds) {
    return read(milliseconds);
}

std::optional<TerminalInput> TerminalDisplay::read(int timeout_milliseconds) {
    while (true) {
        // Set again on each pass because translate() may have changed it to 0. Input that yields
        // nothing starts the wait afresh, so wait_for() can take longer than its argument.
        timeout(timeout_milliseconds);
        wint_t code = 0;
        const int status = get_wch(&code);
        if (status == ERR) {
            return std::nullopt;
        }
        if (auto input = translate(status, unsigned(code))) {
            return input;
        }
    }
}

std::optional<TerminalInput> TerminalDisplay::translate(int status, unsigned code) {
    // The status tells a function key from a typed character; their numbers overlap, so the code
    // alone would not do.
    if (status == KEY_CODE_YES) {
        if (code == KEY_MOUSE) {
            return mouse_report();
        }
        if (code == KEY_RESIZE) {
            return TerminalResized{};
        }
        return keys_.key_code(int(code), false);
    }
    if (code == host_menu_key) {
        return HostMenuRequest{};
    }
    if (code != escape) {
        return keys_.character(char32_t(code), false);
    }
    // Alt and a key arrive as Esc and the key, close together.
    timeout(0);
    wint_t next = 0;
    const int next_status = get_wch(&next);
    if (next_status == ERR) {
        return keys_.character(char32_t(code), false);
    }
    if (next_status == KEY_CODE_YES) {
        return keys_.key_code(int(next), true);
    }
    return keys_.character(char32_t(next), true);
}

std::optional<TerminalInput> TerminalDisplay::mouse_report() {
    MEVENT event;
    if (getmouse(&event) != OK) {
        return std::nullopt;
    }
    MouseReport report{event.x, event.y, std::nullopt, false};
    // With no button found, as for a mere movement, the report keeps `pressed` false and carries
    // only the position.
    report.button = button_of(event.bstate, report.pressed);
    return report;
}

} // namespace frontend
