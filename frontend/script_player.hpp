#pragma once
// Plays the key script into the machine as a person at the keyboard would: a key is handed over
// when the program looks for one and the BIOS buffer is empty. That look answers "no key"; the
// key then comes in through interrupt 09h and the next look finds it. The first look that finds
// no key after one was taken only ends the program's drain of the buffer: the next key waits for
// a later look, once the program has handled the one it took, so a screen between two keys shows
// the first one handled. Everything but type-ahead waits for such a look. A key written with a
// prefix (<Ctrl-A>) comes when the program has read the shift flags once for each key it took
// before (a program that keeps keys of its own reads them as it handles each), and holds its
// shift keys until the program has read them after taking it: only then is the next key handed
// over, whose own press lets them go. A program that does not read the flags waits a timer tick
// after the last key taken instead.
#include "frontend/key_labels.hpp"
#include "frontend/key_script.hpp"
#include "pc/core/machine_events.hpp"
#include "pc/machine/machine.hpp"

#include <vector>

namespace frontend {

class ScriptPlayer : public pc::MachineObserver {
  public:
    // Type-ahead at the head of the script goes into the buffer at once.
    ScriptPlayer(pc::Machine& machine, std::vector<ScriptItem> script, KeyLabels& labels);
    ~ScriptPlayer() override;
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    void key_look(bool found) override;
    void key_taken(std::uint16_t key) override;
    void shift_flags_read() override;

    bool used_up() const { return next_ == script_.size(); }

  private:
    // Each returns whether the same look goes on to the next item.
    bool apply(const ScriptKey& key);
    bool apply(const TypeAhead& keys);
    bool apply(const NoKeyLooks& pause);
    bool apply(const IdleTicks& pause);
    bool apply(const InsertDisk& disk);
    bool apply(const EjectDisk& eject);
    bool apply(const MouseToPixel& motion);
    bool apply(const MouseMotion& motion);
    bool apply(const MouseButtonChange& change);

    void hand_over();
    bool waits_for_flags_read() const;
    void type_ahead_now();
    void stop_after_grace();

    pc::Machine& machine_;
    std::vector<ScriptItem> script_;
    KeyLabels& labels_;
    std::size_t next_ = 0;
    std::uint32_t looks_to_skip_ = 0;
    std::uint64_t idle_until_cycle_ = 0;
    std::optional<std::uint16_t> awaited_key_; // the last key pressed, until it is taken
    bool awaited_key_has_prefix_ = false;
    bool taken_key_has_prefix_ = false;
    bool just_took_key_ = false;
    // Keys taken for which the program has not yet read the shift flags, and the cycle from which
    // a key that waits for those reads is handed over all the same.
    std::uint32_t keys_with_flags_unread_ = 0;
    std::uint64_t flags_wait_end_ = 0;
    bool stop_scheduled_ = false;
};

} // namespace frontend
