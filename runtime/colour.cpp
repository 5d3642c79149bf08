/*
 * Turns colour strings into colour words and merges settings. A string is split at commas into
 * parts, a part at its slash into two sides, and a side becomes one word by combining the bits of
 * its characters. Zero means "not given" at each level, so missing or empty parts pass through as
 * zeros, and applied then keeps the current value for them. For "W+/B,N/W" the standard pair is
 * 4Fh/41h, the enhanced pair 40h/47h, and the rest 0.
 */
#include "runtime/colour.hpp"

#include <cctype>
#include <vector>

namespace runtime {

namespace {

constexpr char pair_separator = '/';
constexpr char setting_separator = ',';

// Parts of a colour string, in the language's order.
enum ColourStringPart : std::size_t {
    // Used as indexes into the split string. The unselected pair comes last here but third in
    // ColourSetting, so parts must be assigned by name and not by position.
    standard_part,
    enhanced_part,
    border_part,
    background_part,
    unselected_part
};

// The colour letters add up: G and R make GR (6), and so on to W (7).
constexpr std::uint16_t blue = 0x1;
constexpr std::uint16_t green = 0x2;
constexpr std::uint16_t red = 0x4;
constexpr std::uint16_t white = blue | green | red;
constexpr unsigned decimal_base = 10;

// Each known character also sets the given bit. Without it N, whose colour is 0, would look like a
// side that was left out.
std::uint16_t letter_bits(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N': return colour_bit::given;
    case 'B': return colour_bit::given | blue;
    case 'G': return colour_bit::given | green;
    case 'R': return colour_bit::given | red;
    case 'W': return colour_bit::given | white;
    case '+': return colour_bit::given | colour_bit::intense;
    case '*': return colour_bit::given | colour_bit::blink;
    case 'U': return colour_bit::given | colour_bit::underline;
    case 'I': return colour_bit::given | colour_bit::inverse;
    case 'X': return colour_bit::given | colour_bit::invisible;
    default: return 0; // blanks and anything else are passed over
    }
}

// Keeps empty parts, since a part's position decides its meaning: "W,,R" gives three parts, and an
// empty text gives one. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A pair is replaced as a whole: a change with only a foreground also sets the background word to
// 0.
ColourPair applied(ColourPair current, ColourPair change) {
    return change == ColourPair{} ? current : change;
}

std::uint16_t applied(std::uint16_t current, std::uint16_t change) {
    return change == 0 ? current : change;
}

} // namespace

ColourSetting initial_colours() {
    const ColourPair standard{colour_bit::default_colour, colour_bit::given};
    const ColourPair inverse{colour_bit::inverse, colour_bit::given};
    return {standard, inverse, inverse, colour_bit::given, colour_bit::given};
}

ColourSetting applied(const ColourSetting& current, const ColourSetting& change) {
    // Tested before the merge, which would otherwise return the current colours unchanged for a
    // change of all zeros.
    if (change == ColourSetting{}) {
        return initial_colours();
    }
    return {applied(current.standard, change.standard), applied(current.enhanced, change.enhanced),
            applied(current.unselected, change.unselected), applied(current.border, change.border),
            applied(current.background, change.background)};
}

std::uint16_t parse_colour_side(std::string_view text) {
    std::uint16_t word = 0;
    std::size_t at = 0;
    // A number counts only at the start of a side; digits after a letter are passed over. "31"
    // keeps 31 & 0Fh = 15 and gives 800Fh. The raw bit makes even "0" a non-zero word, so it still
    // counts as given.
    if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        unsigned number = 0;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            // Only the low four bits count, so keep the number small.
            number =
                (number * decimal_base + unsigned(text[at] - '0')) & colour_bit::raw_attribute_mask;
        }
        word = std::uint16_t(colour_bit::raw | (number & colour_bit::raw_attribute_mask));
    }
    for (; at < text.size(); ++at) {
        // Bits are combined with OR, so order and repetition do not matter: "BG" and "GB" both
        // give 43h.
        word = std::uint16_t(word | letter_bits(text[at]));
    }
    return word;
}

ColourPair parse_colour_pair(std::string_view text) {
    const std::size_t slash = text.find(pair_separator);
    if (slash == std::string_view::npos) {
        // Without a slash the background stays 0, not given.
        return {parse_colour_side(text), 0};
    }
    return {parse_colour_side(text.substr(0, slash)), parse_colour_side(text.substr(slash + 1))};
}

ColourSetting parse_colour_string(std::string_view text) {
    const auto parts = split(text, setting_separator);
    const auto pair_of = [&](std::size_t part) {
        // A string may stop early; the parts it lacks become zero pairs.
        return part < parts.size() ? parse_colour_pair(parts[part]) : ColourPair{};
    };
    ColourSetting setting;
    setting.standard = pair_of(standard_part);
    setting.enhanced = pair_of(enhanced_part);
    setting.unselected = pair_of(unselected_part);
    setting.border = pair_of(border_part).foreground;
    setting.background = pair_of(background_part).foreground;
    return setting;
}

} // namespace runtime
