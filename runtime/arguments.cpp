/*
 * Checks and converts the arguments of built-in functions, so that a function gets a usable value
 * or a RuntimeError with its name is thrown. The required readers test the type first; the
 * optional ones ask is_passed and then go through the required reader, so a value of the wrong
 * type is an error even where a fallback exists.
 */
#include "runtime/arguments.hpp"

#include "runtime/errors.hpp"
#include "runtime/operators.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runtime {

void argument_error(std::string_view function) {
    throw RuntimeError{"argument error: " + std::string(function)};
}

bool is_passed(const CallContext& call, int n) {
    return call.argument_count() >= n && !call.argument(n).is_nil();
}

// The reference is to the argument's own text, so it must not be used after the argument is gone.
const std::string& required_text(const CallContext& call, int n, std::string_view function) {
    if (!call.argument(n).is_character()) {
        argument_error(function);
    }
    return call.argument(n).as_character();
}

// Not-a-number has no count, place or code, so it is refused as a wrong type is.
double required_number(const CallContext& call, int n, std::string_view function) {
    if (!call.argument(n).is_numeric() || std::isnan(call.argument(n).as_numeric().value)) {
        argument_error(function);
    }
    return call.argument(n).as_numeric().value;
}

double number_or(const CallContext& call, int n, double fallback, std::string_view function) {
    return is_passed(call, n) ? required_number(call, n, function) : fallback;
}

int clamped_whole(double number) {
    constexpr double lowest = double(std::numeric_limits<int>::min());
    constexpr double highest = double(std::numeric_limits<int>::max());
    // Clamped before the cast, since converting a double outside int's range is undefined: 1e12
    // gives 2,147,483,647 and -3.9 gives -3.
    return std::isnan(number) ? 0 : int(std::clamp(std::trunc(number), lowest, highest));
}

int required_whole(const CallContext& call, int n, std::string_view function) {
    return clamped_whole(required_number(call, n, function));
}

int whole_or(const CallContext& call, int n, int fallback, std::string_view function) {
    return is_passed(call, n) ? required_whole(call, n, function) : fallback;
}

std::size_t character_count(const CallContext& call, int n, std::string_view function) {
    const double value = std::trunc(required_number(call, n, function));
    // The limit is applied while the value is still a double, so even infinity becomes a count
    // that size_t can hold.
    return value <= 0 ? 0 : std::size_t(std::min(value, double(longest_string + 1)));
}

} // namespace runtime
