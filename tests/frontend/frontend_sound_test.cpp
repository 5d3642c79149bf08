// The speaker as sound: square waves at the tones' frequencies for their exact emulated
// lengths, silence between.
#include "frontend/sound/speaker_track.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace frontend {
namespace {

// The PC timer's input clock divided by its full count of 65,536: about 18.2 ticks a second.
constexpr double ticks_per_second = 1'193'182.0 / 65'536.0;

// Level changes between two non-silent samples: two per period of the wave.
int edges(const std::vector<std::int16_t>& samples) {
    int count = 0;
    for (std::size_t index = 1; index < samples.size(); ++index) {
        // Steps into and out of silence are left out, so a tone shows one change fewer than two
        // per period: 1000 Hz for one second gives about 1999.
        if (samples[index] != 0 && samples[index - 1] != 0 &&
            samples[index] != samples[index - 1]) {
            ++count;
        }
    }
    return count;
}

// Works because a square wave has just two levels, neither of them zero.
long sounding(const std::vector<std::int16_t>& samples) {
    return std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
}

TEST(SpeakerTrack, GivesEachToneItsFrequencyAndLengthWithSilenceAround) {
    struct Case {
        std::uint32_t hz;
        double seconds;
    };
    for (const Case test : {Case{1000, 1.0}, Case{896, 0.4844}, Case{440, 0.25}, Case{37, 2.0}}) {
        SCOPED_TRACE(test.hz);
        SpeakerTrack track;
        std::vector<std::int16_t> samples;
        // Half-way between two ticks, so a track that rounded starts to whole ticks would fail.
        const double start = 2.5; // ticks
        track.render_until(1.0, samples);
        track.tone_started(test.hz, start);
        // The shortest tone, 0.25 seconds, lasts about 4.55 ticks, so 3 ticks in it still sounds.
        // The wave must go on unbroken across the two renderings.
        track.render_until(start + 3.0, samples); // part of the tone, while it sounds
        const double length = test.seconds * ticks_per_second;
        track.tone_ended({test.hz, start, length});
        track.render_until(start + length + 10.0, samples);

        // Three renderings must add up to the exact total, without a gap or overlap.
        EXPECT_EQ(samples.size(), SpeakerTrack::sample_at(start + length + 10.0));
        const double expected_samples = test.seconds * SpeakerTrack::sample_rate;
        EXPECT_NEAR(double(sounding(samples)), expected_samples, 1.0);
        EXPECT_NEAR(double(edges(samples)), 2.0 * test.hz * test.seconds, 1.0);
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
        EXPECT_EQ(std::size_t(first - samples.begin()), SpeakerTrack::sample_at(start));
        EXPECT_EQ(*first, SpeakerTrack::amplitude) << "a tone starts high";
    }
}

// Both tones are over before anything is rendered, so the track has to remember them in order.
TEST(SpeakerTrack, PlaysTonesThatStartAndEndBetweenTwoRenderings) {
    SpeakerTrack track;
    std::vector<std::int16_t> samples;
    track.tone_started(1000, 1.0);
    track.tone_ended({1000, 1.0, 0.5});
    track.tone_started(2000, 2.0);
    track.tone_ended({2000, 2.0, 0.5});
    track.render_until(4.0, samples);
    const double half_tick = 0.5 / ticks_per_second;
    EXPECT_NEAR(double(sounding(samples)), 2 * half_tick * SpeakerTrack::sample_rate, 2.0);
    // Half a tick is about 0.0275 seconds, so 6000 changes a second give about 165. The tolerance
    // is 2, one for each tone.
    EXPECT_NEAR(double(edges(samples)), (2 * 1000 + 2 * 2000) * half_tick, 2.0);
    // Tick 1.75 lies between the first tone's end at 1.5 and the second's start at 2.0.
    EXPECT_EQ(samples[SpeakerTrack::sample_at(1.75)], 0) << "silence between";
}

// A long silence or tone is rendered a bounded number of samples at a time, each part going on
// where the last stopped, so that the parts together are the sound rendered at once.
TEST(SpeakerTrack, RenderedInBoundedPartsGivesTheSameSamples) {
    const auto with_tones = [](SpeakerTrack& track) {
        track.tone_started(1000, 1.0);
        track.tone_ended({1000, 1.0, 30.0});
        track.tone_started(440, 100.0); // still sounding at the end
    };
    SpeakerTrack whole;
    with_tones(whole);
    std::vector<std::int16_t> at_once;
    EXPECT_TRUE(whole.render_until(200.0, at_once));

    SpeakerTrack parted;
    with_tones(parted);
    std::vector<std::int16_t> parts;
    std::vector<std::int16_t> part;
    constexpr std::uint64_t most = 4096;
    bool reached = false;
    while (!reached) {
        part.clear();
        reached = parted.render_until(200.0, part, most);
        EXPECT_LE(part.size(), most);
        parts.insert(parts.end(), part.begin(), part.end());
    }
    EXPECT_EQ(parts, at_once);
}

} // namespace
} // namespace frontend
