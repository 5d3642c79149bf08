// The timer input clocks elapsed at a cycle count are the exact quotient, rounded down, at every
// processor rate and over any span of emulated time.
#include "pc/core/clock.hpp"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace pc {
namespace {

std::uint64_t exact_timer_clocks(std::uint64_t cycles, std::uint64_t cpu_hz) {
    return std::uint64_t(WideUnsigned(cycles) * timer_input_hz / cpu_hz);
}

class TimerClocksTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(TimerClocksTest, AreTheQuotientRoundedDownFromTheFirstCycleToTheLast) {
    const std::uint64_t cpu_hz = GetParam();
    const Clock clock(cpu_hz);
    std::vector<std::uint64_t> cycles = {0, 1, cpu_hz - 1, cpu_hz, cpu_hz + 1, ~std::uint64_t(0)};
    // Either side of the cycles at which a timer clock begins, early and after weeks.
    for (const std::uint64_t timer_clock :
         {std::uint64_t(1), std::uint64_t(65'536), timer_input_hz * 3600 * 24 * 7,
          timer_input_hz * 3600 * 24 * 365 * 50}) {
        const std::uint64_t first = clock.cycle_of_timer_clock(timer_clock);
        cycles.insert(cycles.end(), {first - 1, first, first + 1});
    }
    std::mt19937_64 random(cpu_hz);
    for (int draw = 0; draw < 2000; ++draw) {
        const std::uint64_t value = random();
        cycles.insert(cycles.end(), {value, value >> 16, value >> 24, value >> 40});
    }
    for (const std::uint64_t at : cycles) {
        ASSERT_EQ(clock.timer_clocks_at(at), exact_timer_clocks(at, cpu_hz)) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(ProcessorRates, TimerClocksTest,
                         ::testing::Values(1'000, timer_input_hz, timer_input_hz + 1, 4'772'727,
                                           4'772'728, 8'000'000, 12'000'000, 33'333'333,
                                           2 * timer_input_hz, 100'000'000, 3'000'000'000));

} // namespace
} // namespace pc
