#pragma once
// --wav: the speaker's sound as a 16-bit mono PCM WAV file at 44,100 Hz, from the start of the
// run to its end, written as the machine runs, a bounded number of samples at a time however
// long a silence or a tone lasts.
#include "frontend/sound/speaker_track.hpp"
#include "pc/machine/machine.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace frontend {

class WavFile : public pc::MachineObserver {
  public:
    WavFile(std::filesystem::path path, pc::Machine& machine);
    // Opens (and so empties) the file; BadOption when it cannot be written.
    void open();
    const std::filesystem::path& path() const { return path_; }
    ~WavFile() override;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    void tone_started(std::uint32_t hz, double start_ticks) override;
    void tone_ended(const pc::Tone& tone) override;
    bool wants_every_key_look() const override { return false; }
    // The sound up to now, a tone still sounding with its length so far, and the header's sizes;
    // false when the file could not take it all (a full disk).
    bool finish();

  private:
    void write_samples_until_now();
    void write_header(std::uint32_t data_bytes);

    std::filesystem::path path_;
    std::ofstream file_;
    pc::Machine& machine_;
    SpeakerTrack track_;
    std::vector<std::int16_t> samples_; // storage reused at every write
    std::vector<char> bytes_;           // likewise
    std::uint64_t data_bytes_ = 0;
};

} // namespace frontend
