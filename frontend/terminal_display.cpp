#include "frontend/terminal_display.hpp"

#include "frontend/code_page_437.hpp"
#include "frontend/options.hpp"

#include <algorithm>
#include <clocale>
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

} // namespace

TerminalDisplay::TerminalDisplay() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        throw BadOption("standard input and output are not a terminal (use --headless)");
    }
    std::setlocale(LC_ALL, "");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        throw BadOption("this terminal cannot be used (check TERM)");
    }
    screen_ = screen;
    set_term(screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    set_up_colours();
    learn_extended_keys();
}

void TerminalDisplay::report_mouse() {
    // Press and release come as they happen, not gathered into clicks.
    mouseinterval(0);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
}

TerminalDisplay::~TerminalDisplay() {
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(curses_screen(screen_));
}

void TerminalDisplay::set_up_colours() {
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
        const CellStyle style = cell_style(std::uint8_t(attribute), look);
        if (style.pair != 0) {
            init_extended_pair(style.pair, style.foreground, style.background);
        }
    }
}

void TerminalDisplay::learn_extended_keys() {
    for (const ExtendedKeyName& key : extended_key_names) {
        for (const auto& [suffix, modifiers] : xterm_modifiers) {
            const std::string capability = key.terminfo_name + std::to_string(suffix);
            const char* sequence = tigetstr(capability.c_str());
            if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) {
                continue;
            }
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

void TerminalDisplay::draw(const pc::TextScreen& screen) {
    // From 50 rows back to 25, the rows below must not keep what they showed.
    if (std::pair(screen.rows, screen.columns) != drawn_size_) {
        erase();
        drawn_size_ = {screen.rows, screen.columns};
    }
    const ScreenLook look{depth_, screen.blink_enabled, screen.monochrome};
    const int rows = std::min(screen.rows, LINES);
    const int columns = std::min(screen.columns, COLS);
    const bool complete = screen.cells.size() >= std::size_t(screen.rows) * screen.columns;
    for (int row = 0; complete && row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // A display switched off (the CGA mode register) shows nothing.
            const pc::TextCell cell =
                screen.display_enabled
                    ? screen.cells[std::size_t(row) * std::size_t(screen.columns) + column]
                    : pc::TextCell{' ', 0};
            put_cell(row, column, glyph_of(cell.character), cell_style(cell.attribute, look));
        }
    }
    const bool cursor_shown =
        screen.cursor_visible && screen.cursor_row < rows && screen.cursor_column < columns;
    curs_set(cursor_shown ? 1 : 0);
    if (cursor_shown) {
        move(screen.cursor_row, screen.cursor_column);
    }
    refresh();
}

void TerminalDisplay::repaint_all() {
    erase();
    clearok(curscr, TRUE);
}

void TerminalDisplay::draw_menu(const std::string& title, const std::vector<std::string>& lines,
                                std::size_t selected) {
    std::size_t width = title.size() + 2;
    for (const std::string& line : lines) {
        width = std::max(width, line.size());
    }
    const int inner = int(width) + 2 * menu_margin;
    const int left = std::max(0, (std::min(COLS, pc_columns) - inner - 2) / 2);
    const int top = std::max(0, (std::min(LINES, pc_rows) - int(lines.size()) - 2) / 2);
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
        for (std::size_t i = 0; i < text.size(); ++i) {
            put_cell(top + row, left + column + int(i), text[i], style);
        }
    };
    put_text(0, 0, frame_row(U'┌', U'─', U'┐'), frame);
    put_text(0, menu_margin, menu_text(" " + title + " "), frame);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int row = int(index) + 1;
        std::u32string text = frame_row(U' ', U' ', U' ');
        const std::u32string line = menu_text(lines[index]);
        std::copy(line.begin(), line.end(), text.begin() + menu_margin + 1);
        put_text(row, 0, frame_row(U'│', U' ', U'│'), frame);
        put_text(row, 1, text.substr(1, std::size_t(inner)), index == selected ? highlight : frame);
    }
    put_text(int(lines.size()) + 1, 0, frame_row(U'└', U'─', U'┘'), frame);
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
    report.button = button_of(event.bstate, report.pressed);
    return report;
}

} // namespace frontend
