#pragma once
// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT): held back while the machine
// runs, and taken where the driver looks for them, so that the terminal is always given back and
// the outputs are completed.
#include "pc/dos/dos.hpp"

#include <csignal>

namespace frontend {

class SignalWatch {
  public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Throws pc::RunStopped when one of the signals came, unless DOS is replacing a file: the
    // signal then waits until it is done.
    void check(const pc::Dos& dos) const;

  private:
    sigset_t watched_{};
    sigset_t previous_{};
    mutable bool came_ = false;
};

} // namespace frontend
