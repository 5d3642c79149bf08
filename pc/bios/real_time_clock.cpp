/*
 * Keeps a calendar clock as a single number of seconds, to which the machine's elapsed time is
 * added whenever the clock is read. Setting a date or time recomputes that number, so nothing has
 * to be updated as time passes. now() splits the sum into a date and a time of day, and set() does
 * the reverse.
 */
#include "pc/bios/real_time_clock.hpp"

#include <chrono>

namespace pc {

namespace {

constexpr std::int64_t seconds_per_minute = 60;
constexpr std::int64_t seconds_per_hour = 3600;
constexpr std::int64_t seconds_per_day = 86400;
constexpr int hours_per_day = 24;
constexpr int minutes_per_hour = 60;

std::chrono::year_month_day calendar(const CalendarDate& date) {
    return std::chrono::year{date.year} / std::chrono::month{unsigned(date.month)} /
           std::chrono::day{unsigned(date.day)};
}

// Rounds down where C++ division rounds towards zero; the divisor must be positive. One second
// before 1970 gives quotient 0 and remainder -1, hence day -1, which now() reads as 23:59:59.
std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

} // namespace

// set() checks nothing, so an invalid date or time is replaced by its default here, each
// independently of the other.
RealTimeClock::RealTimeClock(const Clock& clock, CalendarDate date, TimeOfDay time)
    : clock_(clock) {
    set(valid(date) ? date : CalendarDate{}, valid(time) ? time : TimeOfDay{});
}

RealTimeClock::Reading RealTimeClock::now() const {
    const std::int64_t seconds = seconds_at_clock_zero_ + elapsed_seconds();
    const std::int64_t days = floor_divide(seconds, seconds_per_day);
    const std::int64_t of_day = seconds - days * seconds_per_day;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
    return {CalendarDate{int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))},
            TimeOfDay{int(of_day / seconds_per_hour),
                      int(of_day % seconds_per_hour / seconds_per_minute),
                      int(of_day % seconds_per_minute)}};
}

bool RealTimeClock::set_time(TimeOfDay time) {
    if (!valid(time)) {
        return false;
    }
    set(now().date, time);
    return true;
}

bool RealTimeClock::set_date(CalendarDate date) {
    if (!valid(date)) {
        return false;
    }
    set(date, now().time);
    return true;
}

// The tests for 1 come first, so calendar() is not given a zero or negative month or day; ok()
// then turns down days the month lacks, such as 30 February.
bool RealTimeClock::valid(const CalendarDate& date) {
    return date.month >= 1 && date.day >= 1 && calendar(date).ok();
}

bool RealTimeClock::valid(const TimeOfDay& time) {
    return time.hours >= 0 && time.hours < hours_per_day && time.minutes >= 0 &&
           time.minutes < minutes_per_hour && time.seconds >= 0 &&
           time.seconds < seconds_per_minute;
}

std::int64_t RealTimeClock::elapsed_seconds() const {
    return std::int64_t(clock_.now() / clock_.cpu_hz());
}

void RealTimeClock::set(CalendarDate date, TimeOfDay time) {
    const std::int64_t days = std::chrono::sys_days{calendar(date)}.time_since_epoch().count();
    const std::int64_t of_day =
        time.hours * seconds_per_hour + time.minutes * seconds_per_minute + time.seconds;
    // Taking off the time already elapsed makes now() start at the given reading. Set to 00:01:00
    // on 1 January 1970 with 10 seconds elapsed, this stores 50; at 15 seconds now() gives 65, or
    // 00:01:05.
    seconds_at_clock_zero_ = days * seconds_per_day + of_day - elapsed_seconds();
}

} // namespace pc
