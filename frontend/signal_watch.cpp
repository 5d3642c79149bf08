#include "frontend/signal_watch.hpp"

#include "frontend/stop_reasons.hpp"
#include "pc/core/control_flow.hpp"

#include <ctime>
#include <string>

namespace frontend {

SignalWatch::SignalWatch() {
    sigemptyset(&watched_);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&watched_, signal);
    }
    // The old mask is saved for the destructor to restore.
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
}

SignalWatch::~SignalWatch() {
    // A signal that came after the last look finds the run over: it ends nothing more.
    const timespec no_wait{0, 0};
    while (sigtimedwait(&watched_, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void SignalWatch::check(const pc::Dos& dos) const {
    const timespec no_wait{0, 0};
    if (!came_) {
        came_ = sigtimedwait(&watched_, nullptr, &no_wait) > 0;
    }
    if (came_ && !dos.replacing_a_file()) {
        throw pc::RunStopped{std::string(stop_reason::signal)};
    }
}

} // namespace frontend
