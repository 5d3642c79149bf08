/*
 * Turns tone events into one unbroken run of samples. Starts and ends build a queue of segments,
 * and render_until() works through it from the front, filling gaps with silence and dropping
 * finished tones. next_sample_ is the position both rendering methods share; it only moves
 * forward, so whatever part of a tone is reported after its moment was rendered stays silent.
 */
#include "frontend/sound/speaker_track.hpp"

#include "pc/core/clock.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {
constexpr double ticks_per_second = double(pc::timer_input_hz) / double(pc::timer_clocks_per_tick);
} // namespace

std::uint64_t SpeakerTrack::sample_at(double ticks) {
    return std::uint64_t(std::max(0.0, std::ceil(ticks / ticks_per_second * sample_rate)));
}

void SpeakerTrack::tone_started(std::uint32_t hz, double start_ticks) {
    segments_.push_back({hz, start_ticks, std::nullopt});
}

void SpeakerTrack::tone_ended(const pc::Tone& tone) {
    for (Segment& segment : segments_) {
        // The start time identifies the tone, so it must be the same double that tone_started()
        // was given; an end without a match is ignored.
        if (segment.start_ticks == tone.start_ticks && !segment.end_ticks) {
            segment.end_ticks = tone.start_ticks + tone.length_ticks;
            return;
        }
    }
}

bool SpeakerTrack::render_until(double ticks, std::vector<std::int16_t>& samples,
                                std::uint64_t most) {
    const std::uint64_t moment = sample_at(ticks);
    // The first test keeps the unsigned subtraction from wrapping. With next_sample_ 1000, moment
    // 5000 and most 1000, the call stops at 2000 and returns false.
    const std::uint64_t end_sample =
        moment > next_sample_ && moment - next_sample_ > most ? next_sample_ + most : moment;
    while (!segments_.empty() && next_sample_ < end_sample) {
        const Segment& segment = segments_.front();
        const std::uint64_t start = std::min(sample_at(segment.start_ticks), end_sample);
        samples.insert(samples.end(), std::size_t(std::max(start, next_sample_) - next_sample_),
                       std::int16_t{0});
        next_sample_ = std::max(start, next_sample_);
        const std::uint64_t segment_end =
            segment.end_ticks ? std::min(sample_at(*segment.end_ticks), end_sample) : end_sample;
        render_segment(segment, segment_end, samples);
        // A tone that goes on past this call stays at the front for the next one.
        if (!segment.end_ticks || sample_at(*segment.end_ticks) > end_sample) {
            return end_sample == moment;
        }
        segments_.pop_front();
    }
    if (next_sample_ < end_sample) {
        samples.insert(samples.end(), std::size_t(end_sample - next_sample_), std::int16_t{0});
        next_sample_ = end_sample;
    }
    return end_sample == moment;
}

// The wave starts high at the tone's start and changes level every half period.
void SpeakerTrack::render_segment(const Segment& segment, std::uint64_t end_sample,
                                  std::vector<std::int16_t>& samples) {
    const double start_seconds = segment.start_ticks / ticks_per_second;
    const double half_periods_per_second = 2.0 * segment.hz;
    for (; next_sample_ < end_sample; ++next_sample_) {
        const double since_start = double(next_sample_) / sample_rate - start_seconds;
        // At 1000 Hz a half period is 22.05 samples: for a start at 0, samples 0 to 22 are high
        // and 23 to 44 low.
        const auto half_period =
            std::uint64_t(std::max(0.0, since_start * half_periods_per_second));
        samples.push_back(half_period % 2 == 0 ? amplitude : std::int16_t(-amplitude));
    }
}

} // namespace frontend
