/*
 * Steps a 24-bit state and scales it to a fraction.
 */
#include "setup/random.hpp"

namespace setup {

namespace {
constexpr std::uint32_t multiplier = 0xFD43FD;
constexpr std::uint32_t increment = 0xC39EC3;
constexpr std::uint32_t modulus_mask = 0xFFFFFF;
constexpr float modulus = 16777216.0f;
} // namespace

float Random::next() {
    // The 32-bit product may wrap, which leaves the low 24 bits kept here unchanged.
    state_ = (state_ * multiplier + increment) & modulus_mask;
    // A float holds any 24-bit integer exactly, so the largest state does not round up to 1.
    return float(state_) / modulus;
}

} // namespace setup
