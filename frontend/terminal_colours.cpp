/*
 * Works out how a terminal should draw a PC text attribute. cell_style() first decodes the
 * attribute into PC colours, blink and underline by the rules of the colour or monochrome adapter,
 * then fits these to the terminal's colour depth. The pair numbers follow from the colours by
 * arithmetic alone, so the code that sets up the pairs and the code that draws with them agree as
 * long as both ask cell_style().
 */
#include "frontend/terminal_colours.hpp"

#include <array>

namespace frontend {

namespace {

// Indexed by PC colour. The PC has blue in bit 0 and red in bit 2, curses the other way round, so
// those two bits trade places; the bright half is the same order plus 8.
constexpr std::array<int, 16> curses_colours = {0, 4,  2,  6,  1, 5,  3,  7,
                                                8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::uint8_t foreground_bits = 0x0F;
constexpr std::uint8_t colour_bits = 0x07;
constexpr std::uint8_t intensity_bit = 0x08;
constexpr std::uint8_t attribute_bit_7 = 0x80;
constexpr int background_shift = 4;
constexpr int light_grey = 7;
constexpr int bright_white = 15;
constexpr int eight_colours = 8;
constexpr int sixteen_colours = 16;

// Monochrome display adapter attributes (IBM MDA technical reference): 00h, 08h, 80h and 88h are
// invisible, 70h reverse, foreground 1 underlined, bit 3 intense.
constexpr std::uint8_t mda_invisible = 0x00;
constexpr std::uint8_t mda_reverse = 0x70;
constexpr std::uint8_t mda_underline_colour = 0x01;
constexpr std::uint8_t mda_significant_bits = 0x77;

struct PcColours {
    int foreground;
    int background; // 0-15
    bool blink;
    bool underline;
};

PcColours colour_attribute(std::uint8_t attribute, bool blink_enabled) {
    const bool bit_7 = (attribute & attribute_bit_7) != 0;
    // Attribute 9Eh has 1 in bits 4-6: with blink enabled it is a blinking cell on background 1,
    // without blink a steady one on background 9.
    const int background = (attribute >> background_shift) & colour_bits;
    return {attribute & foreground_bits,
            blink_enabled || !bit_7 ? background : background | intensity_bit,
            blink_enabled && bit_7, false};
}

PcColours monochrome_attribute(std::uint8_t attribute, bool blink_enabled) {
    const bool blink = blink_enabled && (attribute & attribute_bit_7) != 0;
    // The mask drops bits 3 and 7, so 08h, 80h and 88h fall together with 00h, and 78h, F0h and
    // F8h with 70h.
    switch (attribute & mda_significant_bits) {
    case mda_invisible: return {0, 0, blink, false};
    case mda_reverse: return {0, light_grey, blink, false};
    default:
        // 07h is plain grey, 09h bright white and underlined.
        return {(attribute & intensity_bit) != 0 ? bright_white : light_grey, 0, blink,
                (attribute & colour_bits) == mda_underline_colour};
    }
}

} // namespace

int curses_colour(int pc_colour) {
    return curses_colours[std::size_t(pc_colour & foreground_bits)];
}

int colour_pairs_needed(ColourDepth depth) {
    switch (depth) {
    // 256 combinations numbered from 1, and pair 0 besides.
    case ColourDepth::sixteen: return sixteen_colours * sixteen_colours + 1;
    case ColourDepth::eight: return eight_colours * eight_colours;
    case ColourDepth::none: return 0;
    }
    return 0;
}

CellStyle cell_style(std::uint8_t attribute, const ScreenLook& look) {
    const PcColours pc = look.monochrome ? monochrome_attribute(attribute, look.blink_enabled)
                                         : colour_attribute(attribute, look.blink_enabled);
    CellStyle style;
    style.blink = pc.blink;
    style.underline = pc.underline;
    switch (look.depth) {
    case ColourDepth::sixteen:
        // Runs from 1 to 256; attribute 1Fh gives 1 + 15 + 16 = 32.
        style.pair = 1 + pc.foreground + sixteen_colours * pc.background;
        style.foreground = curses_colour(pc.foreground);
        style.background = curses_colour(pc.background);
        break;
    case ColourDepth::eight: {
        // The intensity bits do not fit into 8 colours. White on blue, 1Fh, becomes 7 on 1 and
        // pair 8; bold then stands for the bright foreground.
        const int foreground = pc.foreground & colour_bits;
        const int background = pc.background & colour_bits;
        // Pair 0, the terminal's own, is grey on black: the table puts that combination there.
        style.pair = background * eight_colours + (light_grey - foreground);
        style.foreground = curses_colour(foreground);
        style.background = curses_colour(background);
        style.bold = (pc.foreground & intensity_bit) != 0;
        break;
    }
    case ColourDepth::none:
        style.bold = (pc.foreground & intensity_bit) != 0;
        // Compares the colour numbers without intensity: 70h (7 over 0) is reversed, 1Fh (1 under
        // 7) is not.
        style.reverse = (pc.background & colour_bits) > (pc.foreground & colour_bits);
        break;
    }
    return style;
}

} // namespace frontend
