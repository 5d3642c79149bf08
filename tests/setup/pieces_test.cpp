// The installer's pieces that are clearer alone than through a whole run.
#include "setup/configuration_file.hpp"
#include "setup/disk_prompt.hpp"
#include "setup/number_format.hpp"
#include "setup/random.hpp"
#include "setup/services.hpp"
#include "setup/sounds.hpp"
#include "setup/target_drive.hpp"

#include <array>
#include <gtest/gtest.h>
#include <set>

namespace {

// Bit 7 is reached by two roads: a foreground of 16 or more (31 is 16 + 15, giving 0x8F on black)
// and a background of 8 or more (15 on 9 gives 0x9F). The low four bits carry the rest of the
// foreground and the background starts at bit 4, so 14 on 1 is 0x1E.
TEST(AttributeBuilder, PutsBlinkAndBrightBackgroundsInBitSeven) {
    struct Case {
        int foreground, background;
        std::uint8_t attribute;
    };
    for (const Case& c : {Case{31, 0, 0x8F}, Case{14, 1, 0x1E}, Case{7, 0, 0x07}, Case{30, 0, 0x8E},
                          Case{0, 4, 0x40}, Case{15, 9, 0x9F}}) {
        EXPECT_EQ(setup::build_attribute(c.foreground, c.background), c.attribute)
            << c.foreground << " on " << c.background;
    }
}

TEST(NumberFormat, VersionHasTwoIntegerPositionsAndThreeDecimals) {
    EXPECT_EQ(setup::format_version(3.0f + 30.0f / 100.0f), " 3.300");
    EXPECT_EQ(setup::format_version(10.0f), "10.000");
    EXPECT_EQ(setup::format_version(5.0f), " 5.000");
    // Too wide for the field: shown whole after a percent sign.
    EXPECT_EQ(setup::format_version(123.0f), "%123.000");
}

TEST(NumberFormat, ByteCountsAreGroupedAndRightAlignedInFifteen) {
    struct Case {
        std::int32_t bytes;
        std::string_view shown;
    };
    // The width of 15 counts the commas and the sign: the largest 32-bit value takes 13 characters
    // and gets two blanks. The minus sign stands next to the digits, not at the left edge.
    for (const Case& c : {Case{1'000'000, "      1,000,000"}, Case{0, "              0"},
                          Case{999, "            999"}, Case{1000, "          1,000"},
                          Case{2'147'483'647, "  2,147,483,647"}, Case{-1, "             -1"}}) {
        EXPECT_EQ(setup::format_byte_count(c.bytes), c.shown) << c.bytes;
    }
}

TEST(SpeedFactor, IsConstantOverHundredTicksRoundedHalvesUp) {
    struct Case {
        std::uint16_t constant, ticks, factor;
    };
    // The factor is constant / (100 * ticks): 41524 / 1300 is 31.94, so 32. The pair 249 and 250
    // brackets the half: 2.49 gives 2 and 2.5 gives 3, where rounding to even would give 2. Zero
    // ticks gives 0 instead of a division by zero.
    for (const Case& c :
         {Case{41524, 13, 32}, Case{41524, 0, 0}, Case{21588, 21588, 0}, Case{21588, 30000, 0},
          Case{19936, 40, 5}, Case{150, 1, 2}, Case{249, 1, 2}, Case{250, 1, 3}}) {
        EXPECT_EQ(setup::speed_factor_from(c.constant, c.ticks), c.factor)
            << c.constant << " / " << c.ticks;
    }
}

TEST(SpeedFactor, AboveTheEightBitsIsTheLargest) {
    // 41524 / 100 is 415, over the limit, so it is held at 255 and not cut to its low eight bits.
    // Two ticks give 207.62, which fits and rounds to 208.
    EXPECT_EQ(setup::speed_factor_from(41524, 1), 255);
    EXPECT_EQ(setup::speed_factor_from(41524, 2), 208);
}

TEST(DelayCount, GrowsWithTheSpeedFactor) {
    // The cast drops the fraction, so only the whole part of the count is compared.
    EXPECT_EQ(std::uint32_t(setup::delay_count(11)), 280u); // 280.08
    EXPECT_EQ(std::uint32_t(setup::delay_count(32)), 814u);
}

TEST(Random, GivesTheSameSequenceEveryRunWithinZeroToOne) {
    setup::Random first;
    setup::Random second;
    // The first numbers from the fixed seed, each a 24-bit state over 2^24.
    constexpr std::array<std::uint32_t, 5> first_states{0xB49EC3, 0x888E7A, 0x945B55, 0x4A20C4,
                                                        0x4D4C77};
    // Exact comparison of floats is sound here: a 24-bit state fits a float's significand, and
    // dividing by 2^24 only changes the exponent. The first state gives about 0.7055.
    for (const std::uint32_t state : first_states) {
        const float value = first.next();
        ASSERT_EQ(value, float(state) / 16777216.0f);
        ASSERT_EQ(second.next(), value);
    }
    std::set<float> distinct;
    for (int i = 0; i < 10000; ++i) {
        const float value = first.next();
        // Both generators must be drawn once per round. The draw inside the assertion keeps the
        // second in step with the first.
        ASSERT_EQ(value, second.next()) << "at " << i;
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        distinct.insert(value);
    }
    // Some repeats among the 10,000 draws are allowed. A generator caught in a short cycle would
    // fall far below 9,000 different values.
    EXPECT_GT(distinct.size(), 9000u);
}

// The pitches follow 77 + 5 * random. 0.5 gives 79.5 and goes up to 80, while 0.7 gives 80.5 and
// goes down to 80; rounding halves up would give 81 there. 0.9999 shows that 82 can be reached.
TEST(BuzzTones, RoundExactHalvesToTheEvenNeighbour) {
    struct Case {
        float random;
        std::uint32_t hz;
    };
    // 0.3 and 0.7 come out at exactly 78.5 and 80.5 in single precision.
    for (const Case& c : {Case{0.0f, 77}, Case{0.3f, 78}, Case{0.5f, 80}, Case{0.7f, 80},
                          Case{0.2f, 78}, Case{0.9999f, 82}}) {
        EXPECT_EQ(setup::buzz_hz(c.random), c.hz) << c.random;
    }
}

TEST(CommandTail, IsReadWithLeadingBlanksSkippedAndInCapitals) {
    EXPECT_EQ(setup::normalised_command_tail(" d"), "D");
    // Only the leading blanks go; the one at the end stays, and it matters to
    // drive_from_command_tail, which refuses "C: ".
    EXPECT_EQ(setup::normalised_command_tail("   c: "), "C: ");
    EXPECT_EQ(setup::normalised_command_tail(""), "");
    // A byte above 127 passes unchanged. The escape ends before the x because x is no hexadecimal
    // digit.
    EXPECT_EQ(setup::normalised_command_tail(" \x84x"), "\x84X");
}

TEST(CommandTail, GivesTheDriveOnlyWhenTheDriveListHoldsIt) {
    struct Case {
        std::string_view tail;
        std::optional<std::string> drive;
    };
    // The tail is not parsed as a drive letter: "V.W" is taken with its dot while "V,W" is
    // refused. An empty tail counts as held and gives an empty string, which is a different answer
    // from nullopt.
    for (const Case& c :
         {Case{"D", "D"}, Case{"C,D", "C,D"}, Case{"Z:", "Z:"}, Case{"", ""},
          Case{"C:\\", std::nullopt}, Case{"A:", std::nullopt}, Case{"B", std::nullopt},
          Case{"C: ", std::nullopt}, Case{"V.W", "V.W"}, Case{"V,W", std::nullopt}}) {
        EXPECT_EQ(setup::drive_from_command_tail(c.tail), c.drive) << '"' << c.tail << '"';
    }
}

TEST(TargetDrive, IsTheFirstCharacterInCapitalsAndAColon) {
    EXPECT_EQ(setup::target_drive_string("d"), "D:");
    EXPECT_EQ(setup::target_drive_string("C,D"), "C:");
    EXPECT_EQ(setup::target_drive_string(""), ":");
    EXPECT_EQ(setup::target_drive_string("1"), "1:");
    // An empty answer selects drive 26 (Z:), the digit 1 drive 17 (Q:).
    EXPECT_EQ(setup::dos_drive_number(":"), 26);
    // The numbers agree with the low five bits of the first character: ':' is 3Ah, leaving 1Ah or
    // 26, and '1' is 31h, leaving 11h or 17. This also makes small and capital letters equal.
    EXPECT_EQ(setup::dos_drive_number("1:"), 17);
    EXPECT_EQ(setup::dos_drive_number("a"), 1);
    EXPECT_EQ(setup::dos_drive_number(""), 0);
}

TEST(CommandTail, OfWordsIsEachWordAfterABlank) {
    EXPECT_EQ(setup::dos_command_tail(std::vector<std::string>{"d"}), " d");
    EXPECT_EQ(setup::dos_command_tail(std::vector<std::string>{"C,D", "x"}), " C,D x");
    EXPECT_EQ(setup::dos_command_tail(std::vector<std::string>{}), "");
}

TEST(ConfigurationNumbers, AreReadAsBasicReadsThem) {
    struct Case {
        std::string_view text;
        float value;
    };
    // Reading stops at the first character that cannot continue the number, so "5,2" is 5 and an E
    // without digits after it is ignored. Blanks are skipped only in front: "30 40" is 30. Text
    // without a number gives 0, the same as an empty one.
    for (const Case& c : {Case{"99", 99}, Case{"  20", 20}, Case{"5,2", 5}, Case{"", 0},
                          Case{"FILES", 0}, Case{"-5", -5}, Case{"12.5x", 12.5f}, Case{"1E2", 100},
                          Case{"3E", 3}, Case{"30 40", 30}}) {
        EXPECT_EQ(setup::number_at_start(c.text), c.value) << '"' << c.text << '"';
    }
}

} // namespace
