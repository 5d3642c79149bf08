#pragma once
// The system date and time on the emulated clock. The time of day is the BIOS tick count at
// 0040:006C (1,193,182 / 65,536 ticks a second, counted by the BIOS timer interrupt); the date
// is DOS's own, advanced by a day when DOS finds the BIOS's midnight flag at 0040:0070 set, and
// clears it, as DOS's clock driver does.
#include "pc/board/machine_config.hpp"
#include "pc/core/memory.hpp"
#include "pc/drives/dos_time.hpp"

namespace pc::dos {

struct DosDate {
    int year = 1980;
    int month = 1;
    int day = 1;
    int weekday = 0; // 0 Sunday
};

struct DosTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

class Calendar {
  public:
    Calendar(Memory& memory, const CalendarDate& start);

    DosDate today();
    // False (and nothing changes) for a date DOS refuses: years 1980 to 2099 only.
    bool set_date(int year, int month, int day);
    DosTime now();
    bool set_time(const DosTime& time);
    // Now, as a directory entry stamps it.
    drives::DosStamp stamp();

  private:
    void roll_over_midnight();

    Memory& memory_;
    int days_since_1980_;
};

} // namespace pc::dos
