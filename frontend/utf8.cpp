/*
 * Converts characters to UTF-8 bytes and back. Encoding goes through append_utf8(), which picks
 * the length from the character's size; decode_utf8() reads one character from the front of a text
 * and gives its length, so that a caller can step to the next. Nothing is kept between calls.
 */
#include "frontend/utf8.hpp"

namespace frontend {

namespace {

// The largest character that 1, 2 and 3 bytes hold, and the marks of lead and continuation
// bytes.
constexpr char32_t one_byte_limit = 0x80;
constexpr char32_t two_byte_limit = 0x800;
constexpr char32_t three_byte_limit = 0x10000;
constexpr unsigned two_byte_lead = 0xC0;
constexpr unsigned three_byte_lead = 0xE0;
constexpr unsigned four_byte_lead = 0xF0;
constexpr unsigned continuation = 0x80;
constexpr unsigned six_bits = 0x3F;
constexpr int bits_per_continuation = 6;
constexpr unsigned continuation_mask = 0xC0;
// Lead bytes C0h and C1h would only start overlong forms; from F5h they pass U+10FFFF.
constexpr unsigned lowest_lead = 0xC2;
constexpr unsigned highest_lead = 0xF4;

// Takes the six bits that start at `shift` and marks them as a continuation byte.
char continuation_byte(char32_t character, int shift) {
    return char(continuation | ((character >> shift) & six_bits));
}

} // namespace

// Each limit is the first character that needs one byte more: 7Fh takes one byte, 80h two. U+20AC
// takes three: E0h | 2, then 80h | 02h, then 80h | 2Ch, which is E2 82 AC.
void append_utf8(std::string& text, char32_t c) {
    if (c < one_byte_limit) {
        text.push_back(char(c));
    } else if (c < two_byte_limit) {
        text.push_back(char(two_byte_lead | (c >> bits_per_continuation)));
        text.push_back(continuation_byte(c, 0));
    } else if (c < three_byte_limit) {
        text.push_back(char(three_byte_lead | (c >> (2 * bits_per_continuation))));
        text.push_back(continuation_byte(c, bits_per_continuation));
        text.push_back(continuation_byte(c, 0));
    } else {
        text.push_back(char(four_byte_lead | (c >> (3 * bits_per_continuation))));
        text.push_back(continuation_byte(c, 2 * bits_per_continuation));
        text.push_back(continuation_byte(c, bits_per_continuation));
        text.push_back(continuation_byte(c, 0));
    }
}

std::string utf8_of(char32_t character) {
    std::string text;
    append_utf8(text, character);
    return text;
}

std::string utf8_of(std::u32string_view characters) {
    std::string text;
    for (char32_t c : characters) {
        append_utf8(text, c);
    }
    return text;
}

std::optional<DecodedCharacter> decode_utf8(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Plain char may be signed, and a lead byte such as E2h would then compare as negative.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < one_byte_limit) {
        return DecodedCharacter{lead, 1};
    }
    if (lead < lowest_lead || lead > highest_lead) {
        return std::nullopt;
    }
    // The highest mark is tested first, since F0h also passes the test for three bytes.
    const std::size_t length = lead >= four_byte_lead ? 4 : lead >= three_byte_lead ? 3 : 2;
    // A text cut off inside a character gives nothing, and the loop below stays within the text.
    if (text.size() < length) {
        return std::nullopt;
    }
    // The lead keeps fewer bits as the length grows: masks 1Fh, 0Fh and 07h for 2, 3 and 4 bytes.
    // E2 82 AC starts with 2, then becomes 82h and 20ACh.
    char32_t character = lead & (six_bits >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & continuation_mask) != continuation) {
            return std::nullopt;
        }
        character = (character << bits_per_continuation) | (byte & six_bits);
    }
    return DecodedCharacter{character, length};
}

std::vector<PlacedCharacter> placed_characters(std::string_view text) {
    std::vector<PlacedCharacter> characters;
    for_each_placed_character(text,
                              [&](const PlacedCharacter& placed) { characters.push_back(placed); });
    return characters;
}

} // namespace frontend
