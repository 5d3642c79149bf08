/*
 * Turns the text of an expression into tokens in one pass from left to right. A single index marks
 * the next unread character: run() skips blanks and comments, settles the cases that depend on the
 * token before, and leaves the rest to next(), which picks a reader by the first character. Each
 * reader moves the index just past what it took and returns a token whose position counts from 1.
 * An unterminated or overlong string throws, while a stray character becomes an unknown token and
 * reading goes on.
 */
#include "runtime/lexer.hpp"

#include "runtime/operators.hpp"

#include <array>
#include <cctype>
#include <cstdlib>

namespace runtime {

namespace {

struct Spelling {
    std::string_view text;
    TokenKind kind;
};

// Longest first, so that "==" is not read as two "=".
constexpr std::array symbols{
    Spelling{"->", TokenKind::alias},
    Spelling{"+=", TokenKind::plus_assign},
    Spelling{"-=", TokenKind::minus_assign},
    Spelling{"*=", TokenKind::times_assign},
    Spelling{"/=", TokenKind::divide_assign},
    Spelling{"|", TokenKind::pipe},
    Spelling{"**", TokenKind::power},
    Spelling{":=", TokenKind::assign},
    Spelling{"==", TokenKind::exactly_equal},
    Spelling{"!=", TokenKind::not_equal},
    Spelling{"<>", TokenKind::not_equal},
    Spelling{"<=", TokenKind::less_equal},
    Spelling{">=", TokenKind::greater_equal},
    Spelling{"+", TokenKind::plus},
    Spelling{"-", TokenKind::minus},
    Spelling{"*", TokenKind::times},
    Spelling{"/", TokenKind::divide},
    Spelling{"%", TokenKind::modulo},
    Spelling{"^", TokenKind::power},
    Spelling{"=", TokenKind::equal},
    Spelling{"#", TokenKind::not_equal},
    Spelling{"<", TokenKind::less},
    Spelling{">", TokenKind::greater},
    Spelling{"$", TokenKind::contained_in},
    Spelling{"!", TokenKind::logical_not},
    Spelling{"(", TokenKind::open_paren},
    Spelling{")", TokenKind::close_paren},
    Spelling{"{", TokenKind::open_brace},
    Spelling{"}", TokenKind::close_brace},
    Spelling{"[", TokenKind::open_bracket},
    Spelling{"]", TokenKind::close_bracket},
    Spelling{",", TokenKind::comma},
    Spelling{"@", TokenKind::by_reference},
    Spelling{"&", TokenKind::macro},
    Spelling{"??", TokenKind::double_question},
    Spelling{"?", TokenKind::question},
    Spelling{":", TokenKind::send},
};

// After these a `[` indexes; elsewhere it starts a string.
bool ends_a_value(TokenKind kind) {
    // Numbers, logicals and NIL are left out, so a `[` after one of them starts a string and 1++1
    // is not taken as a step of the first 1.
    return kind == TokenKind::identifier || kind == TokenKind::close_paren ||
           kind == TokenKind::close_bracket || kind == TokenKind::close_brace ||
           kind == TokenKind::macro_name || kind == TokenKind::string;
}

// Words between full stops: .T. .F. .Y. .N. .AND. .OR. .NOT.
struct DottedWord {
    std::string_view word;
    TokenKind kind;
    // Read only when kind is logical; for the operators it is a filler.
    bool truth;
};
constexpr std::array dotted_words{
    DottedWord{"T", TokenKind::logical, true},
    DottedWord{"Y", TokenKind::logical, true},
    DottedWord{"F", TokenKind::logical, false},
    DottedWord{"N", TokenKind::logical, false},
    DottedWord{"AND", TokenKind::logical_and, false},
    DottedWord{"OR", TokenKind::logical_or, false},
    DottedWord{"NOT", TokenKind::logical_not, false},
};

bool is_digit(char c) {
    // The cast matters: a character above 127 may be a negative char, for which isdigit and
    // isalpha are undefined.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool starts_name(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool continues_name(char c) {
    return starts_name(c) || is_digit(c);
}

class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (true) {
            skip_blanks();
            // Tested before the symbols are tried, or // would come out as two divisions and && as
            // two macro signs.
            if (at_ >= text_.size() || text_.substr(at_, 2) == "//" ||
                text_.substr(at_, 2) == "&&") {
                tokens.push_back({TokenKind::end, at_ + 1, {}, {}});
                return tokens;
            }
            // Also ahead of the symbols, which would read a divide and a times here.
            if (text_.substr(at_, 2) == "/*") {
                skip_comment();
                continue;
            }
            // In a[1] the identifier before the bracket makes it an index; at the very start of
            // the text there is no token before it, so a string begins.
            const bool after_value = !tokens.empty() && ends_a_value(tokens.back().kind);
            if (text_[at_] == '[' && !after_value) {
                tokens.push_back(bracket_string());
            } else if (is_step(after_value)) {
                const std::size_t start = at_;
                at_ += 2;
                tokens.push_back({text_[start] == '+' ? TokenKind::increment : TokenKind::decrement,
                                  start + 1,
                                  {},
                                  {}});
            } else if (text_.substr(at_, 2) == "++" || text_.substr(at_, 2) == "--") {
                // Between two values: two signs, as in 1++1.
                tokens.push_back(
                    {text_[at_] == '+' ? TokenKind::plus : TokenKind::minus, at_ + 1, {}, {}});
                // Only one sign is taken and the second is judged afresh on the next turn, so
                // 1+++x gives 1, plus, increment, x.
                ++at_;
            } else {
                tokens.push_back(next());
            }
        }
    }

  private:
    [[noreturn]] void fail(std::string message, std::size_t at) const {
        // Indexes inside the class count from 0, reported positions from 1.
        throw RuntimeError{std::move(message), std::string(text_), at + 1};
    }

    // ++ and -- step a variable: after one (x++) or before a name (++x).
    bool is_step(bool after_value) const {
        const std::string_view pair = text_.substr(at_, 2);
        if (pair != "++" && pair != "--") {
            return false;
        }
        if (after_value) {
            return true;
        }
        // For a prefix step the name must follow at once: ++x and ++&x are steps, while ++ before
        // a blank or a digit is two signs.
        return at_ + 2 < text_.size() && (starts_name(text_[at_ + 2]) || text_[at_ + 2] == '&');
    }

    void skip_comment() {
        const std::size_t close = text_.find("*/", at_ + 2);
        // A comment that is never closed runs to the end of the text without an error.
        at_ = close == std::string_view::npos ? text_.size() : close + 2;
    }

    Token bracket_string() {
        const std::size_t start = at_;
        const std::size_t close = text_.find(']', at_ + 1);
        if (close == std::string_view::npos) {
            fail("unterminated string", start);
        }
        return quoted(start, close);
    }

    Token macro_name() {
        // Steps over the & first so that name() can read the word after it; next() has already
        // checked that a letter or underscore stands there. The kind and position that name() sets
        // are then replaced.
        const std::size_t start = at_++;
        Token token = name();
        token.kind = TokenKind::macro_name;
        token.position = start + 1;
        // `&name.` ends the name; what follows the full stop is joined to the macro's text.
        if (at_ < text_.size() && text_[at_] == '.') {
            // The full stop is dropped. &a.01 gives the text A with the suffix 01, its case kept;
            // &a. gives an empty character value, which differs from the NIL left when there is no
            // full stop.
            ++at_;
            std::string suffix;
            for (; at_ < text_.size() && continues_name(text_[at_]); ++at_) {
                suffix.push_back(text_[at_]);
            }
            token.value = Value::character(std::move(suffix));
        }
        return token;
    }

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    Token next() {
        const char c = text_[at_];
        // Numbers come before dotted words, so .5 is a number while .T. goes on to dotted().
        if (is_digit(c) || (c == '.' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1]))) {
            return number();
        }
        if (c == '"' || c == '\'') {
            return string();
        }
        if (c == '.') {
            return dotted();
        }
        if (starts_name(c)) {
            return name();
        }
        // An & before anything but a name falls through to the symbols and becomes a plain macro
        // token.
        if (c == '&' && at_ + 1 < text_.size() && starts_name(text_[at_ + 1])) {
            return macro_name();
        }
        for (const Spelling& symbol : symbols) {
            // The first spelling that fits wins, so a longer symbol has to stand before any
            // shorter one it begins with.
            if (text_.substr(at_, symbol.text.size()) == symbol.text) {
                const std::size_t start = at_;
                at_ += symbol.text.size();
                return {symbol.kind, start + 1, {}, {}};
            }
        }
        // The increment both steps past the character and yields its position counted from 1.
        return {TokenKind::unknown, ++at_, std::string(1, c), {}};
    }

    Token number() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_digit(text_[at_])) {
            ++at_;
        }
        int decimals = 0;
        bool has_point = false;
        // The point belongs to the number only when a digit follows. In 1.AND.x the number ends at
        // 1, and .AND. is left whole for dotted().
        if (at_ < text_.size() && text_[at_] == '.' && at_ + 1 < text_.size() &&
            is_digit(text_[at_ + 1])) {
            has_point = true;
            ++at_;
            for (; at_ < text_.size() && is_digit(text_[at_]); ++at_) {
                ++decimals;
            }
        }
        // 12.50 arrives here with decimals at 2, so its value is 12.5 shown with two places; .5
        // had no digits for the first loop and has one decimal.
        const std::string digits(text_.substr(start, at_ - start));
        const double number = std::strtod(digits.c_str(), nullptr);
        Token token{TokenKind::number, start + 1, {}, {}};
        // A whole number too large to be held exactly stays a floating value with no decimals, and
        // the cast to a 64-bit integer is reached only below that limit.
        token.value = has_point || number > largest_exact_integer
                          ? Value::number(number, decimals)
                          : Value::integer(std::int64_t(number));
        return token;
    }

    Token string() {
        const char quote = text_[at_];
        const std::size_t start = at_;
        // Only the same quote closes the string, so the other kind may stand inside it. There are
        // no escapes.
        const std::size_t close = text_.find(quote, at_ + 1);
        if (close == std::string_view::npos) {
            fail("unterminated string", start);
        }
        return quoted(start, close);
    }

    // Takes the indexes of the two delimiters, which stay out of the token. With start 0 and close
    // 4 the contents are the 3 characters from 1; adjacent delimiters give an empty string.
    Token quoted(std::size_t start, std::size_t close) {
        if (close - start - 1 > longest_string) {
            fail("string too long", start);
        }
        at_ = close + 1;
        return {TokenKind::string,
                start + 1,
                std::string(text_.substr(start + 1, close - start - 1)),
                {}};
    }

    Token dotted() {
        const std::size_t start = at_;
        std::size_t end = start + 1;
        while (end < text_.size() && std::isalpha(static_cast<unsigned char>(text_[end]))) {
            ++end;
        }
        // The word counts only with its closing full stop, and at_ does not move until the word is
        // found in the table. The comparison ignores case, so .and. works too.
        if (end < text_.size() && text_[end] == '.') {
            const std::string word =
                upper_case(std::string(text_.substr(start + 1, end - start - 1)));
            for (const DottedWord& dotted : dotted_words) {
                if (dotted.word == word) {
                    at_ = end + 1;
                    Token token{dotted.kind, start + 1, {}, {}};
                    if (dotted.kind == TokenKind::logical) {
                        token.value = Value::logical(dotted.truth);
                    }
                    return token;
                }
            }
        }
        // No known word: just the full stop is consumed, so the letters of .XYZ. are read again as
        // an identifier between two unknown tokens.
        at_ = start + 1;
        return {TokenKind::unknown, start + 1, ".", {}};
    }

    Token name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && continues_name(text_[at_])) {
            ++at_;
        }
        // Names are folded to upper case here, so later comparisons need not care about case.
        std::string word = upper_case(std::string(text_.substr(start, at_ - start)));
        if (word == "NIL") {
            return {TokenKind::nil, start + 1, {}, {}};
        }
        return {TokenKind::identifier, start + 1, std::move(word), {}};
    }

    // A view of the caller's text, which must outlive the Lexer. Tokens copy what they keep into
    // strings of their own.
    std::string_view text_;
    // Never passes text_.size(), so substr(at_, n) near the end gives a shorter view instead of
    // throwing.
    std::size_t at_ = 0;
};

} // namespace

std::vector<Token> tokenise(std::string_view text) {
    return Lexer(text).run();
}

} // namespace runtime
