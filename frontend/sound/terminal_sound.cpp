#include "frontend/sound/terminal_sound.hpp"

namespace frontend {

namespace {

constexpr std::uint32_t bytes_per_sample = sizeof(std::int16_t);
// Queued ahead of the device: several pacing steps of 5 ms, and the bursts of tens of
// milliseconds in which the terminal may run the machine.
constexpr std::uint32_t lead_samples = SpeakerTrack::sample_rate / 16; // 62.5 ms
// Queued beyond this, the device has fallen behind (the machine stood still for the menu):
// what is queued is dropped and the lead starts again.
constexpr std::uint32_t most_queued_samples = 8 * lead_samples;
constexpr std::uint16_t device_buffer_samples = 1024;
constexpr int play = 0;
// Tones closer together than this are shown once: the installer's buzz is 45 short tones.
constexpr double shown_tone_gap_ticks = 9.0;

} // namespace

TerminalSound::TerminalSound(pc::Machine& machine, Wanted wanted, std::function<void()> show_tone,
                             const SoundLibraries& libraries)
    : machine_(machine) {
    if (wanted == Wanted::no) {
        return;
    }
    if (open_device(libraries)) {
        queue_silence(lead_samples);
        sdl_->pause_audio_device(device_, play);
    } else if (show_tone) {
        show_tone_ = std::move(show_tone);
    } else {
        return;
    }
    machine_.events().subscribe(*this);
}

TerminalSound::~TerminalSound() {
    if (device_ == 0 && !show_tone_) {
        return;
    }
    machine_.events().unsubscribe(*this);
    if (device_ != 0) {
        sdl_->close_audio_device(device_);
        sdl_->quit_subsystem(SDL_INIT_AUDIO);
    }
}

bool TerminalSound::open_device(const SoundLibraries& libraries) {
    sdl_ = SdlAudio::load(libraries);
    if (!sdl_) {
        return false;
    }
    // The terminal driver handles the signals itself.
    sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_->init_subsystem(SDL_INIT_AUDIO) != 0) {
        sdl_.reset();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = int(SpeakerTrack::sample_rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = device_buffer_samples;
    SDL_AudioSpec obtained{};
    device_ = sdl_->open_audio_device(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        sdl_->quit_subsystem(SDL_INIT_AUDIO);
        sdl_.reset();
        return false;
    }
    return true;
}

void TerminalSound::queue_silence(std::uint32_t samples) {
    samples_.assign(samples, 0);
    sdl_->queue_audio(device_, samples_.data(), std::uint32_t(samples_.size()) * bytes_per_sample);
}

void TerminalSound::tone_started(std::uint32_t hz, double start_ticks) {
    sounding_ = true;
    if (device_ == 0) {
        show_unheard_tone(start_ticks);
        return;
    }
    track_.tone_started(hz, start_ticks);
}

void TerminalSound::show_unheard_tone(double start_ticks) {
    if (last_shown_ticks_ && start_ticks - *last_shown_ticks_ < shown_tone_gap_ticks) {
        return;
    }
    last_shown_ticks_ = start_ticks;
    show_tone_();
}

void TerminalSound::tone_ended(const pc::Tone& tone) {
    sounding_ = false;
    if (device_ != 0) {
        track_.tone_ended(tone);
    }
}

void TerminalSound::keep_up() {
    if (device_ == 0) {
        return;
    }
    const std::uint32_t queued = sdl_->get_queued_audio_size(device_) / bytes_per_sample;
    if (queued > most_queued_samples) {
        sdl_->clear_queued_audio(device_);
        queue_silence(lead_samples);
    } else if (queued < lead_samples / 2) {
        queue_silence(lead_samples - queued); // the device ran dry: the lead again
    }
    samples_.clear();
    track_.render_until(machine_.clock().ticks(), samples_);
    if (!samples_.empty()) {
        sdl_->queue_audio(device_, samples_.data(),
                          std::uint32_t(samples_.size()) * bytes_per_sample);
    }
}

} // namespace frontend
