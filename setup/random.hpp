#pragma once
// The installer's random numbers: the 24-bit linear congruential generator of the compiled BASICs
// of the time, x' = (x * FD43FDh + C39EC3h) mod 2^24, each number x' / 2^24, from the seed they
// start with (50000h). One generator for the run, never re-seeded: the same sequence every run.
#include <cstdint>

namespace setup {

class Random {
  public:
    static constexpr std::uint32_t initial_seed = 0x50000;

    // A single-precision real from 0 up to but not including 1.
    float next();

  private:
    std::uint32_t state_ = initial_seed;
};

} // namespace setup
