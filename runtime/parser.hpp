#pragma once
// The parser of the language's expressions. Precedence, from the loosest:
//   := += -= *= /=  (right to left)   .OR.   .AND.   .NOT. !   = == != <> # < <= > >= $
//   + -   * / %   ** ^   unary - + ++ --   a[i] a:b alias-> calls x++ x--
// Binary operators of one level group from left to right, so 2 ** 3 ** 2 is 64, and unary
// minus binds tighter than **, so -2 ** 2 is 4. A list in parentheses, (a, b), evaluates each
// in turn and gives the last. {|a, b| x, y} is a code block.
#include "runtime/syntax_tree.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace runtime {

// One expression filling the whole text. Throws RuntimeError.
NodePointer parse_expression(std::string_view text);
// Expressions separated by commas, none at all for an empty text.
std::vector<NodePointer> parse_expression_list(std::string_view text);

// The parser over the tokens of one statement, for the statement parser: it reads expressions
// from where it stands and leaves the rest.
class ExpressionParser {
  public:
    ExpressionParser(std::string_view text, std::vector<Token> tokens);
    ~ExpressionParser();
    ExpressionParser(const ExpressionParser&) = delete;
    ExpressionParser& operator=(const ExpressionParser&) = delete;

    NodePointer expression();
    // An argument of a call: an expression, @name, or nothing.
    NodePointer argument();
    const Token& peek() const;
    const Token& peek_after() const;
    const Token& take();
    bool accept(TokenKind kind);
    std::size_t mark() const;
    void reset(std::size_t mark);
    std::string_view text() const;
    // Throws RuntimeError at the next token.
    [[noreturn]] void fail(std::string message) const;

    class Parser;

  private:
    std::unique_ptr<Parser> parser_;
};

} // namespace runtime
