#pragma once
// The colour settings of the language and the parser of its colour strings ("W+/B,N/W,,,W/N").
//
// Each side of a pair is one colour word:
//   bit 6 (40h)  the side was given           bits 0-2  colour: N 0, B 1, G 2, BG 3, R 4, RB 5,
//   bit 3 (08h)  +  (intensity)                          GR 6, W 7
//   bit 4 (10h)  *  (blink)                   bit 7 (80h)  the default colour, taken as 7
//   bit 5 (20h)  U  (underline)               bit 8 (100h) I  (inverse)
//   bit 9 (200h) X  (invisible)               bit 15 (8000h) a raw attribute pair: a number
// A word of 0 means the side was not given. The terminal maps pairs to attribute bytes.
#include <cstdint>
#include <string_view>

namespace runtime {

namespace colour_bit {
inline constexpr std::uint16_t colour_mask = 0x0007;
inline constexpr std::uint16_t intense = 0x0008;
inline constexpr std::uint16_t blink = 0x0010;
inline constexpr std::uint16_t underline = 0x0020;
inline constexpr std::uint16_t given = 0x0040;
inline constexpr std::uint16_t default_colour = 0x0080;
inline constexpr std::uint16_t inverse = 0x0100;
inline constexpr std::uint16_t invisible = 0x0200;
inline constexpr std::uint16_t raw = 0x8000;
inline constexpr std::uint16_t raw_attribute_mask = 0x000F;
} // namespace colour_bit

struct ColourPair {
    std::uint16_t foreground = 0;
    std::uint16_t background = 0;
    friend bool operator==(ColourPair, ColourPair) = default;
};

// The eight words the terminal's set colours entry point takes, in its order.
struct ColourSetting {
    ColourPair standard;
    ColourPair enhanced;
    ColourPair unselected;
    std::uint16_t border = 0;
    std::uint16_t background = 0;
    friend bool operator==(const ColourSetting&, const ColourSetting&) = default;
};

// The colours a terminal starts with: standard 80h/40h (light grey on black), enhanced and
// unselected 100h/40h (inverse), border and background 40h.
ColourSetting initial_colours();
// The colours after `change` is applied to `current` as the terminal's set colours entry point
// applies it: a pair is replaced only when one of its words is non-zero, border and background
// only when non-zero, and a change of all zeros brings back the initial colours.
ColourSetting applied(const ColourSetting& current, const ColourSetting& change);

// One side ("W+", "gr*", "15", "" ...).
std::uint16_t parse_colour_side(std::string_view text);
// One pair ("W+/B").
ColourPair parse_colour_pair(std::string_view text);
// A whole colour string in the language's order: standard, enhanced, border, background,
// unselected. Border and background take the first side of their part.
ColourSetting parse_colour_string(std::string_view text);

} // namespace runtime
