#pragma once
// The operators of the language on values. Each throws RuntimeError (without a place; the
// evaluator adds it) for operands of the wrong types.
//
// Strings compare as with SET EXACT OFF: `=` and the orderings look only at as many characters
// of the left side as the right side has, so "ABC" = "AB" and "ABC" = "" are true while
// "AB" = "ABC" is false; `==` compares exactly.
#include "runtime/lexer.hpp"
#include "runtime/value.hpp"

namespace runtime {

// The longest character value.
inline constexpr std::size_t longest_string = 0xFFFF;

// A character value; throws RuntimeError "string too long" past longest_string.
Value checked_character(std::string text);

// SET EXACT: OFF compares as described above, ON compares the whole texts less their trailing
// blanks ("AB" = "AB  " but "ABC" = "AB" is false). `==` is exact either way.
enum class StringComparison { prefix, exact };

// A binary operator other than .AND. and .OR. (which the evaluator short-circuits).
// `decimals` is the decimals setting, for results of / and **.
Value apply_binary(TokenKind operation, const Value& left, const Value& right, int decimals,
                   StringComparison comparison = StringComparison::prefix);
// Unary minus and plus.
Value apply_sign(TokenKind operation, const Value& operand);

} // namespace runtime
