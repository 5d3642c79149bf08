#pragma once
// UTF-8 (RFC 3629), the encoding of the trace, of key scripts and of the terminal.
#include <optional>
#include <string>
#include <string_view>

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

} // namespace frontend
