#pragma once
// The tokens of the language's expressions.
#include "runtime/value.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

enum class TokenKind {
    number,
    string,
    logical,
    identifier,
    nil,
    plus,
    minus,
    times,
    divide,
    modulo,
    power,
    assign,        // :=
    equal,         // =
    exactly_equal, // ==
    not_equal,     // != <> #
    less,
    less_equal,
    greater,
    greater_equal,
    contained_in, // $
    logical_and,
    logical_or,
    logical_not, // .NOT. !
    open_paren,
    close_paren,
    open_brace,
    close_brace,
    open_bracket,
    close_bracket,
    comma,
    by_reference, // @
    macro,        // &
    end
};

struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t position = 0; // of its first character, from 1
    std::string text;         // identifier (upper case) or string contents
    Value value;              // number or logical literal
};

// The tokens of a text, ending with an `end` token; `//` ends the text outside strings.
// Throws RuntimeError for a character that starts no token and for an unterminated string.
std::vector<Token> tokenise(std::string_view text);

} // namespace runtime
