/*
 * Feeds a prepared script of keys, pauses, disk changes and mouse actions into the machine, driven
 * by the machine's own events. key_look() decides whether an empty look may advance the script,
 * and hand_over() then applies items until one asks to wait. key_taken() and shift_flags_read()
 * maintain the state that holds the next key back. Once the script is used up, a later empty look
 * schedules the end of the run after a grace period.
 */
#include "frontend/script_player.hpp"

#include "frontend/stop_reasons.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/dos/dos.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "pc/input/mouse_driver.hpp"

namespace frontend {

namespace {
constexpr char disk_drive = 'A';
constexpr std::uint8_t shift_keys = pc::bda::keyboard_flag::right_shift |
                                    pc::bda::keyboard_flag::left_shift |
                                    pc::bda::keyboard_flag::ctrl | pc::bda::keyboard_flag::alt;

// `<Ctrl-A>`, not the Shift that the layout adds to a typed `A`.
bool has_prefix(const ScriptKey& key) {
    return key.token.starts_with('<') && (key.stroke.shift_flags & shift_keys) != 0;
}
} // namespace

ScriptPlayer::ScriptPlayer(pc::Machine& machine, std::vector<ScriptItem> script, KeyLabels& labels)
    : machine_(machine), script_(std::move(script)), labels_(labels) {
    machine_.events().subscribe(*this);
    type_ahead_now();
}

ScriptPlayer::~ScriptPlayer() {
    machine_.events().unsubscribe(*this);
}

void ScriptPlayer::key_look(bool found) {
    if (found) {
        return;
    }
    if (just_took_key_) {
        // The look that ends the drain of a key just taken: the program has yet to handle it.
        just_took_key_ = false;
        return;
    }
    if (looks_to_skip_ > 0) {
        --looks_to_skip_;
        return;
    }
    if (machine_.clock().now() < idle_until_cycle_) {
        return;
    }
    if (waits_for_flags_read()) {
        return;
    }
    if (machine_.clock().now() >= flags_wait_end_) {
        keys_with_flags_unread_ = 0; // the program does not read them
    }
    hand_over();
}

bool ScriptPlayer::waits_for_flags_read() const {
    if (keys_with_flags_unread_ == 0 || machine_.clock().now() >= flags_wait_end_) {
        return false;
    }
    const bool prefixed_key_next = next_ < script_.size() &&
                                   std::holds_alternative<ScriptKey>(script_[next_]) &&
                                   has_prefix(std::get<ScriptKey>(script_[next_]));
    // With one read of the flags outstanding, a plain key taken and a plain key next do not wait.
    // A <Ctrl-A> next, or one just taken, waits until the count reaches 0 or the deadline passes.
    return taken_key_has_prefix_ || prefixed_key_next;
}

void ScriptPlayer::key_taken(std::uint16_t key) {
    if (awaited_key_ && same_key(*awaited_key_, key)) {
        awaited_key_.reset();
        taken_key_has_prefix_ = awaited_key_has_prefix_;
        ++keys_with_flags_unread_;
        just_took_key_ = true;
        const pc::Clock& clock = machine_.clock();
        // The deadline is one timer tick after the latest awaited key taken, so each such key
        // starts the wait afresh.
        flags_wait_end_ =
            clock.cycle_of_timer_clock(clock.timer_clocks() + pc::timer_clocks_per_tick);
        // Type-ahead that follows a key in the script goes in as soon as that key is taken,
        // without waiting for an empty look.
        type_ahead_now();
    }
}

void ScriptPlayer::shift_flags_read() {
    // The program may read the flags more often than it takes keys; the count stops at 0 rather
    // than wrapping round.
    if (keys_with_flags_unread_ > 0) {
        --keys_with_flags_unread_;
    }
}

void ScriptPlayer::hand_over() {
    if (used_up()) {
        stop_after_grace();
        return;
    }
    while (next_ < script_.size()) {
        const ScriptItem& item = script_[next_++];
        // next_ has already moved past the item, so one that asks to wait is not applied again at
        // the next look.
        if (!std::visit([this](const auto& step) { return apply(step); }, item)) {
            return;
        }
    }
}

void ScriptPlayer::type_ahead_now() {
    while (next_ < script_.size() && std::holds_alternative<TypeAhead>(script_[next_])) {
        apply(std::get<TypeAhead>(script_[next_++]));
    }
}

void ScriptPlayer::stop_after_grace() {
    // Empty looks can keep coming during the grace period; the flag keeps the stop from being
    // scheduled again.
    if (stop_scheduled_) {
        return;
    }
    stop_scheduled_ = true;
    pc::Clock& clock = machine_.clock();
    machine_.scheduler().schedule(
        clock.now() + clock.cycles_for_seconds(stop_reason::script_grace_seconds),
        [] { throw pc::RunStopped{std::string(stop_reason::script_used_up)}; });
}

bool ScriptPlayer::apply(const ScriptKey& key) {
    machine_.keyboard().press(key.stroke);
    labels_.entered(key.stroke.word(), key.token);
    awaited_key_ = key.stroke.word();
    awaited_key_has_prefix_ = has_prefix(key);
    return false;
}

bool ScriptPlayer::apply(const TypeAhead& keys) {
    for (const ScriptKey& key : keys.keys) {
        // A full buffer drops the rest, as the BIOS does.
        if (!machine_.keyboard().store_key(key.stroke.word())) {
            break;
        }
        labels_.entered(key.stroke.word(), key.token);
    }
    return false;
}

bool ScriptPlayer::apply(const NoKeyLooks& pause) {
    // This look is the first of them.
    looks_to_skip_ = pause.looks > 0 ? pause.looks - 1 : 0;
    // With 3 looks, this one counts as the first, the next two are skipped and the one after may
    // go on; with 0 the same look continues to the next item.
    return pause.looks == 0;
}

bool ScriptPlayer::apply(const IdleTicks& pause) {
    const pc::Clock& clock = machine_.clock();
    idle_until_cycle_ = clock.cycle_of_timer_clock(
        clock.timer_clocks() + std::uint64_t(pause.ticks) * pc::timer_clocks_per_tick);
    return pause.ticks == 0;
}

bool ScriptPlayer::apply(const InsertDisk& disk) {
    machine_.dos().insert_disk(disk_drive, disk.folder);
    return true;
}

bool ScriptPlayer::apply(const EjectDisk&) {
    machine_.dos().eject(disk_drive);
    return true;
}

bool ScriptPlayer::apply(const MouseToPixel& motion) {
    // Without a mouse driver the motion is dropped and the script goes on.
    if (pc::MouseDriver* mouse = machine_.mouse()) {
        mouse->move_to_pixel(motion.x, motion.y);
    }
    return true;
}

bool ScriptPlayer::apply(const MouseMotion& motion) {
    if (pc::MouseDriver* mouse = machine_.mouse()) {
        // The motion is sent as separate events: 3 events with dx 5 make three calls of 5 mickeys,
        // not one of 15.
        for (std::uint32_t event = 0; event < motion.events; ++event) {
            mouse->move_by_mickeys(motion.dx, motion.dy);
        }
    }
    return true;
}

bool ScriptPlayer::apply(const MouseButtonChange& change) {
    if (pc::MouseDriver* mouse = machine_.mouse()) {
        mouse->set_button(change.button, change.pressed);
    }
    return true;
}

} // namespace frontend
