/*
 * Turns values into the text shown for them, and reads a number back from the start of a text.
 * Numbers pass through two overloads: the one taking a Numeric settles width and decimals, then
 * the other rounds, signs, checks the fit and pads on the left. display_text picks the form by the
 * value's type, and a date goes from its day number through calendar_day_of to two-digit parts. No
 * function here keeps state between calls.
 */
#include "runtime/format.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace runtime {

namespace {

// Beyond this the scaled digits are no longer exact in a double.
constexpr double largest_exact_scaled = 1e15;
constexpr int most_decimals = 15;
constexpr int years_per_century = 100;

std::string asterisks(int width) {
    return std::string(std::size_t(width), '*');
}

// The digits of |value| rounded half away from zero, with the point before the last decimals.
std::string rounded_digits(double magnitude, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::round(magnitude * scale);
    if (scaled >= largest_exact_scaled) {
        // Room for the longest finite double: 309 whole digits, the point and the 15 decimals
        // format_number allows at most.
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
        return text;
    }
    std::string digits = std::to_string(std::int64_t(scaled));
    if (decimals == 0) {
        return digits;
    }
    // Zeros in front leave one digit before the point: 0.05 with 2 decimals scales to 5, becomes
    // 005 and then 0.05.
    if (digits.size() <= std::size_t(decimals)) {
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - std::size_t(decimals), ".");
    return digits;
}

// Tells whether only zeros would be shown, so that -0.004 with 2 decimals comes out as 0.00 and
// not as -0.00.
bool rounds_to_zero(double magnitude, int decimals) {
    return std::round(magnitude * std::pow(10.0, decimals)) == 0;
}

// The remainder drops the century of a year, 1999 giving 99; months and days are below 100 and
// pass unchanged.
std::string two_digits(int number) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", number % years_per_century);
    return text;
}

} // namespace

std::string format_number(double value, int width, int decimals) {
    decimals = std::clamp(decimals, 0, most_decimals);
    if (width < 1) {
        width = default_number_width;
    }
    // A NaN would slip past the size test in rounded_digits and reach a conversion to integer that
    // is undefined for it.
    if (!std::isfinite(value)) {
        return asterisks(width);
    }
    const double magnitude = std::fabs(value);
    std::string text = rounded_digits(magnitude, decimals);
    if (value < 0 && !rounds_to_zero(magnitude, decimals)) {
        text.insert(0, "-");
    }
    // Sign and point count towards the width: -12.346 with 2 decimals is -12.35, so width 6 takes
    // it and width 5 gives five asterisks.
    if (text.size() > std::size_t(width)) {
        return asterisks(width);
    }
    return std::string(std::size_t(width) - text.size(), ' ') + text;
}

std::string format_number(const Numeric& number) {
    const int decimals = number.integer ? 0 : number.decimals;
    int width = number.width;
    if (width == Numeric::unsized) {
        // The extra place is for the point: 2 decimals give 13, while 0 decimals stay at 10.
        width = default_number_width + (decimals > 0 ? decimals + 1 : 0);
    }
    return format_number(number.value, width, decimals);
}

std::string format_date(Date date) {
    if (date.day_number == 0) {
        return "  /  /  ";
    }
    const CalendarDay day = calendar_day_of(date.day_number);
    return two_digits(day.month) + "/" + two_digits(day.day) + "/" + two_digits(day.year);
}

std::string display_text(const Value& value) {
    switch (value.type()) {
    case Type::character: return value.as_character();
    case Type::numeric: return format_number(value.as_numeric());
    case Type::logical: return value.as_logical() ? ".T." : ".F.";
    case Type::date: return format_date(value.as_date());
    case Type::array: return "{...}";
    case Type::block: return "{||...}";
    case Type::object: return "{" + value.as_object()->class_name + " object}";
    case Type::nil: break;
    }
    return "NIL";
}

Value read_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    const auto digits_from = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        return end;
    };
    at = digits_from(at);
    int decimals = 0;
    if (at < text.size() && text[at] == '.') {
        const std::size_t end = digits_from(at + 1);
        decimals = int(end - at - 1);
        at = end;
    }
    // strtod sees just the sign, digits and point found above, so 1e5 reads as 1; with no digits
    // it gives 0.
    const std::string number(text.substr(start, at - start));
    const double value = std::strtod(number.c_str(), nullptr);
    // The limit keeps the conversion to integer in range. A text such as "12." has a point and so
    // stays a number with 0 decimals.
    if (number.find('.') == std::string::npos && std::fabs(value) < largest_exact_scaled) {
        return Value::integer(std::int64_t(value));
    }
    return Value::number(value, decimals);
}

// Julian day numbers to the Gregorian calendar (Fliegel and Van Flandern, CACM 11, 1968).
CalendarDay calendar_day_of(std::int32_t day_number) {
    // Years are counted from March, so a leap day falls at the end: m is 0 for March and 10 for
    // January. Day 2451545 gives b 67, d 99, e 306 and m 10, hence 1 January 2000. 64 bits keep 4
    // * a from overflowing.
    const std::int64_t a = std::int64_t(day_number) + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {int(100 * b + d - 4800 + m / 10), int(m + 3 - 12 * (m / 10)),
            int(e - (153 * m + 2) / 5 + 1)};
}

} // namespace runtime
