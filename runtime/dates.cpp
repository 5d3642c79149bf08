/*
 * Converts between Julian day numbers, calendar days and texts. A format is first split into
 * fields with their places; showing a date overwrites those places with digits, and reading one
 * takes a number from the text for each field in the same order. Both readers end in
 * day_number_of, whose 0 for an impossible day is also the empty date, so bad input comes out as
 * an empty date rather than an error.
 */
#include "runtime/dates.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

namespace runtime {

namespace {

constexpr int months_per_year = 12;
constexpr int days_per_week = 7;
constexpr int years_per_century = 100;

enum class Field { day, month, year };

struct FieldPlace {
    Field field;
    std::size_t at;
    std::size_t width;
};

// `letters` must be lower case, since just the format's side is lowered. `at` must not lie past
// the format's end, or the unsigned subtraction wraps.
bool starts_with_letters(std::string_view format, std::size_t at, std::string_view letters) {
    if (format.size() - at < letters.size()) {
        return false;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(format[at + i])) != letters[i]) {
            return false;
        }
    }
    return true;
}

// The fields of a format in their order, with where each stands.
std::vector<FieldPlace> fields_of(std::string_view format) {
    std::vector<FieldPlace> fields;
    for (std::size_t at = 0; at < format.size();) {
        // Tested before "yy", or a four-digit year would be taken as two two-digit fields.
        if (starts_with_letters(format, at, "yyyy")) {
            fields.push_back({Field::year, at, 4});
        } else if (starts_with_letters(format, at, "yy")) {
            fields.push_back({Field::year, at, 2});
        } else if (starts_with_letters(format, at, "mm")) {
            fields.push_back({Field::month, at, 2});
        } else if (starts_with_letters(format, at, "dd")) {
            fields.push_back({Field::day, at, 2});
        } else {
            ++at;
            continue;
        }
        at += fields.back().width;
    }
    return fields;
}

std::string digits(int number, std::size_t width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", int(width), number);
    const std::string all = text;
    // The last digits are kept: 1995 in two places gives "95", while 7 was padded to "07".
    return all.substr(all.size() - width);
}

int field_value(const CalendarDay& day, Field field) {
    switch (field) {
    case Field::day: return day.day;
    case Field::month: return day.month;
    case Field::year: return day.year;
    }
    return 0;
}

// The whole numbers of a text in their order, whatever separates them.
std::vector<int> numbers_in(std::string_view text, const std::vector<FieldPlace>& fields) {
    std::vector<int> numbers;
    std::size_t at = 0;
    for (const FieldPlace& place : fields) {
        while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        std::size_t end = at;
        // Two digits more than the field's width may be taken, so "12/25/1995" reads whole under
        // "mm/dd/yy". The bound also keeps a number to six digits, which std::stoi can hold.
        while (end < text.size() && end - at < place.width + 2 &&
               std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // The list then comes out shorter than the fields, which is how parse_date notices the
        // missing number.
        if (end == at) {
            break;
        }
        numbers.push_back(std::stoi(std::string(text.substr(at, end - at))));
        at = end;
    }
    return numbers;
}

int year_from_epoch(int year, int epoch) {
    // With epoch 1930 the century is 1900: 30 gives 1930, but 29 gives 1929, before the epoch, and
    // so becomes 2029.
    const int century = epoch / years_per_century * years_per_century;
    const int candidate = century + year;
    return candidate < epoch ? candidate + years_per_century : candidate;
}

} // namespace

// The inverse of calendar_day_of (Fliegel and Van Flandern, CACM 11, 1968).
std::int32_t day_number_of(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > months_per_year || day < 1) {
        return 0;
    }
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the year's end. 1 January 2000 has a = 1, y = 6799 and m = 10, and gives 2451545.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = std::int64_t(year) + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    const std::int64_t number =
        day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    // The day had no upper check above. 30 February comes back as a day in March, so comparing day
    // and month refuses it.
    const CalendarDay back = calendar_day_of(std::int32_t(number));
    return back.day == day && back.month == month ? std::int32_t(number) : 0;
}

std::string format_date(Date date, std::string_view format) {
    std::string text(format);
    const CalendarDay day = calendar_day_of(date.day_number);
    for (const FieldPlace& place : fields_of(format)) {
        const std::string shown = date.day_number == 0
                                      ? std::string(place.width, ' ')
                                      : digits(field_value(day, place.field), place.width);
        // The replacement has the field's own width, so the places of later fields stay right.
        text.replace(place.at, place.width, shown);
    }
    return text;
}

Date parse_date(std::string_view text, std::string_view format, int epoch) {
    const std::vector<FieldPlace> fields = fields_of(format);
    const std::vector<int> numbers = numbers_in(text, fields);
    if (numbers.size() != fields.size() || fields.empty()) {
        return {};
    }
    CalendarDay day;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        switch (fields[i].field) {
        case Field::day: day.day = numbers[i]; break;
        case Field::month: day.month = numbers[i]; break;
        case Field::year:
            // The test is on the number, not the field's width: 95 is placed by the epoch under
            // "yyyy" too.
            day.year =
                numbers[i] < years_per_century ? year_from_epoch(numbers[i], epoch) : numbers[i];
            break;
        }
    }
    return {day_number_of(day.year, day.month, day.day)};
}

int day_of_week(Date date) {
    // Day 2451545 would leave 6 below and give 7, a Saturday; 0 is kept apart because it means no
    // date.
    if (date.day_number == 0) {
        return 0;
    }
    // Julian day 0 was a Monday.
    return int((date.day_number + 1) % days_per_week) + 1;
}

std::string_view day_name(int day_of_week) {
    static constexpr std::array<std::string_view, days_per_week> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return day_of_week >= 1 && day_of_week <= days_per_week ? names[std::size_t(day_of_week - 1)]
                                                            : std::string_view();
}

std::string_view month_name(int month) {
    static constexpr std::array<std::string_view, months_per_year> names = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= months_per_year ? names[std::size_t(month - 1)]
                                                  : std::string_view();
}

std::string date_digits(Date date) {
    if (date.day_number == 0) {
        return std::string(8, ' ');
    }
    const CalendarDay day = calendar_day_of(date.day_number);
    // Year first and fixed widths make these texts sort in date order, the blanks of the empty
    // date in front.
    return digits(day.year, 4) + digits(day.month, 2) + digits(day.day, 2);
}

Date date_of_digits(std::string_view text) {
    if (text.size() < 8) {
        return {};
    }
    // Eight blanks fail here and so give back the empty date. The check also keeps std::stoi from
    // throwing; text after the eighth character is ignored.
    for (std::size_t i = 0; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return {};
        }
    }
    const auto number = [&](std::size_t at, std::size_t width) {
        return std::stoi(std::string(text.substr(at, width)));
    };
    return {day_number_of(number(0, 4), number(4, 2), number(6, 2))};
}

} // namespace runtime
