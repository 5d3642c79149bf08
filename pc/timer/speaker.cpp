/*
 * Turns writes to the control port into recorded tones. A write moves channel 2's gate and
 * compares the wanted state with sounding_, which holds a value just while a tone is open;
 * end_tone closes it, stores it in tones_ and tells the observers. A listener on the timer splits
 * an open tone when a new count is written.
 */
#include "pc/timer/speaker.hpp"

#include "pc/timer/pit.hpp"

namespace pc {

namespace {
constexpr std::uint8_t tone_bits =
    system_control_bit::timer_2_gate | system_control_bit::speaker_data;
}

Speaker::Speaker(Board& board, Pit& pit) : board_(board), pit_(pit) {
    board_.ports.attach(speaker_port::system_control, *this);
    pit_.on_channel2_divisor([this] { divisor_changed(); });
}

std::uint8_t Speaker::read_port(std::uint16_t) {
    std::uint8_t value = control_ & system_control_bit::writable;
    if (pit_.refresh_toggle()) {
        value |= system_control_bit::refresh_toggle;
    }
    if (pit_.channel2_output()) {
        value |= system_control_bit::timer_2_output;
    }
    return value;
}

void Speaker::write_port(std::uint16_t, std::uint8_t value) {
    control_ = value & system_control_bit::writable;
    pit_.set_channel2_gate((control_ & system_control_bit::timer_2_gate) != 0);
    if (sounding_wanted() && !sounding_) {
        start_tone();
    } else if (!sounding_wanted() && sounding_) {
        end_tone();
    }
}

std::uint32_t Speaker::frequency_of(std::uint32_t divisor) {
    // Adding half the divisor rounds to the nearest hertz: 1,355 gives 881, where plain division
    // gives 880. The divisor must not be 0.
    return std::uint32_t((timer_input_hz + divisor / 2) / divisor);
}

bool Speaker::sounding_wanted() const {
    return (control_ & tone_bits) == tone_bits;
}

void Speaker::start_tone() {
    sounding_ = Sounding{frequency_of(pit_.channel2_divisor()), board_.clock.ticks()};
    board_.events.notify(&MachineObserver::tone_started, sounding_->hz, sounding_->start_ticks);
}

void Speaker::end_tone() {
    const Tone tone{sounding_->hz, sounding_->start_ticks,
                    board_.clock.ticks() - sounding_->start_ticks};
    sounding_.reset();
    tones_.push_back(tone);
    board_.events.notify(&MachineObserver::tone_ended, tone);
}

void Speaker::divisor_changed() {
    if (sounding_) {
        // The old tone must be closed first, since start_tone overwrites its pitch and start time.
        end_tone();
        start_tone();
    }
}

} // namespace pc
