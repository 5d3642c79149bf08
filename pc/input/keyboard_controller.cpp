/*
 * Queues codes from the keyboard and passes them to the machine one at a time through a one-byte
 * output buffer. Loading a code raises the keyboard interrupt; reading the data port frees the
 * buffer and, if more codes wait, schedules the next load. A full keystroke travels beside its
 * code, so the interrupt handler can still ask for it after reading the port.
 */
#include "pc/input/keyboard_controller.hpp"

namespace pc {

namespace {
// A byte from the keyboard takes 11 bits at about 11 kHz.
constexpr std::uint64_t byte_transfers_per_second = 1000;
} // namespace

KeyboardController::KeyboardController(Board& board) : board_(board) {
    board_.ports.attach(keyboard_port::data, *this);
    board_.ports.attach(keyboard_port::status, *this);
}

KeyboardController::~KeyboardController() {
    // The scheduled event captures this, so it must not outlive the controller.
    if (sending_) {
        board_.scheduler.cancel(*sending_);
    }
}

void KeyboardController::press(const KeyStroke& stroke) {
    arrive({make_code_of(stroke.scan), stroke});
}

void KeyboardController::send(std::uint8_t code) {
    arrive({code, std::nullopt});
}

void KeyboardController::arrive(const Arrival& arrival) {
    // Queued even when idle, which keeps codes in order; behind an unread code or a pending load
    // it simply waits.
    waiting_.push_back(arrival);
    if (!output_full_ && !sending_) {
        const Arrival next = waiting_.front();
        waiting_.pop_front();
        load(next);
    }
}

std::optional<KeyStroke> KeyboardController::stroke_for(std::uint8_t make_code) const {
    // Compared as make codes: Ctrl-F1 has key scan 5Eh but was sent as 3Bh.
    if (latched_ && make_code_of(latched_->scan) == make_code) {
        return latched_;
    }
    return std::nullopt;
}

std::uint8_t KeyboardController::read_port(std::uint16_t port) {
    if (port % PortBus::decoded_ports == keyboard_port::status) {
        const std::uint8_t full = output_full_ ? keyboard_status::output_buffer_full : 0;
        return std::uint8_t(full | keyboard_status::system_flag |
                            keyboard_status::keyboard_enabled);
    }
    // Reading the output buffer empties it; the code stays readable until the next one comes.
    if (output_full_) {
        output_full_ = false;
        if (!waiting_.empty()) {
            send_next_later();
        }
    }
    return output_;
}

void KeyboardController::write_port(std::uint16_t port, std::uint8_t value) {
    // Commands to the keyboard itself (LEDs, typematic rate) are accepted and ignored.
    if (port % PortBus::decoded_ports == keyboard_port::status &&
        value == keyboard_command::pulse_reset) {
        board_.cpu.jump_to_reset();
    }
}

void KeyboardController::load(const Arrival& arrival) {
    latched_ = arrival.stroke;
    output_ = arrival.code;
    output_full_ = true;
    board_.pic.raise(irq::keyboard);
}

void KeyboardController::send_next_later() {
    // One millisecond in CPU cycles: 8000 at 8,000,000 Hz.
    const std::uint64_t due =
        board_.clock.now() + board_.clock.cpu_hz() / byte_transfers_per_second;
    sending_ = board_.scheduler.schedule(due, [this] {
        // Cleared first, since arrive loads nothing while this is set and later codes could stay
        // stuck in the queue.
        sending_.reset();
        if (!waiting_.empty() && !output_full_) {
            const Arrival next = waiting_.front();
            waiting_.pop_front();
            load(next);
        }
    });
}

} // namespace pc
