/*
 * Keeps the SET values in an array indexed by their numbers. One table gives each setting its
 * first value and its kind, and a value from SET is checked and converted by that kind before it
 * is stored. The typed accessors rely on this and read without checking, so code that writes
 * values_ directly must store the right type itself.
 */
#include "runtime/settings.hpp"

#include "runtime/interpreter.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

namespace runtime {

namespace {

// Both ends are allowed: 100 and 2999 pass, 99 and 3000 are refused.
constexpr int first_epoch = 100;
constexpr int last_epoch = 2999;
// Also found at the start of "yyyy", which set_century relies on.
constexpr std::string_view short_year = "yy";
constexpr std::string_view long_year = "yyyy";

// owned_elsewhere marks a setting whose value is not kept here: reading it gives NIL and setting
// it is refused.
enum class Kind { logical, number, text, owned_elsewhere };

// A setting needs its row in defaults(): without one it starts as NIL, and kind_of has SET refuse
// it.
struct Default {
    int number;
    Kind kind;
    Value value;
};

// What a program finds before any SET.
std::vector<Default> defaults() {
    using namespace set_number;
    const auto on = Value::logical(true);
    const auto off = Value::logical(false);
    const auto none = Value::character("");
    return {
        {exact, Kind::logical, off},
        {fixed, Kind::logical, off},
        {decimals, Kind::number, Value::integer(2)},
        {date_format, Kind::text, Value::character("mm/dd/yy")},
        {epoch, Kind::number, Value::integer(1900)},
        {path, Kind::text, none},
        {default_folder, Kind::text, none},
        {exclusive, Kind::logical, on},
        {soft_seek, Kind::logical, off},
        {unique, Kind::logical, off},
        {deleted, Kind::logical, off},
        {cancel, Kind::logical, on},
        {debug, Kind::logical, off},
        {type_ahead, Kind::number, Value::integer(15)},
        {colour, Kind::owned_elsewhere, Value()},
        {cursor, Kind::number, Value::integer(1)},
        {console, Kind::logical, on},
        {alternate, Kind::logical, off},
        {alternate_file, Kind::text, none},
        {device, Kind::text, Value::character("SCREEN")},
        {extra, Kind::logical, off},
        {extra_file, Kind::text, none},
        {printer, Kind::logical, off},
        {print_file, Kind::text, none},
        {margin, Kind::number, Value::integer(0)},
        {bell, Kind::logical, off},
        {confirm, Kind::logical, off},
        {escape, Kind::logical, on},
        {insert, Kind::logical, off},
        {set_number::exit, Kind::logical, off},
        {intensity, Kind::logical, on},
        {scoreboard, Kind::logical, on},
        {delimiters, Kind::logical, off},
        {delimiter_characters, Kind::text, Value::character("::")},
        {wrap, Kind::logical, off},
        {message, Kind::number, Value::integer(0)},
        {message_centre, Kind::logical, off},
    };
}

// A number with no row counts as owned_elsewhere, so checked refuses it.
Kind kind_of(int number) {
    for (const Default& entry : defaults()) {
        if (entry.number == number) {
            return entry.kind;
        }
    }
    return Kind::owned_elsewhere;
}

[[noreturn]] void refuse() {
    throw RuntimeError{"argument error: SET"};
}

std::string upper(std::string_view text) {
    std::string result(text);
    // Through unsigned char, because toupper is undefined for the negative values a plain char may
    // have.
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

// Words match in either case, so "on" gives true, but the whole text must match: "ON " with a
// blank is refused.
Value logical_from(const Value& value) {
    if (value.is_logical()) {
        return value;
    }
    if (value.is_character()) {
        const std::string word = upper(value.as_character());
        if (word == "ON" || word == "OFF") {
            return Value::logical(word == "ON");
        }
    }
    refuse();
}

// Returns the value to store or throws, so a caller that assigns the result keeps the old value on
// a refusal.
Value checked(int number, Kind kind, const Value& value) {
    switch (kind) {
    case Kind::logical: return logical_from(value);
    case Kind::number:
        if (!value.is_numeric()) {
            refuse();
        }
        // Compared before the fraction is dropped, so 2999.5 is refused while 100.5 becomes 100.
        // NaN fails both comparisons and is left to the next check.
        if (number == set_number::epoch &&
            (value.as_numeric().value < first_epoch || value.as_numeric().value > last_epoch)) {
            refuse();
        }
        if (std::isnan(value.as_numeric().value)) {
            refuse();
        }
        // Drops the fraction towards zero and clamps while still a double, since converting a
        // number out of range is undefined: 3.9 gives 3, -3.9 gives -3, and 1e12 gives
        // 2,147,483,647. The result always fits the int that whole() returns.
        return Value::integer(std::int64_t(std::clamp(std::trunc(value.as_numeric().value),
                                                      double(std::numeric_limits<int>::min()),
                                                      double(std::numeric_limits<int>::max()))));
    case Kind::text:
        if (!value.is_character()) {
            refuse();
        }
        return value;
    case Kind::owned_elsewhere: break;
    }
    refuse();
}

} // namespace

Settings::Settings() {
    // Stored by number, so the order of the rows does not matter; slot 0 belongs to no setting and
    // stays NIL.
    for (Default& entry : defaults()) {
        values_[entry.number] = std::move(entry.value);
    }
}

Value Settings::get(int number) const {
    // Keeps the index inside the array and leaves out slot 0.
    if (number < 1 || number > set_number::last) {
        return {};
    }
    return values_[number];
}

void Settings::set(int number, const Value& value) {
    if (number < 1 || number > set_number::last) {
        refuse();
    }
    values_[number] = checked(number, kind_of(number), value);
}

// Clamps instead of refusing: -1 gives 0 and 20 gives 15.
void Settings::set_decimals(int decimals) {
    values_[set_number::decimals] = Value::integer(std::clamp(decimals, 0, 15));
}

bool Settings::century() const {
    return date_format().find(long_year) != std::string::npos;
}

// "mm/dd/yy" becomes "mm/dd/yyyy" and back again. A format without a year is left alone.
void Settings::set_century(bool on) {
    std::string format = date_format();
    const std::size_t at = format.find(short_year);
    // Without the second test, switching on twice would make "yyyy" into "yyyyyy".
    if (at == std::string::npos || century() == on) {
        return;
    }
    if (on) {
        format.replace(at, short_year.size(), long_year);
    } else {
        format.replace(at, long_year.size(), short_year);
    }
    values_[set_number::date_format] = Value::character(format);
}

// The name matches in either case; an unknown one changes nothing.
bool Settings::set_date_style(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> styles[] = {
        {"AMERICAN", "mm/dd/yy"}, {"ANSI", "yy.mm.dd"},   {"BRITISH", "dd/mm/yy"},
        {"FRENCH", "dd/mm/yy"},   {"GERMAN", "dd.mm.yy"}, {"ITALIAN", "dd-mm-yy"},
        {"JAPAN", "yy/mm/dd"},    {"USA", "mm-dd-yy"},
    };
    const std::string wanted = upper(name);
    for (const auto& [style, format] : styles) {
        if (style == wanted) {
            // Read before the format is replaced, because the styles all have two-digit years.
            // From "mm/dd/yyyy", GERMAN first stores "dd.mm.yy", and set_century then makes it
            // "dd.mm.yyyy".
            const bool keep_century = century();
            values_[set_number::date_format] = Value::character(std::string(format));
            set_century(keep_century);
            return true;
        }
    }
    return false;
}

} // namespace runtime
