#pragma once
// UTF-8 (RFC 3629), the encoding of the trace, of key scripts and of the terminal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

void append_utf8(std::string& text, char32_t character);
std::string utf8_of(char32_t character);
std::string utf8_of(std::u32string_view characters);

struct DecodedCharacter {
    char32_t character;
    std::size_t length; // bytes
};
// The character that `text` starts with; nothing when those bytes are not UTF-8.
std::optional<DecodedCharacter> decode_utf8(std::string_view text);

// A character of a text file and where it stands, line and column from 1.
struct PlacedCharacter {
    char32_t code;
    int line;
    int column;
};
// Where a text stops being UTF-8.
struct NotUtf8 {
    int line;
    int column;
};
// Every character of the text; throws NotUtf8.
std::vector<PlacedCharacter> placed_characters(std::string_view text);
// Each character of the text in turn, handed to `visit` as it is decoded (nothing is kept);
// throws NotUtf8.
template <typename Visit> void for_each_placed_character(std::string_view text, Visit&& visit) {
    int line = 1;
    int column = 1;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode_utf8(text.substr(at));
        if (!decoded) {
            throw NotUtf8{line, column};
        }
        visit(PlacedCharacter{decoded->character, line, column});
        at += decoded->length;
        if (decoded->character == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

} // namespace frontend
