// The run time's arithmetic functions.
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

// ROUND accepts this many decimals either way, from -15 to 15; a larger request is clamped, not
// refused.
constexpr int most_decimals = 15;

// The argument's own integer flag and decimals decide the form of the result: an integer stays an
// integer, and -2.50 with two decimals gives 2.50 with two.
void absolute(CallContext& call) {
    const double number = required_number(call, 1, "ABS");
    Numeric result = call.argument(1).as_numeric();
    result.value = std::fabs(number);
    result.width = Numeric::unsized;
    call.set_result(result.integer ? Value::integer(std::int64_t(result.value))
                                   : Value::number(result.value, result.decimals));
}

// ROUND(n, nDecimals): half away from zero; negative decimals round to tens, hundreds, ...
void round_number(CallContext& call) {
    const double number = required_number(call, 1, "ROUND");
    // Truncated first, so 2.9 asks for 2 decimals and -2.9 for -2. The clamp comes before the cast
    // because converting a double outside the range of int is undefined.
    const int decimals = int(std::clamp(std::trunc(required_number(call, 2, "ROUND")),
                                        double(-most_decimals), double(most_decimals)));
    // With -2 decimals the scale is 0.01: 1234 becomes 12.34, rounds to 12 and is divided back to
    // 1200.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(number * scale) / scale;
    call.set_result(decimals > 0 ? Value::number(rounded, decimals) : Value::number(rounded, 0));
}

// MAX and MIN take two numbers or two dates.
template <bool larger> Function extreme(std::string name) {
    return [name](CallContext& call) {
        const Value& first = call.argument(1);
        const Value& second = call.argument(2);
        if (first.is_numeric() && second.is_numeric()) {
            // On a tie the first argument wins. The winner is passed on as it stands, so it keeps
            // its own decimals.
            const bool first_wins = larger ? first.as_numeric().value >= second.as_numeric().value
                                           : first.as_numeric().value <= second.as_numeric().value;
            call.set_result(first_wins ? first : second);
        } else if (first.is_date() && second.is_date()) {
            const bool first_wins = larger
                                        ? first.as_date().day_number >= second.as_date().day_number
                                        : first.as_date().day_number <= second.as_date().day_number;
            call.set_result(first_wins ? first : second);
        } else {
            // A number beside a date lands here too, as there is no common order for the two.
            argument_error(name);
        }
    };
}

// MOD(a, b): the remainder takes the sign of the divisor, as the dBASE function did; a divisor
// of 0 gives the dividend.
void modulus(CallContext& call) {
    const double dividend = required_number(call, 1, "MOD");
    const double divisor = required_number(call, 2, "MOD");
    // Tested before fmod, which gives NaN for a divisor of 0.
    if (divisor == 0) {
        call.set_result(call.argument(1));
        return;
    }
    double remainder = std::fmod(dividend, divisor);
    // fmod gives the sign of the dividend, so one divisor is added when the signs differ: MOD(-7,
    // 3) goes from -1 to 2, MOD(7, -3) from 1 to -2. A remainder of 0 is left alone, or MOD(6, -3)
    // would give -3.
    if (remainder != 0 && (remainder < 0) != (divisor < 0)) {
        remainder += divisor;
    }
    // One argument that is not an integer is enough to give the result the run time's decimals.
    const bool whole =
        call.argument(1).as_numeric().integer && call.argument(2).as_numeric().integer;
    call.set_result(whole ? Value::integer(std::int64_t(remainder))
                          : Value::number(remainder, call.runtime().decimals()));
}

// The operation is fixed at compile time; the name is captured for the argument errors.
template <double (*operation)(double)> Function real_function(std::string name) {
    return [name](CallContext& call) {
        const double result = operation(required_number(call, 1, name));
        call.set_result(Value::number(result, call.runtime().decimals()));
    };
}

// A negative square root is 0, as the family's SQRT gives.
double square_root(double x) {
    return x < 0 ? 0 : std::sqrt(x);
}
double exponential(double x) {
    return std::exp(x);
}
double natural_logarithm(double x) {
    return std::log(x);
}

} // namespace

void bind_number_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"ABS", absolute},
        {"ROUND", round_number},
        {"MAX", extreme<true>("MAX")},
        {"MIN", extreme<false>("MIN")},
        {"MOD", modulus},
        {"SQRT", real_function<square_root>("SQRT")},
        {"EXP", real_function<exponential>("EXP")},
        {"LOG", real_function<natural_logarithm>("LOG")},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
