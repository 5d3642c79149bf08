#pragma once
// The speaker heard through the host's sound (SDL2's audio, over whatever the host has:
// PipeWire, PulseAudio or ALSA). Samples are made from the tones' emulated times and queued
// ahead of the device by a lead of some pacing steps, since the terminal runs the machine in
// bursts while it waits. On a host without a sound device, or without SDL2 (over SSH, in a
// container), a tone is shown instead (the terminal's visual bell), at most one for the tones
// of half a second, so that the installer's refusals are seen; SDL2 is loaded only here, when
// sound is wanted.
#include "frontend/sound/sdl_audio.hpp"
#include "frontend/sound/speaker_track.hpp"
#include "pc/machine/machine.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace frontend {

class TerminalSound : public pc::MachineObserver {
  public:
    enum class Wanted { yes, no };
    // `show_tone` stands for the tones that cannot be heard.
    TerminalSound(pc::Machine& machine, Wanted wanted, std::function<void()> show_tone = {},
                  const SoundLibraries& libraries = {});
    ~TerminalSound() override;
    TerminalSound(const TerminalSound&) = delete;
    TerminalSound& operator=(const TerminalSound&) = delete;

    bool playing() const { return device_ != 0; }
    // Whether the speaker sounds a tone now.
    bool sounding() const { return sounding_; }

    void tone_started(std::uint32_t hz, double start_ticks) override;
    void tone_ended(const pc::Tone& tone) override;
    bool wants_every_key_look() const override { return false; }
    // Queues the sound up to the machine's present moment; the pacing calls it at every step.
    void keep_up();

  private:
    bool open_device(const SoundLibraries& libraries);
    void queue_silence(std::uint32_t samples);
    void show_unheard_tone(double start_ticks);

    pc::Machine& machine_;
    std::unique_ptr<SdlAudio> sdl_; // loaded while a device is open
    std::uint32_t device_ = 0;      // SDL's audio device id; 0: none
    SpeakerTrack track_;
    std::vector<std::int16_t> samples_; // storage reused at every step
    bool sounding_ = false;
    std::function<void()> show_tone_; // while no device plays
    std::optional<double> last_shown_ticks_;
};

} // namespace frontend
