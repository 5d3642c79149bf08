#pragma once
// How a PC text attribute looks in a terminal. Foreground in bits 0-3, background in bits 4-6,
// and bit 7 either blink or the background's intensity, as the adapter is set. A monochrome
// adapter's attributes mean underline, intensity and reverse instead of colours.
//
// With 16 colours (and enough colour pairs) every attribute has its own pair; with 8, bright
// foregrounds are shown bold and bright backgrounds dark; without colours, light backgrounds
// are shown reversed.
#include <cstdint>

namespace frontend {

enum class ColourDepth { none, eight, sixteen };

struct CellStyle {
    int pair = 0;       // the colour pair to draw the cell with
    int foreground = 7; // curses colour numbers
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct ScreenLook {
    ColourDepth depth;
    bool blink_enabled; // attribute bit 7 blinks; otherwise it brightens the background
    bool monochrome;
};

CellStyle cell_style(std::uint8_t attribute, const ScreenLook& look);

// The colour pairs cell_style() uses, from 1 (pair 0 is the terminal's own and left alone, but
// with 8 colours it is grey on black, which the table then uses too).
int colour_pairs_needed(ColourDepth depth);
// The curses colour of a PC colour 0-15 (PC blue 1 is curses blue 4, and so on).
int curses_colour(int pc_colour);

} // namespace frontend
