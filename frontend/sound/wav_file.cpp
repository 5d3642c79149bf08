/*
 * Writes the speaker's sound to disk while the machine runs. Construction only subscribes to the
 * tone events; open() writes a header with a size of zero, each tone event then appends the
 * samples up to the present, and finish() adds the rest and writes the header again with the true
 * sizes. Until open() has succeeded, the events still feed the track but nothing is written.
 */
#include "frontend/sound/wav_file.hpp"

#include "frontend/options.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace frontend {

namespace {

constexpr std::uint16_t pcm_format = 1;
constexpr std::uint16_t mono = 1;
constexpr std::uint16_t bits_per_sample = 16;
constexpr std::uint16_t bytes_per_sample = bits_per_sample / 8;
constexpr std::uint32_t format_chunk_bytes = 16;
// RIFF size field: everything after it, the "WAVE" tag, both chunk headers and the format.
constexpr std::uint32_t riff_overhead = 4 + 8 + format_chunk_bytes + 8;
// A RIFF file counts its bytes in 32 bits; a longer run keeps its first 4 GiB of sound.
constexpr std::uint64_t largest_data = std::numeric_limits<std::uint32_t>::max() - riff_overhead;

// Samples rendered and written at once: a long silence costs this much memory, not its length.
constexpr std::uint64_t samples_per_write = 64 * 1024;

// Low byte first whatever the host's byte order, as RIFF requires: 0x1234 is written as 34 12.
void put16(std::ofstream& file, std::uint16_t value) {
    const std::array<char, 2> bytes{char(value & 0xFF), char(value >> 8)};
    file.write(bytes.data(), bytes.size());
}

void put32(std::ofstream& file, std::uint32_t value) {
    put16(file, std::uint16_t(value & 0xFFFF));
    put16(file, std::uint16_t(value >> 16));
}

} // namespace

WavFile::WavFile(std::filesystem::path path, pc::Machine& machine)
    : path_(std::move(path)), machine_(machine) {
    machine_.events().subscribe(*this);
}

void WavFile::open() {
    file_.open(path_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        throw BadOption("--wav " + path_.string() + ": cannot write this file");
    }
    write_header(0);
}

WavFile::~WavFile() {
    machine_.events().unsubscribe(*this);
}

void WavFile::write_header(std::uint32_t data_bytes) {
    // Going back to the start lets finish() overwrite the 44 bytes that open() reserved. One
    // second of sound is 88,200 data bytes, so the RIFF size becomes 88,236.
    file_.seekp(0);
    file_.write("RIFF", 4);
    put32(file_, riff_overhead + data_bytes);
    file_.write("WAVEfmt ", 8);
    put32(file_, format_chunk_bytes);
    put16(file_, pcm_format);
    put16(file_, mono);
    put32(file_, SpeakerTrack::sample_rate);
    put32(file_, SpeakerTrack::sample_rate * bytes_per_sample);
    put16(file_, bytes_per_sample);
    put16(file_, bits_per_sample);
    file_.write("data", 4);
    put32(file_, data_bytes);
}

void WavFile::tone_started(std::uint32_t hz, double start_ticks) {
    write_samples_until_now();
    track_.tone_started(hz, start_ticks);
}

void WavFile::tone_ended(const pc::Tone& tone) {
    // The end is recorded before rendering; the other way round, a tone that ended before now
    // would be drawn out to now.
    track_.tone_ended(tone);
    write_samples_until_now();
}

void WavFile::write_samples_until_now() {
    if (!file_.is_open()) {
        return;
    }
    const double now = machine_.clock().ticks();
    bool caught_up = false;
    while (!caught_up) {
        samples_.clear();
        caught_up = track_.render_until(now, samples_, samples_per_write);
        // Once the file is full, count is 0: samples are still rendered, so that the loop ends,
        // but dropped. The limit also keeps data_bytes_ within the 32 bits finish() casts it to.
        const std::uint64_t room = (largest_data - data_bytes_) / bytes_per_sample;
        const std::size_t count = std::size_t(std::min<std::uint64_t>(samples_.size(), room));
        bytes_.resize(count * bytes_per_sample);
        for (std::size_t i = 0; i < count; ++i) {
            const auto sample = std::uint16_t(samples_[i]);
            bytes_[2 * i] = char(sample & 0xFF);
            bytes_[2 * i + 1] = char(sample >> 8);
        }
        file_.write(bytes_.data(), std::streamsize(bytes_.size()));
        data_bytes_ += bytes_.size();
    }
}

bool WavFile::finish() {
    if (!file_.is_open()) {
        return true;
    }
    write_samples_until_now();
    write_header(std::uint32_t(data_bytes_));
    file_.flush();
    // Stream errors stick, so a write that failed earlier in the run is reported here too.
    return bool(file_);
}

} // namespace frontend
