/*
 * Keeps the DOS date and time from two sources: a count of days since 1 January 1980 held in the
 * object, and the BIOS tick count in guest memory. Reading the date or the time first turns a
 * pending midnight flag in the BIOS data area into one more day. Setting the date replaces the day
 * count, while setting the time writes the tick count that the guest shares.
 */
#include "pc/dos/calendar.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/clock.hpp"
#include "pc/core/memory_map.hpp"

#include <chrono>

namespace pc::dos {

namespace {

using namespace std::chrono;

constexpr int first_year = 1980;
constexpr int last_year = 2099;
constexpr int hours_per_day = 24;
constexpr int minutes_per_hour = 60;
constexpr int seconds_per_minute = 60;
// The int form is compared with the signed fields of a DosTime; the 64-bit one below carries the
// tick arithmetic.
constexpr int hundredths_per_second_int = 100;
constexpr std::uint64_t hundredths_per_second = hundredths_per_second_int;
constexpr std::uint64_t hundredths_per_minute = hundredths_per_second * seconds_per_minute;
constexpr std::uint64_t hundredths_per_hour = hundredths_per_minute * minutes_per_hour;
constexpr std::uint64_t hundredths_per_day = hundredths_per_hour * hours_per_day;

constexpr sys_days epoch = sys_days(year(first_year) / January / 1);

FarPtr bios_data(std::uint16_t offset) {
    return FarPtr{memory_map::bios_data_segment, offset};
}

// ok() also rejects days the month lacks: 29 February passes for 2024 but not for 2023.
bool valid_date(int y, int m, int d) {
    return y >= first_year && y <= last_year &&
           year_month_day(year(y), month(unsigned(m)), day(unsigned(d))).ok();
}

// Needs a date that valid_date accepts; 1 January 1980 gives 0 and 1 March 1980 gives 60.
int days_of(int y, int m, int d) {
    return int((sys_days(year(y) / month(unsigned(m)) / day(unsigned(d))) - epoch).count());
}

} // namespace

// An invalid start date falls back to day 0, 1 January 1980.
Calendar::Calendar(Memory& memory, const CalendarDate& start)
    : memory_(memory), days_since_1980_(valid_date(start.year, start.month, start.day)
                                            ? days_of(start.year, start.month, start.day)
                                            : 0) {}

void Calendar::roll_over_midnight() {
    if (memory_.read8(bios_data(bda::timer_midnight_flag)) != 0) {
        // Cleared so that the next read does not count the same midnight again.
        memory_.write8(bios_data(bda::timer_midnight_flag), 0);
        ++days_since_1980_;
    }
}

DosDate Calendar::today() {
    roll_over_midnight();
    const sys_days date = epoch + days(days_since_1980_);
    const year_month_day ymd(date);
    // c_encoding() numbers the weekdays from 0 for Sunday to 6 for Saturday.
    return DosDate{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                   int(weekday(date).c_encoding())};
}

bool Calendar::set_date(int y, int m, int d) {
    if (!valid_date(y, m, d)) {
        return false;
    }
    days_since_1980_ = days_of(y, m, d);
    return true;
}

DosTime Calendar::now() {
    roll_over_midnight();
    const std::uint64_t ticks = memory_.read32(bios_data(bda::timer_ticks));
    std::uint64_t hundredths =
        ticks * timer_clocks_per_tick * hundredths_per_second / timer_input_hz;
    if (hundredths >= hundredths_per_day) {
        // One hundredth below 8,640,000 splits into 23:59:59.99, so the hour never comes out as
        // 24.
        hundredths = hundredths_per_day - 1; // the tick of midnight itself, not yet rolled over
    }
    return DosTime{int(hundredths / hundredths_per_hour),
                   int(hundredths / hundredths_per_minute % minutes_per_hour),
                   int(hundredths / hundredths_per_second % seconds_per_minute),
                   int(hundredths % hundredths_per_second)};
}

bool Calendar::set_time(const DosTime& time) {
    const bool valid = time.hours >= 0 && time.hours < hours_per_day && time.minutes >= 0 &&
                       time.minutes < minutes_per_hour && time.seconds >= 0 &&
                       time.seconds < seconds_per_minute && time.hundredths >= 0 &&
                       time.hundredths < hundredths_per_second_int;
    if (!valid) {
        return false;
    }
    const std::uint64_t hundredths = std::uint64_t(time.hours) * hundredths_per_hour +
                                     std::uint64_t(time.minutes) * hundredths_per_minute +
                                     std::uint64_t(time.seconds) * hundredths_per_second +
                                     std::uint64_t(time.hundredths);
    const std::uint64_t divisor = timer_clocks_per_tick * hundredths_per_second;
    // Adding half the divisor rounds to the nearest tick, whereas now() rounds down, so a time
    // read back can differ slightly from the one set.
    const std::uint64_t ticks = (hundredths * timer_input_hz + divisor / 2) / divisor;
    memory_.write32(bios_data(bda::timer_ticks), std::uint32_t(ticks));
    return true;
}

drives::DosStamp Calendar::stamp() {
    // today() has already taken a pending midnight, so now() finds the flag clear and both halves
    // of the stamp belong to the same day.
    const DosDate date = today();
    const DosTime time = now();
    return {drives::pack_date(date.year, date.month, date.day),
            drives::pack_time(time.hours, time.minutes, time.seconds)};
}

} // namespace pc::dos
