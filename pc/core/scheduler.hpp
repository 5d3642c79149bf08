#pragma once
// Pending machine events (timer ticks, script steps, pacing), ordered by the cycle they fall due.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace pc {

class Scheduler {
  public:
    using EventId = std::uint64_t;
    static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

    // Runs action once the clock has reached due_cycle. Returns an id for cancel().
    EventId schedule(std::uint64_t due_cycle, std::function<void()> action);
    void cancel(EventId id);
    std::uint64_t next_due() const { return next_due_; }
    // Runs, in order of due cycle (then of scheduling), every event due at now.
    void run_due(std::uint64_t now);
    // Called whenever next_due() may have moved earlier, so the processor looks again.
    void on_change(std::function<void()> listener) { change_listener_ = std::move(listener); }

  private:
    struct Event {
        std::uint64_t due;
        EventId id;
        std::function<void()> action;
    };
    void refresh_next_due();

    std::vector<Event> events_;
    EventId next_id_ = 1;
    std::uint64_t next_due_ = never;
    std::function<void()> change_listener_;
};

} // namespace pc
