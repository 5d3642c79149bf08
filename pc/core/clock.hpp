#pragma once
// The one virtual clock of the machine, counted in processor cycles. Nothing in the machine reads
// the host's clock; the terminal driver paces this clock to real time from outside.
#include <cstdint>

namespace pc {

// Cycle counts times clock rates overflow 64 bits after a few days of emulated time.
__extension__ using WideUnsigned = unsigned __int128;

// The 8253/8254 input clock, and the BIOS tick that timer channel 0 divides it into.
inline constexpr std::uint64_t timer_input_hz = 1'193'182;
inline constexpr std::uint64_t timer_clocks_per_tick = 65'536;

class Clock {
  public:
    explicit Clock(std::uint64_t cpu_hz) : cpu_hz_(cpu_hz) {}

    std::uint64_t now() const { return cycles_; }
    std::uint64_t cpu_hz() const { return cpu_hz_; }
    void advance(std::uint64_t cycles) { cycles_ += cycles; }

    // Timer input clocks elapsed at a given cycle count (rounded down).
    std::uint64_t timer_clocks_at(std::uint64_t cycles) const {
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
    std::uint64_t cpu_hz_;
    std::uint64_t cycles_ = 0;
};

} // namespace pc
