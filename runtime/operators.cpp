/*
 * Computes one binary or sign operator on values that are already evaluated. apply_binary picks a
 * handler from the token; for plus and minus, addition picks again from the operand types, sending
 * two numbers to arithmetic, joining two strings and leaving the remaining pairs to
 * date_arithmetic, which rejects what it cannot combine. The orderings and loose equality rest on
 * order_of, with nil settled beforehand for equality. No state is kept between calls, and a
 * refused operand leaves as a RuntimeError carrying the operator's spelling.
 */
#include "runtime/operators.hpp"

#include "runtime/errors.hpp"

#include <cmath>
#include <compare>

namespace runtime {

namespace {

std::string spelling(TokenKind operation) {
    switch (operation) {
    case TokenKind::plus: return "+";
    case TokenKind::minus: return "-";
    case TokenKind::times: return "*";
    case TokenKind::divide: return "/";
    case TokenKind::modulo: return "%";
    case TokenKind::power: return "**";
    case TokenKind::equal: return "=";
    case TokenKind::exactly_equal: return "==";
    case TokenKind::not_equal: return "!=";
    case TokenKind::less: return "<";
    case TokenKind::less_equal: return "<=";
    case TokenKind::greater: return ">";
    case TokenKind::greater_equal: return ">=";
    case TokenKind::contained_in: return "$";
    default: return "operator";
    }
}

[[noreturn]] void argument_error(TokenKind operation) {
    throw RuntimeError{"argument error: " + spelling(operation)};
}

// The caller must have checked the value with stays_integer before passing integer as true:
// casting an infinite, NaN or out-of-range double to a 64-bit integer is undefined. Decimals are
// dropped for an integer.
Value number(double value, bool integer, int decimals) {
    if (integer) {
        return Value::integer(std::int64_t(value));
    }
    return Value::number(value, decimals);
}

// Whole results of whole operands stay integers while a double holds them exactly.
bool stays_integer(const Numeric& left, const Numeric& right, double result) {
    // Two integers can still give a fraction: 6 / 2 = 3 passes the last test and stays an integer,
    // while 7 / 2 = 3.5 fails it and becomes a number with decimals.
    return left.integer && right.integer && std::isfinite(result) &&
           std::fabs(result) <= largest_exact_integer && result == std::trunc(result);
}

// Works in doubles even for two integers and decides the result's kind at the end. A sum,
// difference or remainder takes the larger count of decimals, a product the sum of both (1.25 *
// 0.5 = 0.625, three decimals), a quotient or power the setting passed in.
Value arithmetic(TokenKind operation, const Numeric& left, const Numeric& right, int decimals) {
    const double a = left.value;
    const double b = right.value;
    // An integer counts as having no decimals, whatever its decimals field holds.
    const int wider =
        std::max(left.integer ? 0 : left.decimals, right.integer ? 0 : right.decimals);
    double result = 0;
    int result_decimals = wider;
    switch (operation) {
    case TokenKind::plus: result = a + b; break;
    case TokenKind::minus: result = a - b; break;
    case TokenKind::times:
        result = a * b;
        result_decimals = (left.integer ? 0 : left.decimals) + (right.integer ? 0 : right.decimals);
        break;
    case TokenKind::divide:
    case TokenKind::modulo:
        // Tested ahead of both operations, since in doubles a / 0 would give infinity or NaN and
        // fmod NaN instead of an error.
        if (b == 0) {
            throw RuntimeError{"zero divide"};
        }
        // fmod gives the remainder the sign of the left side: -7 % 3 is -1.
        result = operation == TokenKind::divide ? a / b : std::fmod(a, b);
        result_decimals = operation == TokenKind::divide ? decimals : wider;
        break;
    case TokenKind::power:
        // pow can return infinity or NaN, as for -8 ** 0.5; the finite test in stays_integer keeps
        // such a result away from the integer cast.
        result = std::pow(a, b);
        result_decimals = decimals;
        break;
    default: argument_error(operation);
    }
    return number(result, stays_integer(left, right, result), result_decimals);
}

// Date arithmetic: date + days, days + date, date - days, date - date.
Value date_arithmetic(TokenKind operation, const Value& left, const Value& right) {
    // Further than this from a date leaves the calendar.
    constexpr double farthest_days = 1e8;
    // A fraction of a day is cut off toward zero, so 1.9 counts as 1 and -1.9 as -1.
    const auto days = [operation](const Value& value) {
        const double count = std::trunc(value.as_numeric().value);
        // Written as a negated "less than" so that NaN, which fails every comparison, is refused
        // as well.
        if (!(std::fabs(count) < farthest_days)) {
            argument_error(operation);
        }
        return std::int64_t(count);
    };
    if (operation == TokenKind::plus && left.is_date() && right.is_numeric()) {
        return Value::date(std::int32_t(left.as_date().day_number + days(right)));
    }
    // Only plus takes the date on the right of a number; a number minus a date falls through to
    // the error.
    if (operation == TokenKind::plus && left.is_numeric() && right.is_date()) {
        return Value::date(std::int32_t(right.as_date().day_number + days(left)));
    }
    if (operation == TokenKind::minus && left.is_date() && right.is_numeric()) {
        return Value::date(std::int32_t(left.as_date().day_number - days(right)));
    }
    // The difference is a signed count of days, negative when the left date is the earlier one.
    if (operation == TokenKind::minus && left.is_date() && right.is_date()) {
        return Value::integer(left.as_date().day_number - right.as_date().day_number);
    }
    argument_error(operation);
}

// The language's string minus: the trailing blanks of the left side go to the end.
std::string join_trimmed(const std::string& left, const std::string& right) {
    // For an empty or all-blank text find_last_not_of returns npos, and adding 1 wraps it to 0, so
    // nothing is kept. "AB  " minus "CD" keeps 2 characters and gives "ABCD  ", as long as both
    // sides together.
    const std::size_t kept = left.find_last_not_of(' ') + 1;
    return left.substr(0, kept) + right + std::string(left.size() - kept, ' ');
}

// The view points into text, which must outlive it. All blanks give an empty view.
std::string_view without_trailing_blanks(const std::string& text) {
    return std::string_view(text).substr(0, text.find_last_not_of(' ') + 1);
}

// Under SET EXACT OFF the left side counts only as far as the right side goes; under ON both
// count whole, less their trailing blanks.
std::strong_ordering compare_strings(const std::string& left, const std::string& right,
                                     StringComparison comparison) {
    const bool exact = comparison == StringComparison::exact;
    // substr stops at the end of a shorter left side, so "AB" against "ABC" is compared whole and
    // comes out less.
    const std::string_view compared =
        exact ? without_trailing_blanks(left) : std::string_view(left).substr(0, right.size());
    const int order = compared.compare(exact ? without_trailing_blanks(right) : right);
    return order < 0   ? std::strong_ordering::less
           : order > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
}

// The order is partial because NaN compares as unordered, which makes =, < and > all false. Values
// of different types, and types without an order such as nil, raise the argument error.
std::partial_ordering order_of(TokenKind operation, const Value& left, const Value& right,
                               StringComparison comparison = StringComparison::prefix) {
    if (left.type() != right.type()) {
        argument_error(operation);
    }
    switch (left.type()) {
    case Type::character:
        return compare_strings(left.as_character(), right.as_character(), comparison);
    case Type::numeric: return left.as_numeric().value <=> right.as_numeric().value;
    case Type::date: return left.as_date().day_number <=> right.as_date().day_number;
    case Type::logical: return left.as_logical() <=> right.as_logical();
    default: argument_error(operation);
    }
}

// Nil equals only nil and can be compared with a value of any type without an error. Strings count
// every character, trailing blanks too, so "AB" == "AB " is false; other pairs of unlike type
// still throw from order_of.
bool exactly_equal(const Value& left, const Value& right) {
    if (left.is_nil() || right.is_nil()) {
        return left.is_nil() && right.is_nil();
    }
    if (left.is_array() && right.is_array()) {
        return left.as_array() == right.as_array();
    }
    if (left.is_character() && right.is_character()) {
        return left.as_character() == right.as_character();
    }
    return order_of(TokenKind::exactly_equal, left, right) == 0;
}

// Arrays get no case of their own here, unlike in exactly_equal, so order_of rejects them. The
// operation is passed along to let the error name = or != as written.
bool loosely_equal(TokenKind operation, const Value& left, const Value& right,
                   StringComparison comparison) {
    if (left.is_nil() || right.is_nil()) {
        return left.is_nil() && right.is_nil();
    }
    return order_of(operation, left, right, comparison) == 0;
}

// The left side is the text looked for: "B" $ "ABC" is true, and case matters.
bool contained_in(const Value& left, const Value& right) {
    if (!left.is_character() || !right.is_character()) {
        argument_error(TokenKind::contained_in);
    }
    // An empty text is found nowhere.
    return !left.as_character().empty() &&
           right.as_character().find(left.as_character()) != std::string::npos;
}

Value addition(TokenKind operation, const Value& left, const Value& right, int decimals) {
    if (left.is_numeric() && right.is_numeric()) {
        return arithmetic(operation, left.as_numeric(), right.as_numeric(), decimals);
    }
    if (left.is_character() && right.is_character()) {
        // Both joins give the same length, since minus only moves blanks, so one length check
        // serves the two.
        return checked_character(operation == TokenKind::plus
                                     ? left.as_character() + right.as_character()
                                     : join_trimmed(left.as_character(), right.as_character()));
    }
    return date_arithmetic(operation, left, right);
}

} // namespace

Value apply_binary(TokenKind operation, const Value& left, const Value& right, int decimals,
                   StringComparison comparison) {
    switch (operation) {
    case TokenKind::plus:
    case TokenKind::minus: return addition(operation, left, right, decimals);
    case TokenKind::times:
    case TokenKind::divide:
    case TokenKind::modulo:
    case TokenKind::power:
        if (!left.is_numeric() || !right.is_numeric()) {
            argument_error(operation);
        }
        return arithmetic(operation, left.as_numeric(), right.as_numeric(), decimals);
    case TokenKind::exactly_equal: return Value::logical(exactly_equal(left, right));
    case TokenKind::equal: return Value::logical(loosely_equal(operation, left, right, comparison));
    // Being the negation of =, this follows the same prefix rule: "ABC" != "AB" is false with SET
    // EXACT OFF.
    case TokenKind::not_equal:
        return Value::logical(!loosely_equal(operation, left, right, comparison));
    case TokenKind::less: return Value::logical(order_of(operation, left, right, comparison) < 0);
    case TokenKind::less_equal:
        return Value::logical(order_of(operation, left, right, comparison) <= 0);
    case TokenKind::greater:
        return Value::logical(order_of(operation, left, right, comparison) > 0);
    case TokenKind::greater_equal:
        return Value::logical(order_of(operation, left, right, comparison) >= 0);
    case TokenKind::contained_in: return Value::logical(contained_in(left, right));
    default: argument_error(operation);
    }
}

Value apply_sign(TokenKind operation, const Value& operand) {
    if (!operand.is_numeric()) {
        argument_error(operation);
    }
    // Works on a copy, leaving the operand as it was.
    Numeric result = operand.as_numeric();
    if (operation == TokenKind::minus) {
        result.value = -result.value;
    }
    result.width = Numeric::unsized;
    return result.integer ? Value::integer(std::int64_t(result.value))
                          : Value::number(result.value, result.decimals);
}

// The limit itself is allowed: 65535 characters pass and 65536 throw.
Value checked_character(std::string text) {
    if (text.size() > longest_string) {
        throw RuntimeError{"string too long"};
    }
    return Value::character(std::move(text));
}

} // namespace runtime
