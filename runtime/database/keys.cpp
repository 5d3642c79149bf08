/*
 * Turns values into the bytes of index keys and record fields, and back. key_of gives each type a
 * text whose byte order is the order of the values, which lets the index compare keys as plain
 * bytes; search_key_of departs from it only for character values. field_value and put_field_value
 * read and write one field within a record. Dates travel as day numbers, 0 being the empty date.
 */
#include "runtime/database/keys.hpp"

#include "runtime/format.hpp"
#include "runtime/interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace runtime::database {

namespace {

constexpr int negative_complement = 92; // '\\': '0' becomes ',' and '.' stays '.'
constexpr std::size_t date_key_length = 8;
constexpr int days_per_month_digits = 100;

std::string padded(std::string text, std::size_t length) {
    // Cuts as well as pads: at length 3, "AB" gains a blank and "ABCD" loses its D.
    text.resize(length, ' ');
    return text;
}

} // namespace

std::int32_t day_number_of(int year, int month, int day) {
    // Gregorian calendar to Julian day numbers (Fliegel and Van Flandern, CACM 11, 1968).
    const std::int64_t a = (14 - month) / 12;
    // The year is counted from March, so that a leap day comes last in it. For 1 January 2000, a =
    // 1, y = 6799 and m = 10, and the sum is 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return std::int32_t(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

std::string numeric_key(double value, std::uint32_t length, std::uint8_t decimals) {
    std::string text = format_number(std::fabs(value), int(length), decimals);
    std::ranges::replace(text, ' ', '0');
    if (value < 0) {
        // With the text 0012.5 for -12.5, the key is ,,+*.' and its first byte ',' (44) sorts
        // below '0' (48). A larger digit gives a smaller byte, so -13 comes before -12.
        for (char& c : text) {
            c = char(negative_complement - c);
        }
    }
    return text;
}

std::string date_key(Date date) {
    if (date.day_number == 0) {
        return std::string(date_key_length, ' ');
    }
    const CalendarDay day = calendar_day_of(date.day_number);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.year % 10000, day.month, day.day);
    return text;
}

Date date_of_key(std::string_view text) {
    // The length test has to come first, as the digit test reads eight bytes. A blank date fails
    // the digit test and so gives the empty date.
    if (text.size() < date_key_length ||
        !std::all_of(text.begin(), text.begin() + date_key_length,
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    const int whole = std::atoi(std::string(text.substr(0, date_key_length)).c_str());
    const int year = whole / (days_per_month_digits * days_per_month_digits);
    const int month = whole / days_per_month_digits % days_per_month_digits;
    const int day = whole % days_per_month_digits;
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    return Date{day_number_of(year, month, day)};
}

std::string key_of(const Value& value, std::uint16_t length, std::uint8_t decimals) {
    switch (value.type()) {
    case Type::character: return padded(value.as_character(), length);
    case Type::numeric: return numeric_key(value.as_numeric().value, length, decimals);
    case Type::date: return padded(date_key(value.as_date()), length);
    case Type::logical: return padded(value.as_logical() ? "T" : "F", length);
    default: break;
    }
    throw RuntimeError("a key must be character, numeric, date or logical");
}

std::string search_key_of(const Value& value, std::uint16_t length, std::uint8_t decimals) {
    // Not padded, so that a short text matches every key that begins with it; a text longer than
    // the key is cut, or it could equal none.
    if (value.is_character()) {
        return value.as_character().substr(0, length);
    }
    return key_of(value, length, decimals);
}

Value field_value(const Field& field, std::string_view record) {
    const std::string_view bytes = record.substr(field.offset, field.length);
    switch (field.type) {
    case FieldType::character: return Value::character(std::string(bytes));
    case FieldType::numeric: {
        const std::string text(bytes);
        // strtod needs the terminating zero that the copy has and a view into the record lacks; a
        // blank field reads as 0.
        const double number = std::strtod(text.c_str(), nullptr);
        if (field.decimals == 0) {
            return Value::integer(std::int64_t(number), int(field.length));
        }
        return Value::number(number, field.decimals, int(field.length));
    }
    case FieldType::date: return Value::date(date_of_key(bytes).day_number);
    case FieldType::logical: {
        const char c = bytes.empty() ? ' ' : bytes[0];
        return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case FieldType::memo: break;
    }
    return Value::character(std::string(bytes));
}

void put_field_value(const Field& field, const Value& value, std::string& record) {
    std::string bytes;
    bool fits = false;
    switch (field.type) {
    case FieldType::character:
    case FieldType::memo:
        fits = value.is_character();
        if (fits) {
            bytes = padded(value.as_character(), field.length);
        }
        break;
    case FieldType::numeric:
        fits = value.is_numeric();
        if (fits) {
            bytes = format_number(value.as_numeric().value, int(field.length), field.decimals);
        }
        break;
    case FieldType::date:
        fits = value.is_date();
        if (fits) {
            bytes = date_key(value.as_date());
        }
        break;
    case FieldType::logical:
        fits = value.is_logical();
        if (fits) {
            bytes = value.as_logical() ? "T" : "F";
        }
        break;
    }
    if (!fits) {
        throw RuntimeError("data type error: field " + field.name);
    }
    // The record keeps its size only if bytes is as long as the field. Dates give 8 bytes and
    // logicals 1, so their fields must have those lengths, or the fields behind them would shift.
    record.replace(field.offset, field.length, bytes);
}

} // namespace runtime::database
