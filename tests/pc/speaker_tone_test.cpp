// The speaker: timer channel 2's square wave through port 61h, and the tones the machine
// records of it.
#include "bios_test_support.hpp"
#include "pc/timer/speaker.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

constexpr std::uint8_t channel_2_square_wave = 0xB6;
// Bit 0 opens the gate of channel 2 and bit 1 lets its output through to the speaker.
constexpr std::uint8_t gate_and_data = 0x03;

class SpeakerTest : public ::testing::Test {
  protected:
    SpeakerTest() { machine.events().subscribe(observer); }

    Machine machine{MachineConfig{}};
    Cpu& cpu = machine.cpu();
    RecordingObserver observer;

    // The control word comes first because it makes the timer expect a low byte next, then a high
    // one. For 1193, which is 04A9h, the port receives A9h and then 04h.
    void set_divisor(std::uint16_t divisor) {
        cpu.out8(pit_port::mode_command, channel_2_square_wave);
        cpu.out8(pit_port::channel_2, std::uint8_t(divisor));
        cpu.out8(pit_port::channel_2, std::uint8_t(divisor >> 8));
    }
    // Replaces bits 0 and 1 in a single write and puts the rest back as read, so going from 01h to
    // 02h never has both set for a moment.
    void set_control(std::uint8_t bits) {
        const std::uint8_t others = cpu.in8(speaker_port::system_control) & ~gate_and_data;
        cpu.out8(speaker_port::system_control, std::uint8_t(others | bits));
    }
    // Lets a tenth of a tick pass.
    void wait_tenth_of_a_tick() {
        // 65,536 / 10 is cut to 6,553 timer clocks, about 0.09999 of a tick, which is within the
        // tolerance of the length check.
        cpu.spend(machine.clock().cycle_of_timer_clock(timer_clocks_per_tick / 10));
    }
};

struct ToneCase {
    std::uint16_t divisor;
    std::uint32_t hz;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one of SpeakerTest.
class ToneFrequencyTest : public SpeakerTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneFrequencyTest, ToneIsRecordedWithFrequencyStartAndLength) {
    set_divisor(GetParam().divisor);
    cpu.spend(12345);
    set_control(gate_and_data);
    const double on = machine.clock().ticks();
    wait_tenth_of_a_tick();
    set_control(0);
    const double off = machine.clock().ticks();

    const auto& tones = machine.speaker().tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].hz, GetParam().hz);
    EXPECT_DOUBLE_EQ(tones[0].start_ticks, on);
    EXPECT_DOUBLE_EQ(tones[0].length_ticks, off - on);
    EXPECT_NEAR(tones[0].length_ticks, 0.1, 0.001);
}

// 1,193,182 / divisor, to the nearest hertz; count 0 is 65,536.
INSTANTIATE_TEST_SUITE_P(Divisors, ToneFrequencyTest,
                         ::testing::Values(ToneCase{0x0533, 896}, ToneCase{746, 1599},
                                           ToneCase{1193, 1000}, ToneCase{14913, 80},
                                           ToneCase{0, 18}, ToneCase{1, 1'193'182}));

TEST_F(SpeakerTest, ObserversHearOfEachToneAsItStartsAndEnds) {
    set_divisor(1193);
    // The count alone makes no sound: the single start recorded must come from this write.
    set_control(gate_and_data);
    ASSERT_EQ(observer.started.size(), 1u);
    EXPECT_EQ(observer.started[0].first, 1000u);
    EXPECT_TRUE(observer.ended.empty());

    wait_tenth_of_a_tick();
    set_control(0);
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].hz, 1000u);
    EXPECT_DOUBLE_EQ(observer.ended[0].start_ticks, observer.started[0].second);
}

TEST_F(SpeakerTest, OnlyGateAndDataTogetherSoundATone) {
    set_divisor(1193);
    for (const std::uint8_t bits : {std::uint8_t{0x01}, std::uint8_t{0x02}, std::uint8_t{0x00}}) {
        set_control(bits);
        wait_tenth_of_a_tick();
    }
    EXPECT_TRUE(machine.speaker().tones().empty());
    EXPECT_TRUE(observer.started.empty());
}

// A count completed while both bits are set ends one tone and starts another at the same moment,
// so the three tones meet without a gap. 1,193,182 / 597 is 1,998.6, which rounds to 1999.
TEST_F(SpeakerTest, NewCountWhileSoundingStartsTheNextTone) {
    set_divisor(1193);
    set_control(gate_and_data);
    wait_tenth_of_a_tick();
    set_divisor(597);
    wait_tenth_of_a_tick();
    set_divisor(597); // the same pitch again is a tone of its own
    wait_tenth_of_a_tick();
    set_control(0);

    const auto& tones = machine.speaker().tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].hz, 1000u);
    EXPECT_EQ(tones[1].hz, 1999u);
    EXPECT_EQ(tones[2].hz, 1999u);
    EXPECT_DOUBLE_EQ(tones[1].start_ticks, tones[0].start_ticks + tones[0].length_ticks);
    EXPECT_DOUBLE_EQ(tones[2].start_ticks, tones[1].start_ticks + tones[1].length_ticks);
}

TEST_F(SpeakerTest, ControlPortReadsBackItsBitsWithTimerOutputAndRefreshToggle) {
    set_divisor(2000);
    cpu.out8(speaker_port::system_control, 0x0D); // gate on, parity and I/O checks off
    const std::uint64_t gate_on = machine.clock().timer_clocks();
    // Stops short of the wanted timer clock by the cost of a port access, so that the read itself
    // lands on it. Calls must ask for rising times, as the clock runs forward.
    const auto read_at = [&](std::uint64_t clocks_after_gate) {
        run_until(cpu,
                  cycle_of(machine.clock(), gate_on + clocks_after_gate) - cpu.costs().port_access);
        return cpu.in8(speaker_port::system_control);
    };

    // With a count of 2000 in mode 3 the output is high for 1,000 clocks and low for 1,000: bit 5
    // is set at 10, clear at 1010 and set again at 2010.
    const std::uint8_t first_half = read_at(10);
    const std::uint8_t second_half = read_at(1010);
    const std::uint8_t next_period = read_at(2010);
    EXPECT_EQ(first_half & 0x0F, 0x0D);
    EXPECT_EQ(first_half & 0x20, 0x20);
    EXPECT_EQ(second_half & 0x20, 0x00);
    EXPECT_EQ(next_period & 0x20, 0x20);
    // The refresh request toggles every 18 timer clocks.
    EXPECT_NE(read_at(2010 + 18) & 0x10, next_period & 0x10);
}

} // namespace
} // namespace pc::testing
