#pragma once
// What the display shows, as the drivers draw it: the cells of the displayed text page, the
// hardware cursor, and how attribute bit 7 is shown.
#include <cstdint>
#include <vector>

namespace pc {

struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextScreen {
    int rows = 25;
    int columns = 80;
    std::vector<TextCell> cells; // rows x columns, row by row
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;
    bool blink_enabled = true; // attribute bit 7 blinks; otherwise it is a bright background
    bool monochrome = false;
    bool text_mode = true;
    std::uint8_t border_colour = 0;
    bool display_enabled = true; // the CGA mode register's video enable bit blanks the display
    friend bool operator==(const TextScreen&, const TextScreen&) = default;
};

} // namespace pc
