/*
 * Packs calendar dates and clock times into 16-bit words by shifting and combining fields, and
 * unpacks them with the same shifts and masks. Nothing checks ranges, so callers must pass values
 * that fit their fields.
 */
#pragma once
// Dates and times as a DOS directory entry packs them: the date as (year - 1980) << 9 | month
// << 5 | day, the time as hours << 11 | minutes << 5 | seconds / 2.
#include <cstdint>

namespace guest {

struct DosStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

// The year has seven bits, so the last year is 1980 + 127 = 2107.
inline constexpr int dos_epoch_year = 1980;
inline constexpr int last_dos_year = 2107;

namespace stamp_field {
inline constexpr int year_shift = 9;
inline constexpr int month_shift = 5;
inline constexpr int month_mask = 0x0F;
inline constexpr int day_mask = 0x1F;
inline constexpr int hours_shift = 11;
inline constexpr int minutes_shift = 5;
inline constexpr int minutes_mask = 0x3F;
inline constexpr int half_seconds_mask = 0x1F;
inline constexpr int seconds_per_unit = 2;
} // namespace stamp_field

// 31 December 1991 gives 11 << 9 | 12 << 5 | 31 = 179Fh. A year before 1980 or a month above 15
// would corrupt the year bits.
constexpr std::uint16_t pack_date(int year, int month, int day) {
    using namespace stamp_field;
    return std::uint16_t(((year - dos_epoch_year) << year_shift) | (month << month_shift) | day);
}
// An odd second is lost: 13:45:31 packs as 6DAFh and unpacks as 13:45:30.
constexpr std::uint16_t pack_time(int hours, int minutes, int seconds) {
    using namespace stamp_field;
    return std::uint16_t((hours << hours_shift) | (minutes << minutes_shift) |
                         (seconds / seconds_per_unit));
}

struct StampDate {
    int year = dos_epoch_year;
    int month = 1;
    int day = 1;
};

struct StampTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The year needs no mask, being the topmost field. A zero word gives month 0 and day 0, which is
// no calendar date.
constexpr StampDate unpack_date(std::uint16_t date) {
    using namespace stamp_field;
    return {dos_epoch_year + (date >> year_shift), (date >> month_shift) & month_mask,
            date & day_mask};
}
constexpr StampTime unpack_time(std::uint16_t time) {
    using namespace stamp_field;
    return {time >> hours_shift, (time >> minutes_shift) & minutes_mask,
            (time & half_seconds_mask) * seconds_per_unit};
}

} // namespace guest
