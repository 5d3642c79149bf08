/*
 * Keeps pending events in an unsorted list and caches the earliest due cycle, which a full scan
 * recomputes after each change to the list.
 */
#include "pc/core/scheduler.hpp"

#include <algorithm>

namespace pc {

Scheduler::EventId Scheduler::schedule(std::uint64_t due_cycle, std::function<void()> action) {
    const EventId id = next_id_++;
    events_.push_back({due_cycle, id, std::move(action)});
    // Compared before the refresh, after which next_due_ would already include this event.
    const bool earlier = due_cycle < next_due_;
    refresh_next_due();
    if (earlier && change_listener_) {
        change_listener_();
    }
    return id;
}

void Scheduler::cancel(EventId id) {
    std::erase_if(events_, [id](const Event& event) { return event.id == id; });
    refresh_next_due();
}

void Scheduler::run_due(std::uint64_t now) {
    while (next_due_ <= now) {
        const auto first = std::min_element(events_.begin(), events_.end(), [](auto& a, auto& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        // Moved out and erased before it runs, because the action may itself schedule or cancel
        // and so shift the list's elements.
        auto action = std::move(first->action);
        events_.erase(first);
        refresh_next_due();
        action();
    }
}

void Scheduler::refresh_next_due() {
    next_due_ = never;
    for (const auto& event : events_) {
        next_due_ = std::min(next_due_, event.due);
    }
}

} // namespace pc
