/*
 * Answers count, output, status and next-edge questions for one timer channel by arithmetic on a
 * start clock and a count, so nothing is stepped between calls. A control word stops the channel;
 * the byte that completes a count starts it through load, or leaves the count pending until the
 * current period ends. Queries go through run_at, which picks the current or the pending count,
 * and elapsed, which stands still while the gate is low. The clocks passed in must not go
 * backwards, because write and set_gate fold a pending count that has come due into start_ and
 * count_.
 */
#include "pc/timer/pit_channel.hpp"

namespace pc {

namespace {

// A written 0 becomes this value, so count_ is never 0, which the divisions by the count depend
// on.
constexpr std::uint32_t full_count = 0x10000;
constexpr std::uint8_t rate_generator = 2;
constexpr std::uint8_t square_wave = 3;
constexpr std::uint8_t hardware_one_shot = 1;
constexpr std::uint8_t hardware_strobe = 5;
constexpr std::uint8_t interrupt_on_terminal_count = 0;
// Modes 6 and 7 are the rate generator and the square wave again.
constexpr std::uint8_t highest_distinct_mode = 5;
constexpr std::uint8_t repeated_mode_offset = 4;

// Status byte of the read-back command.
constexpr int status_output_bit = 7;
constexpr int status_null_count_bit = 6;
constexpr int status_access_shift = 4;
constexpr int status_mode_shift = 1;

// 6 becomes 2 and 7 becomes 3, so later tests of mode_ need no cases for them, and the status byte
// reports the reduced number.
std::uint8_t distinct_mode(std::uint8_t mode) {
    return mode > highest_distinct_mode ? std::uint8_t(mode - repeated_mode_offset) : mode;
}

} // namespace

PitChannel::PitChannel(std::uint8_t mode, std::uint32_t count, std::uint64_t now)
    : mode_(distinct_mode(mode)), count_(count == 0 ? full_count : count), start_(now) {}

// Half-written pairs and unread latches are dropped, so a low-then-high access begins again with
// the low byte. count_ is kept, so divisor gives the old count until a new one is written.
void PitChannel::program(std::uint8_t mode, PitAccess access, bool bcd) {
    mode_ = distinct_mode(mode);
    access_ = access;
    bcd_ = bcd;
    counting_ = false;
    pending_.reset();
    low_byte_written_.reset();
    high_byte_next_ = false;
    latched_count_.reset();
    latched_status_.reset();
}

bool PitChannel::write(std::uint8_t value, std::uint64_t now) {
    std::uint32_t raw = 0;
    switch (access_) {
    case PitAccess::low_byte: raw = value; break;
    case PitAccess::high_byte: raw = std::uint32_t(value) << byte_bits; break;
    case PitAccess::latch:
    case PitAccess::low_then_high:
        if (!low_byte_written_) {
            low_byte_written_ = value;
            return false;
        }
        raw = *low_byte_written_ | (std::uint32_t(value) << byte_bits);
        low_byte_written_.reset();
        break;
    }
    const std::uint32_t count = raw == 0 ? full_count : raw;
    // A running periodic channel finishes its period first: with count 100 started at clock 0, a
    // write at 250 gives (250 / 100 + 1) * 100, so the new count takes over at 300. A pending
    // count already due is folded into start_ and count_ before pending_ is overwritten, or the
    // period would be measured from the wrong run.
    if (periodic() && counting_ && gate_) {
        const Run run = run_at(now);
        start_ = run.start;
        count_ = run.count;
        const std::uint64_t period_end = start_ + (elapsed(run, now) / count_ + 1) * count_;
        pending_ = PendingCount{count, period_end};
    } else {
        load(count, now);
    }
    return true;
}

void PitChannel::latch_status(std::uint64_t now) {
    if (!latched_status_) {
        latched_status_ = status_at(now);
    }
}

void PitChannel::set_gate(bool high, std::uint64_t now) {
    if (high == gate_) {
        return;
    }
    // Run and elapsed clocks must be taken before gate_ goes low, since run_at then ignores a
    // pending count and elapsed returns paused_elapsed_.
    const Run run = run_at(now);
    if (!high) {
        start_ = run.start;
        count_ = run.count;
        if (pending_ && now >= pending_->from) {
            pending_.reset();
        }
        paused_elapsed_ = elapsed(run, now);
        gate_ = false;
        return;
    }
    gate_ = true;
    if (restarts_on_gate()) {
        if (pending_) {
            count_ = pending_->count;
            pending_.reset();
        }
        start_ = now;
    } else {
        // Moving the start back keeps the clocks already counted: 30 elapsed at the pause and a
        // rise at 500 put the start at 470.
        start_ = now - paused_elapsed_;
    }
}

bool PitChannel::output_at(std::uint64_t now) const {
    if (!counting_) {
        return mode_ != interrupt_on_terminal_count;
    }
    if (!gate_ && periodic()) {
        return true;
    }
    const Run run = run_at(now);
    const std::uint64_t passed = elapsed(run, now);
    switch (mode_) {
    case rate_generator: return passed % run.count != run.count - 1;
    // An odd count gives its extra clock to the high half: count 5 is high for phases 0 to 2 and
    // low for 3 and 4.
    case square_wave: return passed % run.count < (run.count + 1) / 2;
    case interrupt_on_terminal_count:
    case hardware_one_shot: return passed >= run.count;
    default: return passed != run.count;
    }
}

std::uint16_t PitChannel::value_at(std::uint64_t now) const {
    if (!counting_) {
        return std::uint16_t(count_);
    }
    const Run run = run_at(now);
    const std::uint64_t passed = elapsed(run, now);
    if (mode_ == rate_generator) {
        return std::uint16_t(run.count - phase_of(passed, run.count));
    }
    if (mode_ == square_wave) {
        const std::uint64_t phase = phase_of(passed, run.count);
        const std::uint64_t high_half = (run.count + 1) / 2;
        const std::uint64_t into_half = phase < high_half ? phase : phase - high_half;
        // Count 5 reads 4, 2, 0 in the high half and 4, 2 in the low half.
        const std::uint32_t even_count = run.count & ~1u;
        return std::uint16_t(even_count - 2 * into_half);
    }
    // After the terminal count a one-shot counter goes on down from FFFFh.
    return std::uint16_t(std::uint64_t(run.count) - passed);
}

std::uint64_t PitChannel::phase_of(std::uint64_t passed, std::uint32_t count) {
    // The BIOS's count of 65,536, which every tick and tone wait reads, needs no division.
    const bool power_of_two = (count & (count - 1)) == 0;
    return power_of_two ? passed & (count - 1) : passed % count;
}

std::uint64_t PitChannel::periods_at(std::uint64_t now) const {
    if (!counting_) {
        return 0;
    }
    const Run run = run_at(now);
    return elapsed(run, now) / run.count;
}

std::optional<std::uint64_t> PitChannel::next_rising_edge(std::uint64_t after) const {
    if (!counting_ || !gate_) {
        return std::nullopt;
    }
    // The new count's first period begins with the output high, so the changeover is itself the
    // edge.
    if (pending_ && after < pending_->from) {
        return pending_->from;
    }
    const Run run = run_at(after);
    if (periodic()) {
        // With start 0 and count 100, both 200 and 250 give 300, so asking again from an edge just
        // reached finds the next one.
        return run.start + (elapsed(run, after) / run.count + 1) * run.count;
    }
    const bool strobe = mode_ != interrupt_on_terminal_count && mode_ != hardware_one_shot;
    // The strobe modes are low during the clock at start + count and rise one later; modes 0 and 1
    // rise at that clock.
    const std::uint64_t edge = run.start + run.count + (strobe ? 1 : 0);
    return edge > after ? std::optional<std::uint64_t>(edge) : std::nullopt;
}

bool PitChannel::periodic() const {
    return mode_ == rate_generator || mode_ == square_wave;
}

bool PitChannel::restarts_on_gate() const {
    return periodic() || mode_ == hardware_one_shot || mode_ == hardware_strobe;
}

PitChannel::Run PitChannel::run_at(std::uint64_t now) const {
    if (pending_ && gate_ && now >= pending_->from) {
        return {pending_->from, pending_->count};
    }
    return {start_, count_};
}

std::uint64_t PitChannel::elapsed(const Run& run, std::uint64_t now) const {
    if (!gate_) {
        return paused_elapsed_;
    }
    // A clock before the start counts as 0, where the unsigned subtraction would wrap to a huge
    // value.
    return now > run.start ? now - run.start : 0;
}

void PitChannel::load(std::uint32_t count, std::uint64_t now) {
    count_ = count;
    start_ = now;
    counting_ = true;
    pending_.reset();
    // A count loaded while the gate is low must run in full once the gate rises.
    paused_elapsed_ = 0;
}

std::uint8_t PitChannel::status_at(std::uint64_t now) const {
    const bool null_count = !counting_ || pending_.has_value();
    return std::uint8_t((output_at(now) ? 1 << status_output_bit : 0) |
                        (null_count ? 1 << status_null_count_bit : 0) |
                        (std::uint8_t(access_) << status_access_shift) |
                        (mode_ << status_mode_shift) | (bcd_ ? 1 : 0));
}

} // namespace pc
