#pragma once
// The parser of the language's expressions. Precedence, from the loosest:
//   :=  (right to left)   .OR.   .AND.   .NOT. !   = == != <> # < <= > >= $   + -   * / %
//   ** ^   unary - +   a[i] calls
// Binary operators of one level group from left to right, so 2 ** 3 ** 2 is 64, and unary
// minus binds tighter than **, so -2 ** 2 is 4. A list in parentheses, (a, b), evaluates each
// in turn and gives the last.
#include "runtime/syntax_tree.hpp"

#include <string_view>
#include <vector>

namespace runtime {

// One expression filling the whole text. Throws RuntimeError.
NodePointer parse_expression(std::string_view text);
// Expressions separated by commas, none at all for an empty text.
std::vector<NodePointer> parse_expression_list(std::string_view text);

} // namespace runtime
