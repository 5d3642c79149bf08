// The multiply by a reciprocal gives the exact quotient, rounded down, for any dividend and any
// divisor, and after the divisor changes.
#include "pc/core/repeated_divisor.hpp"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace pc {
namespace {

TEST(RepeatedDivisor, GivesTheQuotientRoundedDownForEveryDividendAndDivisor) {
    constexpr std::uint64_t largest = ~std::uint64_t(0);
    std::vector<std::uint64_t> divisors = {1,  2,         3,           7,           10,
                                           59, 1'000'003, largest / 3, largest - 1, largest};
    std::mt19937_64 random(14);
    for (int draw = 0; draw < 20; ++draw) {
        divisors.push_back(random() >> (draw * 3));
    }
    RepeatedDivisor divisor;
    for (const std::uint64_t by : divisors) {
        if (by == 0) {
            continue;
        }
        std::vector<std::uint64_t> dividends = {0,      1,          by - 1,  by,
                                                by + 1, 2 * by - 1, largest, largest - 1};
        // Either side of multiples of the divisor, where a quotient short by one would show.
        for (int draw = 0; draw < 200; ++draw) {
            const std::uint64_t multiple = (random() % (largest / by)) * by;
            dividends.insert(dividends.end(), {multiple, multiple - 1, multiple + by - 1});
        }
        for (const std::uint64_t dividend : dividends) {
            ASSERT_EQ(divisor.quotient(dividend, by), dividend / by) << dividend << " / " << by;
        }
    }
}

} // namespace
} // namespace pc
