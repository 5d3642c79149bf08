/*
 * Plays square-wave tones on the PC speaker by programming timer channel 2, and times them by
 * polling the count of channel 0. A tone starts the channel 2 wave, waits while the falling count
 * adds up to the wanted part of a tick, then switches the speaker off. The measured count per tick
 * is cached in the clock, so the first tone pays for the calibration and later ones reuse it.
 */
#include "setup/tone_player.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "guest/timer.hpp"
#include "setup/platform.hpp"

#include <algorithm>
#include <cmath>

namespace setup {

namespace {
constexpr std::uint32_t tenths_per_tick = 10;
// A tick lasts 65,536 timer clocks; a count that moves less than this in one tick is not the
// running timer (nothing behind the port), and tones then are not held at all.
constexpr std::uint32_t fewest_counts_per_tick = 1024;
// Far more reads than one tick takes on any processor class.
constexpr std::uint32_t reads_before_giving_up = 1u << 22;
constexpr std::uint16_t lowest_divisor = 1;
constexpr std::uint32_t highest_divisor = 0xFFFF;
constexpr unsigned bits_per_byte = 8;
} // namespace

TimerChannelClock::TimerChannelClock(guest::Processor& cpu) : cpu_(cpu) {}

// The latch command freezes one value, which then comes out low byte first. Without it the count
// could move between the two reads and give a mixed value.
std::uint16_t TimerChannelClock::read_count() {
    cpu_.out8(port::timer_control, timer_value::latch_channel_0);
    const std::uint8_t low = cpu_.in8(port::timer_channel_0);
    const std::uint8_t high = cpu_.in8(port::timer_channel_0);
    return std::uint16_t(low | (high << bits_per_byte));
}

std::uint16_t TimerChannelClock::tick_count() {
    return cpu_.peek16(guest::memory_map::bios_data_segment, guest::bda::timer_ticks);
}

std::optional<std::uint32_t> TimerChannelClock::count_down_until_next_tick() {
    const std::uint16_t start_tick = tick_count();
    std::uint16_t previous = read_count();
    std::uint32_t counted = 0;
    for (std::uint32_t reads = 0; reads < reads_before_giving_up; ++reads) {
        const std::uint16_t count = read_count();
        // The subtraction is cut to 16 bits, so a reload between two reads still counts right:
        // from 5 down to 65530 gives 11. Reads must follow each other within one full run of the
        // count.
        counted += std::uint16_t(previous - count);
        previous = count;
        if (tick_count() != start_tick) {
            return counted;
        }
    }
    return std::nullopt;
}

void TimerChannelClock::calibrate() {
    if (counts_per_tick_) {
        return;
    }
    cpu_.sti(); // the tick count must run
    // The first tick is joined part-way; the second is whole.
    std::optional<std::uint32_t> whole;
    if (count_down_until_next_tick()) {
        whole = count_down_until_next_tick();
    }
    // Zero marks a failed measurement and still fills the optional, so later tones don't repeat
    // the long search.
    counts_per_tick_ = whole && *whole >= fewest_counts_per_tick ? *whole : 0;
}

void TimerChannelClock::wait_tenths_of_tick(std::uint32_t tenths) {
    calibrate();
    // With 131072 counts per tick, 3 tenths give 39321. A count of zero makes the target zero, and
    // the loop below is skipped.
    const std::uint64_t target = std::uint64_t(*counts_per_tick_) * tenths / tenths_per_tick;
    std::uint64_t counted = 0;
    std::uint16_t previous = read_count();
    while (counted < target) {
        const std::uint16_t count = read_count();
        counted += std::uint16_t(previous - count);
        previous = count;
    }
}

TonePlayer::TonePlayer(guest::Processor& cpu) : cpu_(cpu), clock_(cpu) {}

void TonePlayer::play(std::uint32_t hz, std::uint32_t tenths_of_tick) {
    if (hz == 0) {
        return;
    }
    const auto divisor = std::uint32_t(std::lround(double(guest::timer::input_hz) / double(hz)));
    // Done before the speaker is on; otherwise the wait would calibrate during the first tone and
    // stretch it by up to two ticks.
    clock_.calibrate();
    // A very high pitch rounds to divisor 0, which the timer takes as 65536, a very low tone; the
    // clamp prevents that and keeps low pitches within 16 bits.
    speaker_on(std::uint16_t(std::clamp<std::uint32_t>(divisor, lowest_divisor, highest_divisor)));
    clock_.wait_tenths_of_tick(tenths_of_tick);
    speaker_off();
}

void TonePlayer::speaker_on(std::uint16_t divisor) {
    cpu_.out8(port::timer_control, timer_value::channel_2_square_wave);
    cpu_.out8(port::timer_channel_2, std::uint8_t(divisor));
    cpu_.out8(port::timer_channel_2, std::uint8_t(divisor >> bits_per_byte));
    const std::uint8_t control = cpu_.in8(port::system_control_b);
    // The port is read first and only the speaker bits are set, so its other bits survive. The
    // divisor is already loaded, so the tone starts at its own pitch.
    cpu_.out8(port::system_control_b, std::uint8_t(control | timer_value::speaker_on_bits));
}

void TonePlayer::speaker_off() {
    const std::uint8_t control = cpu_.in8(port::system_control_b);
    cpu_.out8(port::system_control_b, std::uint8_t(control & ~timer_value::speaker_on_bits));
}

} // namespace setup
