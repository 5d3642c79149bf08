/*
 * Plays fixed sequences of short tones through the tone player, one call per tone. Rising runs
 * compute their pitch from the tone's position, while the buzz draws it from the shared random
 * generator.
 */
#include "setup/sounds.hpp"

#include <cmath>

namespace setup {

namespace {
constexpr float buzz_span = 5.0f;
constexpr float buzz_lowest = 77.0f;
constexpr int rising_base_hz = 1500;
constexpr int rising_step_hz = 100;
} // namespace

// 0.5 gives 79.5, which goes to 80. The end values 77 and 82 each cover only half a hertz and so
// come up half as often as the others.
std::uint32_t buzz_hz(float random) {
    // nearbyint rounds to even in the default rounding mode.
    return std::uint32_t(std::nearbyint(random * buzz_span + buzz_lowest));
}

std::uint32_t rising_hz(int k) {
    return std::uint32_t(rising_base_hz + rising_step_hz * k);
}

Sounds::Sounds(TonePlayer& player, Random& random) : player_(player), random_(random) {}

void Sounds::rising_run(RisingRun run) {
    for (int k = 1; k <= run.tones; ++k) {
        player_.play(rising_hz(k), tone_tenths_of_tick);
    }
}

void Sounds::alert() {
    for (int run = 0; run < runs_per_sequence; ++run) {
        rising_run(alert_run);
    }
}

// Takes 45 random numbers, one for each tone, which moves the sequence on for every other user of
// the generator.
void Sounds::buzz() {
    for (int tone = 0; tone < runs_per_sequence * buzz_tones_per_run; ++tone) {
        player_.play(buzz_hz(random_.next()), tone_tenths_of_tick);
    }
}

} // namespace setup
