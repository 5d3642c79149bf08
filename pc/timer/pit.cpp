/*
 * Connects three timer channels to the port bus, the interrupt controller and the speaker. Port
 * accesses pick a channel and hand it the current timer clock where its count or output depends on
 * time. For the system timer channel, one scheduler event at a time stands for the next rising
 * edge; when it fires, it raises the timer interrupt and books the following one. Reprogramming
 * that channel or loading its count therefore has to replace the booked event.
 */
#include "pc/timer/pit.hpp"

namespace pc {

namespace {

// What the BIOS's power-on self test programs.
constexpr std::uint8_t square_wave = 3;
constexpr std::uint8_t rate_generator = 2;
constexpr std::uint32_t tick_count = 0;      // 65,536
constexpr std::uint32_t refresh_count = 18;  // a refresh request every 15 microseconds
constexpr std::uint32_t beep_count = 0x0533; // the BIOS beep, 896 Hz

// Control word fields (port 43h).
constexpr int select_shift = 6;
constexpr std::uint8_t read_back_select = 3;
constexpr int access_shift = 4;
constexpr std::uint8_t access_mask = 0x03;
constexpr int mode_shift = 1;
constexpr std::uint8_t mode_mask = 0x07;
constexpr std::uint8_t bcd_bit = 0x01;
// Read-back command: bits clear to latch.
constexpr std::uint8_t read_back_keep_count = 0x20;
constexpr std::uint8_t read_back_keep_status = 0x10;
constexpr std::uint8_t read_back_channel_0 = 0x02;

} // namespace

Pit::Pit(Board& board)
    : board_(board), channels_{PitChannel(square_wave, tick_count, now()),
                               PitChannel(rate_generator, refresh_count, now()),
                               PitChannel(square_wave, beep_count, now())} {
    board_.ports.attach_range(pit_port::channel_0, pit_port::mode_command, *this);
    // The speaker is off at power-on.
    channels_[speaker_channel].set_gate(false, now());
    reschedule_system_timer();
}

Pit::~Pit() {
    // The booked event holds a pointer to this object, so it must not outlive it.
    if (tick_event_) {
        board_.scheduler.cancel(*tick_event_);
    }
}

std::uint8_t Pit::read_port(std::uint16_t port) {
    // Addresses that differ by a multiple of decoded_ports reach the same register.
    const std::uint16_t decoded = port % PortBus::decoded_ports;
    if (decoded == pit_port::mode_command) {
        // The control register cannot be read.
        return PortBus::open_bus;
    }
    PitChannel& channel = channels_[decoded - pit_port::channel_0];
    return channel.holds_latch() ? channel.read_latched() : read_running(channel);
}

std::uint8_t Pit::read_running(PitChannel& channel) {
    return channel.read(now());
}

void Pit::write_port(std::uint16_t port, std::uint8_t value) {
    const std::uint16_t decoded = port % PortBus::decoded_ports;
    if (decoded == pit_port::mode_command) {
        // The counter latch command, which every tone wait's poll gives, before the rest.
        const std::uint8_t select = value >> select_shift;
        const auto access = PitAccess((value >> access_shift) & access_mask);
        // Select 3 must be kept out of this branch, since it means read-back and there is no
        // fourth channel to index.
        if (select != read_back_select && access == PitAccess::latch) {
            channels_[select].latch_count(now());
        } else {
            control(value);
        }
        return;
    }
    const std::size_t channel = decoded - pit_port::channel_0;
    // A write that does not return true leaves the booked tick alone and tells no listener.
    if (channels_[channel].write(value, now())) {
        count_loaded(channel);
    }
}

void Pit::set_channel2_gate(bool high) {
    channels_[speaker_channel].set_gate(high, now());
}

bool Pit::channel2_output() const {
    return channels_[speaker_channel].output_at(now());
}

bool Pit::refresh_toggle() const {
    // The lowest bit of the period count flips once a period: 4 periods give false, 5 give true.
    return (channels_[refresh_channel].periods_at(now()) & 1) != 0;
}

void Pit::control(std::uint8_t value) {
    const std::uint8_t select = value >> select_shift;
    if (select == read_back_select) {
        read_back(value);
        return;
    }
    // The counter latch command never comes here: write_port takes it first.
    const auto access = PitAccess((value >> access_shift) & access_mask);
    PitChannel& channel = channels_[select];
    // For example, B6h selects channel 2 with access 3, mode 3 and binary counting.
    channel.program(std::uint8_t((value >> mode_shift) & mode_mask), access,
                    (value & bcd_bit) != 0);
    // The new mode can move or remove the next edge, so the event booked under the old one cannot
    // stay.
    if (select == system_timer_channel) {
        reschedule_system_timer();
    }
}

void Pit::read_back(std::uint8_t value) {
    for (std::size_t channel = 0; channel < channels_.size(); ++channel) {
        // Channels 0, 1 and 2 answer to bits 02h, 04h and 08h, so one command can latch several.
        // C2h latches both status and count of channel 0.
        if ((value & (read_back_channel_0 << channel)) == 0) {
            continue;
        }
        if ((value & read_back_keep_status) == 0) {
            channels_[channel].latch_status(now());
        }
        if ((value & read_back_keep_count) == 0) {
            channels_[channel].latch_count(now());
        }
    }
}

void Pit::count_loaded(std::size_t channel) {
    if (channel == system_timer_channel) {
        reschedule_system_timer();
    } else if (channel == speaker_channel) {
        // Listeners are called for a loaded count, not for a gate change or a control word.
        for (const auto& listener : channel2_listeners_) {
            listener();
        }
    }
}

void Pit::reschedule_system_timer() {
    if (tick_event_) {
        board_.scheduler.cancel(*tick_event_);
        tick_event_.reset();
    }
    schedule_system_timer_after(now());
}

void Pit::schedule_system_timer_after(std::uint64_t timer_clock) {
    const auto edge = channels_[system_timer_channel].next_rising_edge(timer_clock);
    // With no edge to come, nothing is booked, and ticks stop until a control word or a new count
    // for this channel brings another search.
    if (!edge) {
        return;
    }
    next_edge_ = *edge;
    // The edge is in timer clocks but the scheduler works in cycles, hence the conversion.
    tick_event_ = board_.scheduler.schedule(board_.clock.cycle_of_timer_clock(next_edge_),
                                            [this] { system_timer_output_rises(); });
}

void Pit::system_timer_output_rises() {
    // This event has already fired, so its handle is dropped before a later reschedule could try
    // to cancel it.
    tick_event_.reset();
    board_.pic.raise(irq::timer);
    // The search goes on from the edge itself, not from now(), so a handler that runs late neither
    // skips an edge nor lets the ticks drift.
    schedule_system_timer_after(next_edge_);
}

} // namespace pc
