#pragma once
// The one virtual clock of the machine, counted in processor cycles. Nothing in the machine reads
// the host's clock; the terminal driver paces this clock to real time from outside.
#include "guest/timer.hpp"

#include <cstdint>

namespace pc {

// Cycle counts times clock rates overflow 64 bits after a few days of emulated time.
__extension__ using WideUnsigned = unsigned __int128;

// The 8253/8254 input clock, and the BIOS tick that timer channel 0 divides it into.
inline constexpr std::uint64_t timer_input_hz = guest::timer::input_hz;
inline constexpr std::uint64_t timer_clocks_per_tick = guest::timer::clocks_per_tick;

class Clock {
  public:
    explicit Clock(std::uint64_t cpu_hz) : cpu_hz_(cpu_hz), timer_ratio_(ratio_for(cpu_hz)) {}

    std::uint64_t now() const { return cycles_; }
    std::uint64_t cpu_hz() const { return cpu_hz_; }
    void advance(std::uint64_t cycles) { cycles_ += cycles; }

    // Timer input clocks elapsed at a given cycle count (rounded down). Every timer read asks,
    // so a multiply by a fixed-point ratio stands in for the division where it is exact.
    std::uint64_t timer_clocks_at(std::uint64_t cycles) const {
        if (cycles <= timer_ratio_.exact_up_to) {
            // The shift is 64 or more: the product's high word, shifted by the rest, is it.
            const auto high_word =
                std::uint64_t((WideUnsigned(cycles) * timer_ratio_.multiplier) >> multiplier_bits);
            return high_word >> timer_ratio_.shift_past_high_word;
        }
        return std::uint64_t(WideUnsigned(cycles) * timer_input_hz / cpu_hz_);
    }
    std::uint64_t timer_clocks() const { return timer_clocks_at(cycles_); }
    // The first cycle at which at least the given number of timer clocks have elapsed.
    std::uint64_t cycle_of_timer_clock(std::uint64_t timer_clocks) const {
        const auto product = WideUnsigned(timer_clocks) * cpu_hz_;
        return std::uint64_t((product + timer_input_hz - 1) / timer_input_hz);
    }
    // Emulated time in BIOS ticks (1/18.2 s), as a real number.
    double ticks() const { return double(timer_clocks()) / double(timer_clocks_per_tick); }
    double ticks_at(std::uint64_t cycles) const {
        return double(timer_clocks_at(cycles)) / double(timer_clocks_per_tick);
    }
    double seconds() const { return double(cycles_) / double(cpu_hz_); }
    std::uint64_t cycles_for_seconds(double seconds) const {
        return std::uint64_t(seconds * double(cpu_hz_));
    }

  private:
    // timer_input_hz / cpu_hz as multiplier / 2^shift, the multiplier rounded up and as large as
    // 64 bits allow. With e = multiplier x cpu_hz - 2^shift x timer_input_hz (0 <= e < cpu_hz),
    // floor(c x multiplier / 2^shift) = floor(c x timer_input_hz / cpu_hz) whenever c x e <
    // 2^shift: the surplus then stays below 1 / cpu_hz, less than any fraction can lack of a
    // whole number. That holds for the first 2^63 / timer_input_hz cycles at least (21 hours at
    // 100 MHz); later counts take the division.
    struct Ratio {
        std::uint64_t multiplier = 0;
        unsigned shift_past_high_word = 0; // the shift less 64
        std::uint64_t exact_up_to = 0;     // no cycle count: the division is always used
    };
    static constexpr unsigned multiplier_bits = 64;
    static constexpr Ratio ratio_for(std::uint64_t cpu_hz) {
        constexpr WideUnsigned multiplier_limit = WideUnsigned(1) << multiplier_bits;
        const auto multiplier_at = [cpu_hz](unsigned shift) {
            return ((WideUnsigned(timer_input_hz) << shift) + cpu_hz - 1) / cpu_hz;
        };
        if (cpu_hz <= timer_input_hz) {
            return {};
        }
        unsigned shift = multiplier_bits;
        while (multiplier_at(shift + 1) < multiplier_limit) {
            ++shift;
        }
        const WideUnsigned multiplier = multiplier_at(shift);
        const WideUnsigned surplus = multiplier * cpu_hz - (WideUnsigned(timer_input_hz) << shift);
        const WideUnsigned bound =
            surplus == 0 ? ~WideUnsigned(0) : ((WideUnsigned(1) << shift) - 1) / surplus;
        const auto largest = WideUnsigned(~std::uint64_t(0));
        return {std::uint64_t(multiplier), shift - multiplier_bits,
                std::uint64_t(bound < largest ? bound : largest)};
    }

    std::uint64_t cpu_hz_;
    Ratio timer_ratio_;
    std::uint64_t cycles_ = 0;
};

} // namespace pc
