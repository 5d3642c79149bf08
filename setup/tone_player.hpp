#pragma once
// PC-speaker tones timed in tenths of a BIOS tick.
//
// A tenth of a tick is finer than the tick count at 0040:006C, so the time base is timer channel
// 0 itself, read through its latch. The count runs down once (mode 2) or twice (mode 3, as the
// BIOS sets it) per tick, so before the first tone sounds the clock measures how far it runs down
// in one tick of the tick count, and every tone then lasts a tenth of that.
#include "guest/processor.hpp"

#include <cstdint>
#include <optional>

namespace setup {

class TimerChannelClock {
  public:
    explicit TimerChannelClock(guest::Processor& cpu);
    // Measures the count's run per tick once (it takes up to two ticks): before a tone starts.
    void calibrate();
    void wait_tenths_of_tick(std::uint32_t tenths);

  private:
    std::uint16_t read_count();
    std::uint16_t tick_count();
    // Reads of the count as it runs down until the tick count changes; nullopt if it never does.
    std::optional<std::uint32_t> count_down_until_next_tick();

    guest::Processor& cpu_;
    std::optional<std::uint32_t> counts_per_tick_;
};

class TonePlayer {
  public:
    explicit TonePlayer(guest::Processor& cpu);
    void play(std::uint32_t hz, std::uint32_t tenths_of_tick);

  private:
    void speaker_on(std::uint16_t divisor);
    void speaker_off();

    guest::Processor& cpu_;
    TimerChannelClock clock_;
};

} // namespace setup
