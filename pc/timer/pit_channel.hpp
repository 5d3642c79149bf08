#pragma once
// One counter of the 8253/8254 programmable interval timer, worked out from the timer input
// clock (1,193,182 Hz) instead of being stepped: given the clock count at which it was loaded,
// its count and output at any later clock follow (Intel 8254 data sheet).
//
//   mode 0, 1  one shot: the output rises when the count reaches 0, once
//   mode 2     rate generator: the output drops for one clock at count 1, then the count reloads
//   mode 3     square wave: the count steps down by 2, twice a period; the output is high for
//              the first half of the period and low for the second
//   mode 4, 5  strobe: the output drops for one clock when the count reaches 0
//   (modes 6 and 7 are 2 and 3)
//
//   count 0 loads 65,536. A count written without a control word before it takes effect at the
//   end of the current period in modes 2 and 3 and at once in the others. Gate low stops the
//   count; when it rises again, modes 1, 2, 3 and 5 start over from the full count and modes 0
//   and 4 go on. Modes 1 and 5 are started by loading the count as well as by the gate, since
//   only channel 2 has a gate a program can move. BCD counting is recorded but counts in binary.
//
// What a read of the counter gives in mode 3: the value actually in the counting element,
// which runs from the count down to 2 in steps of 2 in each half period, so the same values come
// twice per period (with the BIOS's count of 65,536 the value read falls by 2 every timer clock
// and wraps once, from 2 to 0 (65,536), halfway through each tick).
#include <cstdint>
#include <optional>

namespace pc {

enum class PitAccess : std::uint8_t { latch = 0, low_byte = 1, high_byte = 2, low_then_high = 3 };

class PitChannel {
  public:
    // A channel programmed with `mode` and `count` (low then high byte access), counting from
    // timer clock `now`.
    PitChannel(std::uint8_t mode, std::uint32_t count, std::uint64_t now);

    // A control word for this channel: counting stops until a count is written.
    void program(std::uint8_t mode, PitAccess access, bool bcd);
    // A byte written to the channel's port; true when it completed a count.
    bool write(std::uint8_t value, std::uint64_t now);
    // A byte read from the channel's port.
    std::uint8_t read(std::uint64_t now) {
        return holds_latch() ? read_latched() : next_byte(value_at(now));
    }
    // The next byte of a latched status or count, which needs no time: a tone wait latches and
    // reads the count on every poll, so this and the latch are inline.
    std::uint8_t read_latched() {
        if (latched_status_) {
            const std::uint8_t status = *latched_status_;
            latched_status_.reset();
            return status;
        }
        return next_byte(*latched_count_);
    }
    // Whether the next read gives a latched status or count, which needs no time.
    bool holds_latch() const { return latched_status_ || latched_count_; }
    void latch_count(std::uint64_t now) {
        // A second latch before the first has been read is ignored.
        if (!latched_count_) {
            latched_count_ = value_at(now);
        }
    }
    void latch_status(std::uint64_t now);
    void set_gate(bool high, std::uint64_t now);

    // The count in force, 1 to 65,536, or the one about to be, if one is waiting for the end of
    // the period: what the channel divides the input clock by.
    std::uint32_t divisor() const { return pending_ ? pending_->count : count_; }
    bool output_at(std::uint64_t now) const;
    // The counting element's value.
    std::uint16_t value_at(std::uint64_t now) const;
    // Whole periods of the count since it was loaded.
    std::uint64_t periods_at(std::uint64_t now) const;
    // The first timer clock after `after` at which the output rises: the moment channel 0
    // requests its interrupt.
    std::optional<std::uint64_t> next_rising_edge(std::uint64_t after) const;

  private:
    struct Run {
        std::uint64_t start;
        std::uint32_t count;
    };
    struct PendingCount {
        std::uint32_t count;
        std::uint64_t from;
    };
    bool periodic() const;
    bool restarts_on_gate() const;
    Run run_at(std::uint64_t now) const;
    // Where in its period the count is, `passed` clocks after the period began.
    static std::uint64_t phase_of(std::uint64_t passed, std::uint32_t count);
    std::uint64_t elapsed(const Run& run, std::uint64_t now) const;
    void load(std::uint32_t count, std::uint64_t now);
    std::uint8_t status_at(std::uint64_t now) const;
    std::uint8_t next_byte(std::uint16_t value) {
        const auto low = std::uint8_t(value);
        const auto high = std::uint8_t(value >> byte_bits);
        bool finished = true;
        std::uint8_t byte = low;
        switch (access_) {
        case PitAccess::low_byte: break;
        case PitAccess::high_byte: byte = high; break;
        case PitAccess::latch:
        case PitAccess::low_then_high:
            byte = high_byte_next_ ? high : low;
            finished = high_byte_next_;
            high_byte_next_ = !high_byte_next_;
            break;
        }
        if (finished) {
            latched_count_.reset();
        }
        return byte;
    }

    static constexpr int byte_bits = 8;

    std::uint8_t mode_;
    PitAccess access_ = PitAccess::low_then_high;
    bool bcd_ = false;
    std::uint32_t count_;
    std::uint64_t start_;
    bool counting_ = true;
    bool gate_ = true;
    std::uint64_t paused_elapsed_ = 0;
    std::optional<PendingCount> pending_;
    std::optional<std::uint8_t> low_byte_written_;
    bool high_byte_next_ = false;
    std::optional<std::uint16_t> latched_count_;
    std::optional<std::uint8_t> latched_status_;
};

} // namespace pc
