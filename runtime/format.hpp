#pragma once
// How values are shown: STR, the output of ? and ??, and VAL's reading of numbers.
#include "runtime/value.hpp"

#include <string>
#include <string_view>

namespace runtime {

// The width STR gives the whole part of a number that nobody sized.
inline constexpr int default_number_width = 10;

// STR(n): a sized number in its width; an unsized one in 10 places plus the point and its
// decimals. Rounded half away from zero; a number that does not fit gives asterisks.
std::string format_number(const Numeric& number);
// STR(n, width, decimals).
std::string format_number(double value, int width, int decimals);

// MM/DD/YY; blanks and slashes for the empty date.
std::string format_date(Date date);

// What ? and ?? show of a value.
std::string display_text(const Value& value);

// VAL: the number at the start of a text (after blanks), 0 when there is none; its decimals are
// the digits after the point.
Value read_number(std::string_view text);

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};
CalendarDay calendar_day_of(std::int32_t day_number);

} // namespace runtime
