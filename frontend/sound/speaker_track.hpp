#pragma once
// The speaker's tones as sound: 16-bit mono samples at 44,100 Hz, a square wave at each tone's
// frequency from its emulated start for its exact emulated length, silence between. Samples
// come out in order, up to any moment the caller names, so that a file or a sound device can
// take them as the machine runs.
#include "pc/core/machine_events.hpp"

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace frontend {

class SpeakerTrack {
  public:
    static constexpr std::uint32_t sample_rate = 44'100;
    static constexpr std::int16_t amplitude = 8'000; // loud enough, and far from clipping

    void tone_started(std::uint32_t hz, double start_ticks);
    void tone_ended(const pc::Tone& tone);
    // Appends the samples from where the last call stopped up to the moment `ticks`, or no more
    // than `most` of them; whether the moment was reached.
    bool render_until(double ticks, std::vector<std::int16_t>& samples,
                      std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

    // The first sample at or after the moment.
    static std::uint64_t sample_at(double ticks);

  private:
    struct Segment {
        std::uint32_t hz;
        double start_ticks;
        std::optional<double> end_ticks; // unset while it sounds
    };
    void render_segment(const Segment& segment, std::uint64_t end_sample,
                        std::vector<std::int16_t>& samples);

    std::deque<Segment> segments_;
    std::uint64_t next_sample_ = 0;
};

} // namespace frontend
