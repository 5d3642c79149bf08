// The system date and time: DOS's own date, the BIOS tick count, midnight.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

// Runs DOS's date and time calls through registers and checks them against the two BIOS cells that
// carry the clock, the tick count and the midnight flag. Tests start on 15 March 1994 unless they
// change config.date before run.
class DosClock : public DosTest {
  protected:
    DosClock() { config.date = {1994, 3, 15}; }
    // Function 2Bh takes the whole year in CX but month and day as bytes in DH and DL, and answers
    // in AL. The casts do not check: a month of 257 would arrive as 1.
    static pc::Registers set_date(Calls& calls, int year, int month, int day) {
        pc::Registers registers;
        registers.set_ah(0x2B);
        registers.cx = std::uint16_t(year);
        registers.set_dh(std::uint8_t(month));
        registers.set_dl(std::uint8_t(day));
        return calls.dos(registers);
    }
    static pc::Registers set_time(Calls& calls, int hours, int minutes, int seconds,
                                  int hundredths) {
        pc::Registers registers;
        registers.set_ah(0x2D);
        registers.set_ch(std::uint8_t(hours));
        registers.set_cl(std::uint8_t(minutes));
        registers.set_dh(std::uint8_t(seconds));
        registers.set_dl(std::uint8_t(hundredths));
        return calls.dos(registers);
    }
    // The flag defaults to 0 so that choosing a time does not also move the date on.
    void ticks(std::uint32_t count, std::uint8_t midnight = 0) {
        machine().memory().write32({0x40, pc::bda::timer_ticks}, count);
        machine().memory().write8({0x40, pc::bda::timer_midnight_flag}, midnight);
    }
};

TEST_F(DosClock, TheDateStartsAsDescribedWithItsDayOfTheWeek) {
    run([](Calls& calls) {
        const auto date = calls.dos(0x2A);
        EXPECT_EQ(date.cx, 1994);
        EXPECT_EQ(date.dh(), 3);
        EXPECT_EQ(date.dl(), 15);
        EXPECT_EQ(date.al(), 2); // a Tuesday
    });
}

TEST_F(DosClock, ImpossibleDatesAreRefusedAndLeaveTheDateAlone) {
    struct Case {
        int year, month, day;
        bool accepted;
    };
    // The accepted years run from 1980 to 2099, and both ends are tried from inside and outside.
    // 1992 has a 29 February, 1993 has none.
    const Case cases[] = {
        {1989, 12, 31, true}, {1992, 2, 29, true},  {2099, 12, 31, true},  {1980, 1, 1, true},
        {1990, 2, 30, false}, {1993, 2, 29, false}, {1979, 12, 31, false}, {2100, 1, 1, false},
        {1994, 13, 1, false}, {1994, 4, 31, false}, {1994, 1, 0, false},
    };
    run([&](Calls& calls) {
        for (const auto& [year, month, day, accepted] : cases) {
            // Put the known date back first. Without it a refused case would be compared with
            // whatever the last accepted case left behind.
            set_date(calls, 1994, 3, 15);
            EXPECT_EQ(set_date(calls, year, month, day).al(), accepted ? 0x00 : 0xFF)
                << year << "-" << month << "-" << day;
            const auto date = calls.dos(0x2A);
            EXPECT_EQ(date.cx, accepted ? year : 1994);
            EXPECT_EQ(date.dl(), accepted ? day : 15);
        }
    });
}

TEST_F(DosClock, TheTimeIsTheBiosTickCount) {
    run([&](Calls& calls) {
        ticks(0);
        auto time = calls.dos(0x2C);
        EXPECT_EQ(time.cx, 0);
        EXPECT_EQ(time.dx, 0);
        // At about 18.2065 ticks a second this count is some 86399.8 seconds, so the clock must
        // still read 23:59:59.
        ticks(0x1800AF); // the last tick before midnight
        time = calls.dos(0x2C);
        EXPECT_EQ(time.ch(), 23);
        EXPECT_EQ(time.cl(), 59);
        EXPECT_EQ(time.dh(), 59);
        // 13:45:00.99 goes into the tick count and comes back within a tick.
        EXPECT_EQ(set_time(calls, 13, 45, 0, 99).al(), 0);
        const auto ticks_set =
            pc::machine_cpu(calls.cpu()).memory().read32({0x40, pc::bda::timer_ticks});
        // 13:45:00.99 is 46800 + 2700 + 0.99 = 49500.99 seconds, or 901240.39 ticks, which rounds
        // to 901240.
        EXPECT_EQ(ticks_set, std::uint32_t((49500.99 * 1193182.0 / 65536.0) + 0.5));
        time = calls.dos(0x2C);
        // Seconds and hundredths are joined so that a result just across a second still compares:
        // 1.02 s is 102 against 99. A tick lasts about 5.5 hundredths, hence the margin of 6.
        const int hundredths = time.dh() * 100 + time.dl();
        EXPECT_EQ(time.ch(), 13);
        EXPECT_EQ(time.cl(), 45);
        EXPECT_NEAR(hundredths, 99, 6);
    });
}

TEST_F(DosClock, ImpossibleTimesAreRefused) {
    struct Case {
        int hours, minutes, seconds, hundredths;
    };
    // Each row breaks one field only, by the smallest value out of its range.
    const Case cases[] = {{24, 0, 0, 0}, {12, 60, 0, 0}, {12, 0, 60, 0}, {12, 0, 0, 100}};
    run([&](Calls& calls) {
        // A count that none of the refused times could leave by chance, so a partial write would
        // show.
        ticks(1000);
        for (const auto& [hours, minutes, seconds, hundredths] : cases) {
            EXPECT_EQ(set_time(calls, hours, minutes, seconds, hundredths).al(), 0xFF) << hours;
        }
        EXPECT_EQ(pc::machine_cpu(calls.cpu()).memory().read32({0x40, pc::bda::timer_ticks}),
                  1000u);
    });
}

TEST_F(DosClock, TheMidnightFlagOfTheBiosMovesTheDateOn) {
    config.date = {1994, 12, 31};
    run([&](Calls& calls) {
        ticks(5, 1);
        const auto date = calls.dos(0x2A);
        EXPECT_EQ(date.cx, 1995);
        EXPECT_EQ(date.dh(), 1);
        EXPECT_EQ(date.dl(), 1);
        // Reading the date uses the flag up. If it stayed set, the next read would add another day
        // and give 2 January.
        EXPECT_EQ(pc::machine_cpu(calls.cpu()).memory().read8({0x40, pc::bda::timer_midnight_flag}),
                  0);
        EXPECT_EQ(calls.dos(0x2A).dl(), 1); // once only
    });
}

} // namespace
