#pragma once
// The speaker and the AT's system control port B (port 61h), which joins it to timer channel 2
// (IBM PC/AT Technical Reference, system board I/O):
//
//   write  bit 0  timer 2 gate          read  bits 0-3  as written
//          bit 1  speaker data                bit 4     refresh request toggle
//          bits 2-3 parity and I/O check      bit 5     timer 2 output
//                   enables                   bits 6-7  I/O channel and parity errors: none
//
// The speaker sounds channel 2's square wave while both bit 0 and bit 1 are set. Each tone is
// recorded, and told to the machine's observers, with its frequency (1,193,182 / divisor to the
// nearest hertz), the time it started and its length in BIOS ticks. A new count loaded into
// channel 2 while the speaker sounds ends the tone and starts the next.
#include "pc/board/board.hpp"

#include <optional>
#include <vector>

namespace pc {

class Pit;

namespace speaker_port {
inline constexpr std::uint16_t system_control = 0x61;
} // namespace speaker_port

namespace system_control_bit {
inline constexpr std::uint8_t timer_2_gate = 0x01;
inline constexpr std::uint8_t speaker_data = 0x02;
inline constexpr std::uint8_t writable = 0x0F;
inline constexpr std::uint8_t refresh_toggle = 0x10;
inline constexpr std::uint8_t timer_2_output = 0x20;
} // namespace system_control_bit

class Speaker : public IoDevice {
  public:
    Speaker(Board& board, Pit& pit);

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;

    // The tones that have ended, in order.
    const std::vector<Tone>& tones() const { return tones_; }

    static std::uint32_t frequency_of(std::uint32_t divisor);

  private:
    struct Sounding {
        std::uint32_t hz;
        double start_ticks;
    };
    bool sounding_wanted() const;
    void start_tone();
    void end_tone();
    void divisor_changed();

    Board& board_;
    Pit& pit_;
    std::uint8_t control_ = 0;
    std::optional<Sounding> sounding_;
    std::vector<Tone> tones_;
};

} // namespace pc
