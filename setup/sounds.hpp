#pragma once
// The installer's sound sequences: runs of rising tones and the low buzz, each tone a tenth of a
// tick.
#include "setup/random.hpp"
#include "setup/tone_player.hpp"

#include <cstdint>

namespace setup {

inline constexpr std::uint32_t tone_tenths_of_tick = 1;

// Rising tones k = 1 to count at 1500 + 100 k hertz.
struct RisingRun {
    int tones;
};
inline constexpr RisingRun alert_run{15};    // 1600 to 3000 Hz
inline constexpr RisingRun no_files_run{20}; // 1600 to 3500 Hz
inline constexpr int runs_per_sequence = 3;
inline constexpr int buzz_tones_per_run = 15;

// The buzz pitch for a random number: the whole hertz nearest to r * 5 + 77, an exact half going
// to the even neighbour (77 to 82).
std::uint32_t buzz_hz(float random);
std::uint32_t rising_hz(int k);

class Sounds {
  public:
    Sounds(TonePlayer& player, Random& random);

    // Three rising runs of fifteen tones.
    void alert();
    void buzz();
    void rising_run(RisingRun run);

  private:
    TonePlayer& player_;
    Random& random_;
};

} // namespace setup
