/*
 * Turns a foreground and background colour word into the one attribute byte that the display
 * takes, and an attribute byte back into such a pair. A raw word bypasses the rest of the rules in
 * attribute_of; otherwise flags from either word are combined with the two colours.
 */
#include "menulib/terminal/colour_words.hpp"

namespace menulib {

namespace {
namespace colour_bit = runtime::colour_bit;

constexpr std::uint8_t attribute_blink = 0x80;
constexpr std::uint8_t attribute_intensity = 0x08;
constexpr std::uint8_t attribute_underline = 0x01; // blue foreground underlines on an MDA
constexpr std::uint16_t white = 7;
constexpr unsigned nibble_bits = 4;

constexpr bool has(std::uint16_t word, std::uint16_t bit) {
    return (word & bit) != 0;
}

constexpr std::uint16_t with_colour(std::uint16_t word, std::uint16_t colour) {
    return std::uint16_t((word & ~colour_bit::colour_mask) | colour);
}

// The default colour becomes white, 7, for the foreground, background and border alike.
std::uint16_t resolved_default(std::uint16_t word) {
    return has(word, colour_bit::default_colour) ? with_colour(word, white) : word;
}
} // namespace

std::uint8_t attribute_of(ColourPair pair, Display display) {
    const std::uint16_t combined = pair.foreground | pair.background;
    // Comes before the flags, so a raw pair ignores blink, inverse and even invisible. The bit in
    // one word is enough to make both count as raw.
    if (has(combined, colour_bit::raw)) {
        return std::uint8_t(((pair.background & colour_bit::raw_attribute_mask) << nibble_bits) |
                            (pair.foreground & colour_bit::raw_attribute_mask));
    }
    std::uint8_t added = 0;
    if (has(combined, colour_bit::blink)) {
        added |= attribute_blink;
    }
    if (has(combined, colour_bit::intense)) {
        added |= attribute_intensity;
    }
    if (has(combined, colour_bit::underline) && display == Display::monochrome) {
        added |= attribute_underline;
    }
    std::uint16_t foreground = resolved_default(pair.foreground);
    std::uint16_t background = resolved_default(pair.background);
    // Only a background with no colour is changed, and the foreground keeps its own: black on
    // black with inverse gives 0x70.
    if (has(combined, colour_bit::inverse) && (background & colour_bit::colour_mask) == 0) {
        background = with_colour(background, white);
    }
    // Discards the blink, intensity and underline bits gathered above as well.
    if (has(combined, colour_bit::invisible)) {
        return 0;
    }
    // The cast drops what the shift moves above the byte, so flags in the background word's upper
    // bits do not reach the attribute.
    return std::uint8_t(added | std::uint8_t(background << nibble_bits) |
                        (foreground & colour_bit::raw_attribute_mask));
}

std::uint8_t border_colour_of(std::uint16_t border_word) {
    return std::uint8_t(resolved_default(border_word) & colour_bit::raw_attribute_mask);
}

// For 0x1E the foreground carries 0x0E and the background 0x01, both marked raw, so attribute_of
// returns 0x1E again.
ColourPair raw_pair_of(std::uint8_t attribute) {
    return {std::uint16_t(colour_bit::raw | (attribute & colour_bit::raw_attribute_mask)),
            std::uint16_t(colour_bit::raw | (attribute >> nibble_bits))};
}

} // namespace menulib
