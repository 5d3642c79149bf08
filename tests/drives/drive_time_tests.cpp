// A DOS stamp becomes the host time that mktime gives for it, summer time and the hours that a
// change of offset skips or repeats included, in zones on both sides of the equator.
#include "pc/drives/dos_time.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using pc::drives::DosStamp;

// Sets TZ for one test and puts the old value back.
class ZoneForTest {
  public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneForTest() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

  private:
    std::optional<std::string> old_;
};

std::time_t by_mktime(DosStamp stamp) {
    const auto date = guest::unpack_date(stamp.date);
    const auto time = guest::unpack_time(stamp.time);
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.seconds;
    local.tm_isdst = -1;
    return mktime(&local);
}

TEST(DosTime, StampsBecomeTheHostTimesMktimeGivesAcrossChangesOfOffset) {
    for (const char* zone : {"Europe/Berlin", "America/New_York", "America/Sao_Paulo"}) {
        if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone)) {
            GTEST_SKIP() << "no time zone data for " << zone << " in /usr/share/zoneinfo";
        }
        SCOPED_TRACE(zone);
        const ZoneForTest in_zone(zone);
        // Every quarter hour of 1990 and 2024, through each spring and autumn change; the
        // last day of February given as the 30th carries over as the C library does.
        for (const int year : {1990, 2024}) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= 31; ++day) {
                    for (int quarter = 0; quarter < 24 * 4; ++quarter) {
                        const DosStamp stamp{
                            pc::drives::pack_date(year, month, day),
                            pc::drives::pack_time(quarter / 4, (quarter % 4) * 15, 58)};
                        ASSERT_EQ(pc::drives::time_of(stamp), by_mktime(stamp))
                            << year << "-" << month << "-" << day << " " << quarter / 4 << ":"
                            << (quarter % 4) * 15;
                    }
                }
            }
        }
    }
}

} // namespace
