#pragma once
// The AT's battery-backed real-time clock (MC146818) as the BIOS reads and sets it: a calendar
// date and a time of day that run on with the machine's clock from the moment they were set.
// Its registers and CMOS memory behind ports 70h/71h are not emulated.
#include "pc/board/machine_config.hpp"
#include "pc/core/clock.hpp"

#include <cstdint>

namespace pc {

class RealTimeClock {
  public:
    struct Reading {
        CalendarDate date;
        TimeOfDay time;
    };

    RealTimeClock(const Clock& clock, CalendarDate date, TimeOfDay time);

    Reading now() const;
    // Both refuse a date or time that does not exist and keep the clock as it was.
    bool set_time(TimeOfDay time);
    bool set_date(CalendarDate date);

    static bool valid(const CalendarDate& date);
    static bool valid(const TimeOfDay& time);

  private:
    std::int64_t elapsed_seconds() const;
    void set(CalendarDate date, TimeOfDay time);

    const Clock& clock_;
    // Seconds from 1 January 1970 to the reading at the moment the machine's clock stood at 0.
    std::int64_t seconds_at_clock_zero_ = 0;
};

} // namespace pc
