// The run time's date and time functions: today and the time of day from DOS (functions 2Ah
// and 2Ch), and dates in and out of texts by SET DATE, SET CENTURY and SET EPOCH.
#include "guest/dos_calls.hpp"
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/dates.hpp"
#include "runtime/extend.hpp"
#include "runtime/runtime.hpp"

#include <cstdio>

namespace runtime {

namespace {

constexpr int seconds_per_minute = 60;
constexpr int seconds_per_hour = 3600;
constexpr double hundredths_per_second = 100.0;
constexpr int seconds_decimals = 2;

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

// The function number goes in AH, and the same register set comes back holding the answer, so
// callers read their results from the returned copy.
guest::Registers dos_call(Runtime& runtime, std::uint8_t function) {
    guest::Registers registers;
    registers.set_ah(function);
    guest::Dos(runtime.cpu()).call(registers);
    return registers;
}

// Function 2Ch answers with hours in CH, minutes in CL, seconds in DH and hundredths in DL, the
// order of the fields in TimeOfDay.
TimeOfDay time_of_day(Runtime& runtime) {
    const guest::Registers registers = dos_call(runtime, guest::dos_function::get_time);
    return {registers.ch(), registers.cl(), registers.dh(), registers.dl()};
}

void today(CallContext& call) {
    const guest::Registers registers = dos_call(call.runtime(), guest::dos_function::get_date);
    // Function 2Ah gives the full year in CX, the month in DH and the day in DL.
    call.set_result(Value::date(day_number_of(registers.cx, registers.dh(), registers.dl())));
}

void time(CallContext& call) {
    const TimeOfDay now = time_of_day(call.runtime());
    char text[16];
    // The remainders hold each part to two digits, so the text is eight characters and its
    // terminator, well within the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hours % 100, now.minutes % 100,
                  now.seconds % 100);
    call.set_result(Value::character(text));
}

void seconds(CallContext& call) {
    const TimeOfDay now = time_of_day(call.runtime());
    // The whole parts add up as integers; dividing by a double keeps the fraction. 13:05:09.50
    // gives 46800 + 300 + 9 + 0.5 = 47109.5.
    const double value = now.hours * seconds_per_hour + now.minutes * seconds_per_minute +
                         now.seconds + now.hundredths / hundredths_per_second;
    call.set_result(Value::number(value, seconds_decimals));
}

// The type is checked before as_date, and a wrong one is reported under the name of the function
// the program called.
Date required_date(const CallContext& call, int n, std::string_view name) {
    if (!call.argument(n).is_date()) {
        argument_error(name);
    }
    return call.argument(n).as_date();
}

// The format and epoch are read at each call, so the same text can give another date after SET
// DATE or SET EPOCH.
void character_to_date(CallContext& call) {
    const Settings& settings = call.runtime().settings();
    call.set_result(Value::date(
        parse_date(required_text(call, 1, "CTOD"), settings.date_format(), settings.epoch())
            .day_number));
}

void date_to_character(CallContext& call) {
    const Date date = required_date(call, 1, "DTOC");
    call.set_result(Value::character(format_date(date, call.runtime().settings().date_format())));
}

// Unlike DTOC, this consults no settings, so SET DATE and SET CENTURY leave its result alone.
void date_to_digits(CallContext& call) {
    call.set_result(Value::character(date_digits(required_date(call, 1, "DTOS"))));
}

void digits_to_date(CallContext& call) {
    call.set_result(Value::date(date_of_digits(required_text(call, 1, "STOD")).day_number));
}

// Day number 0 gives 0 for any field and is never passed to calendar_day_of.
int calendar_field(Date date, int CalendarDay::*field) {
    return date.day_number == 0 ? 0 : calendar_day_of(date.day_number).*field;
}

template <int CalendarDay::*field> Function date_part(std::string name) {
    // The name is captured by value because the returned function outlives this call and its
    // parameter.
    return [name](CallContext& call) {
        call.set_result(Value::integer(calendar_field(required_date(call, 1, name), field)));
    };
}

void day_of_week_number(CallContext& call) {
    call.set_result(Value::integer(day_of_week(required_date(call, 1, "DOW"))));
}

void day_of_week_name(CallContext& call) {
    const int day = day_of_week(required_date(call, 1, "CDOW"));
    call.set_result(Value::character(std::string(day_name(day))));
}

void month_of_year_name(CallContext& call) {
    // Day number 0 makes the month 0 here, so month_name must accept 0 as well as 1 to 12.
    const int month = calendar_field(required_date(call, 1, "CMONTH"), &CalendarDay::month);
    call.set_result(Value::character(std::string(month_name(month))));
}

// SET CENTURY ON|OFF.
void set_century(CallContext& call) {
    // Only a logical is accepted; a missing argument is an error, not a request for the present
    // setting.
    if (!call.argument(1).is_logical()) {
        argument_error("__SETCENTURY");
    }
    call.runtime().settings().set_century(call.argument(1).as_logical());
}

// SET DATE [TO] AMERICAN, ANSI, BRITISH, FRENCH, GERMAN, ITALIAN, JAPAN or USA.
void set_date_style(CallContext& call) {
    // A style name the settings turn down is reported as an argument error.
    if (!call.runtime().settings().set_date_style(required_text(call, 1, "__SETDATE"))) {
        argument_error("__SETDATE");
    }
}

} // namespace

void bind_date_builtins(SymbolTable& symbols) {
    // The text given to date_part serves only its error report and should match the entry's name.
    const BuiltinEntry family[] = {
        {"DATE", today},
        {"TIME", time},
        {"SECONDS", seconds},
        {"CTOD", character_to_date},
        {"DTOC", date_to_character},
        {"DTOS", date_to_digits},
        {"STOD", digits_to_date},
        {"DAY", date_part<&CalendarDay::day>("DAY")},
        {"MONTH", date_part<&CalendarDay::month>("MONTH")},
        {"YEAR", date_part<&CalendarDay::year>("YEAR")},
        {"DOW", day_of_week_number},
        {"CDOW", day_of_week_name},
        {"CMONTH", month_of_year_name},
        {"__SETCENTURY", set_century},
        {"__SETDATE", set_date_style},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
