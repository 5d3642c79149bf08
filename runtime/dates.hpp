#pragma once
// Calendar dates as the language shows and reads them: day numbers (Julian days) to and from
// the calendar, the date format of SET DATE ("mm/dd/yy", "dd.mm.yyyy", ...), and the epoch that
// places a two-digit year.
#include "runtime/format.hpp"
#include "runtime/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// 0 for a day the calendar does not have (month 13, February 30th, year 0).
std::int32_t day_number_of(int year, int month, int day);

// The date in the format: "dd", "mm", "yy" and "yyyy" are its fields, anything else is shown
// as it stands. The empty date keeps the separators and blanks the fields.
std::string format_date(Date date, std::string_view format);

// Reads a text in the format, the fields in its order whatever separates them; a two-digit year
// falls in the hundred years from the epoch on. The empty date for a blank text or a day the
// calendar does not have.
Date parse_date(std::string_view text, std::string_view format, int epoch);

// 1 for Sunday to 7 for Saturday; 0 for the empty date.
int day_of_week(Date date);
std::string_view day_name(int day_of_week);
std::string_view month_name(int month);

// YYYYMMDD, eight blanks for the empty date; and back (an empty date for a text that is not
// a day).
std::string date_digits(Date date);
Date date_of_digits(std::string_view digits);

} // namespace runtime
