#include "pc/drives/dos_time.hpp"

namespace pc::drives {

namespace {
constexpr int tm_base_year = 1900;
constexpr std::uint16_t earliest_date = pack_date(dos_epoch_year, 1, 1);
constexpr std::time_t seconds_per_day = 24 * 60 * 60;

// The host's offset from UTC at an instant. localtime_r keeps the zone's rules once loaded, where
// mktime looks at the zone file again on every call.
long utc_offset_at(std::time_t when) {
    std::tm local{};
    return localtime_r(&when, &local) != nullptr ? local.tm_gmtoff : 0;
}

bool offset_holds(std::time_t when, long offset) {
    return utc_offset_at(when) == offset;
}
} // namespace

DosStamp stamp_of(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {earliest_date, 0};
    }
    const int year = local.tm_year + tm_base_year;
    if (year < dos_epoch_year) {
        return {earliest_date, 0};
    }
    if (year > last_dos_year) {
        return {pack_date(last_dos_year, 12, 31), pack_time(23, 59, 58)};
    }
    return {pack_date(year, local.tm_mon + 1, local.tm_mday),
            pack_time(local.tm_hour, local.tm_min, local.tm_sec)};
}

std::time_t time_of(DosStamp stamp) {
    std::tm local{};
    using namespace stamp_field;
    local.tm_year = dos_epoch_year + (stamp.date >> year_shift) - tm_base_year;
    local.tm_mon = ((stamp.date >> month_shift) & month_mask) - 1;
    local.tm_mday = stamp.date & day_mask;
    local.tm_hour = stamp.time >> hours_shift;
    local.tm_min = (stamp.time >> minutes_shift) & minutes_mask;
    local.tm_sec = (stamp.time & half_seconds_mask) * seconds_per_unit;
    // The fields read as UTC, less the offset in force then, as mktime finds it: of the offsets
    // a day before and a day after, the one that holds at the time it gives, the earlier one if
    // both do (the hour that comes twice) or neither (the hour that is skipped).
    const std::time_t as_utc = timegm(&local);
    const long before = utc_offset_at(as_utc - seconds_per_day);
    const long after = utc_offset_at(as_utc + seconds_per_day);
    if (!offset_holds(as_utc - before, before) && offset_holds(as_utc - after, after)) {
        return as_utc - after;
    }
    return as_utc - before;
}

} // namespace pc::drives
