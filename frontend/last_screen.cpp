/*
 * Turns the cells of a text screen into lines of terminal text with SGR colour codes. Each row is
 * first trimmed from the right, then written cell by cell, with a new code string only where the
 * look changes. Rows after the last visible one are dropped at the end, and the rest are joined.
 */
#include "frontend/last_screen.hpp"

#include "frontend/code_page_437.hpp"

#include <algorithm>

namespace frontend {

namespace {

constexpr int bright_colours = 8;
// ECMA-48 select graphic rendition.
constexpr int sgr_bold = 1;
constexpr int sgr_underline = 4;
constexpr int sgr_blink = 5;
constexpr int sgr_reverse = 7;
constexpr int sgr_foreground = 30;
constexpr int sgr_background = 40;
constexpr int sgr_bright_foreground = 90;
constexpr int sgr_bright_background = 100;
constexpr const char* sgr_reset = "\x1b[0m";

// Colours below 8 count up from `base`, the others from `bright_base`: as a foreground, 4 gives 30
// + 4 = 34 and 12 gives 90 + 12 - 8 = 94.
int colour_code(int colour, int base, int bright_base) {
    return colour < bright_colours ? base + colour : bright_base + colour - bright_colours;
}

// The leading 0 resets the terminal, so each string describes a whole look and owes nothing to the
// codes before it. Bold with foreground 15 on background 1 gives `ESC[0;1;97;41m`.
std::string sgr(const CellStyle& style, ColourDepth depth) {
    std::string codes = "\x1b[0";
    const auto add = [&](int code) { codes += ";" + std::to_string(code); };
    if (style.bold) {
        add(sgr_bold);
    }
    if (style.underline) {
        add(sgr_underline);
    }
    if (style.blink) {
        add(sgr_blink);
    }
    if (style.reverse) {
        add(sgr_reverse);
    }
    if (depth != ColourDepth::none) {
        add(colour_code(style.foreground, sgr_foreground, sgr_bright_foreground));
        add(colour_code(style.background, sgr_background, sgr_bright_background));
    }
    return codes + "m";
}

// A cell that shows nothing: a blank (or code 0) on black.
bool shows_nothing(const pc::TextCell& cell, const CellStyle& style) {
    const bool blank = cell.character == ' ' || cell.character == 0;
    return blank && style.background == 0 && !style.underline && !style.reverse;
}

} // namespace

std::string screen_as_text(const pc::TextScreen& screen, ColourDepth depth, int columns) {
    // The size check keeps the row iterators below inside `cells`.
    if (!screen.text_mode || !screen.display_enabled ||
        screen.cells.size() < std::size_t(screen.rows) * std::size_t(screen.columns)) {
        return {};
    }
    const ScreenLook look{depth, screen.blink_enabled, screen.monochrome};
    const int width = std::min(columns, screen.columns);
    std::vector<std::string> lines;
    std::size_t last_shown = 0;
    for (int row = 0; row < screen.rows; ++row) {
        const auto first = screen.cells.begin() + std::ptrdiff_t(row) * screen.columns;
        int end = width;
        while (end > 0 &&
               shows_nothing(first[end - 1], cell_style(first[end - 1].attribute, look))) {
            --end;
        }
        std::string line;
        // Starts empty for each row, because the reset that ends a line also ends the look set
        // before it.
        std::string current;
        for (int column = 0; column < end; ++column) {
            const std::string codes = sgr(cell_style(first[column].attribute, look), depth);
            if (codes != current) {
                line += codes;
                current = codes;
            }
            append_glyph(line, first[column].character);
        }
        lines.push_back(line + sgr_reset + "\n");
        // Blank rows between visible ones are kept: with content in rows 0 and 4 only,
        // `last_shown` ends as 5.
        last_shown = end > 0 ? lines.size() : last_shown;
    }
    lines.resize(last_shown);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

} // namespace frontend
