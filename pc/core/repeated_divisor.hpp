#pragma once
// Division by a divisor that stays the same from one call to the next, by a multiply with its
// reciprocal: r = floor((2^64 - 1) / d) makes floor(x r / 2^64) short of floor(x / d) by one at
// most, which one comparison puts right. A new divisor costs one division.
#include "pc/core/clock.hpp"

#include <cstdint>

namespace pc {

class RepeatedDivisor {
  public:
    // floor(dividend / divisor); divisor is not 0.
    std::uint64_t quotient(std::uint64_t dividend, std::uint64_t divisor) {
        if (divisor != divisor_) {
            divisor_ = divisor;
            reciprocal_ = ~std::uint64_t(0) / divisor;
        }
        std::uint64_t quotient = std::uint64_t((WideUnsigned(dividend) * reciprocal_) >> word_bits);
        if (dividend - quotient * divisor >= divisor) {
            ++quotient;
        }
        return quotient;
    }

  private:
    static constexpr unsigned word_bits = 64;
    std::uint64_t divisor_ = 0;
    std::uint64_t reciprocal_ = 0;
};

} // namespace pc
