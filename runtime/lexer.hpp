#pragma once
// The tokens of the language's expressions.
#include "runtime/errors.hpp"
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
    by_reference,    // @
    macro,           // &, before ( or a blank
    macro_name,      // &name or &name.suffix: text the name, value the suffix (character) or NIL
    send,            // : (obj:member)
    plus_assign,     // +=
    minus_assign,    // -=
    times_assign,    // *=
    divide_assign,   // /=
    increment,       // ++
    decrement,       // --
    pipe,            // | (a code block's parameters)
    alias,           // ->
    question,        // ?
    double_question, // ??
    unknown,         // a character that starts no token: text holds it
    end
};

struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t position = 0; // of its first character, from 1
    std::string text;         // identifier (upper case) or string contents
    Value value;              // number or logical literal
};

// The tokens of a text, ending with an `end` token; `//` and `&&` end the text outside strings
// and `/* */` is skipped. A `[` where no value ends before it starts a string up to `]`.
// Throws RuntimeError for an unterminated string; a character that starts no token is an
// `unknown` token, which the parser refuses where it needs an expression.
std::vector<Token> tokenise(std::string_view text);

} // namespace runtime
