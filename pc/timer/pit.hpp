#pragma once
// The 8254 programmable interval timer of the AT, at ports 40h-43h (Intel 8254 data sheet;
// IBM PC/AT Technical Reference, system timer):
//
//   channel 0  the system timer: the BIOS leaves it in mode 3 with count 0 (65,536), so its
//              output rises 1,193,182 / 65,536 = 18.2 times a second and requests IRQ 0
//   channel 1  paces the memory refresh: mode 2, count 18 (the toggle at port 61h bit 4)
//   channel 2  the speaker's tone, its gate at port 61h bit 0 and its output at bit 5
//
// Each interrupt of channel 0 is scheduled for the exact cycle at which its output rises,
// worked out from the absolute count of timer clocks, so ticks do not drift over long runs.
// Port 43h takes control words (mode, access, counter latch) and the 8254's read-back command.
#include "pc/board/board.hpp"
#include "pc/timer/pit_channel.hpp"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pc {

namespace pit_port {
inline constexpr std::uint16_t channel_0 = 0x40;
inline constexpr std::uint16_t channel_1 = 0x41;
inline constexpr std::uint16_t channel_2 = 0x42;
inline constexpr std::uint16_t mode_command = 0x43;
} // namespace pit_port

class Pit : public IoDevice {
  public:
    explicit Pit(Board& board);
    ~Pit() override;
    Pit(const Pit&) = delete;
    Pit& operator=(const Pit&) = delete;

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;

    // The count channel 2 divides the input clock by, 1 to 65,536: the speaker's pitch.
    std::uint32_t channel2_divisor() const { return channels_[speaker_channel].divisor(); }
    // Adds a listener called each time a whole new count has been written to channel 2.
    void on_channel2_divisor(std::function<void()> listener) {
        channel2_listeners_.push_back(std::move(listener));
    }
    // Channel 2's gate, which port 61h bit 0 drives.
    void set_channel2_gate(bool high);
    bool channel2_output() const;
    // Flips with every refresh request that channel 1 makes.
    bool refresh_toggle() const;

  private:
    static constexpr std::size_t system_timer_channel = 0;
    static constexpr std::size_t refresh_channel = 1;
    static constexpr std::size_t speaker_channel = 2;

    std::uint64_t now() const { return board_.clock.timer_clocks(); }
    // Kept out of the latched read's way, which then needs no stack frame.
    [[gnu::cold]] std::uint8_t read_running(PitChannel& channel);
    void control(std::uint8_t value);
    void read_back(std::uint8_t value);
    void count_loaded(std::size_t channel);
    void reschedule_system_timer();
    void schedule_system_timer_after(std::uint64_t timer_clock);
    void system_timer_output_rises();

    Board& board_;
    std::array<PitChannel, 3> channels_;
    std::optional<Scheduler::EventId> tick_event_;
    std::uint64_t next_edge_ = 0;
    std::vector<std::function<void()>> channel2_listeners_;
};

} // namespace pc
