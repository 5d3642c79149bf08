#pragma once
// The run time's critical-error handler (interrupt 24h), installed for the program's life as
// the family's run times install theirs: it answers Fail, so that the DOS call fails with its
// error and no "Abort, Retry, Fail?" appears over the program, and keeps what DOS reported for
// the error system (an empty floppy drive gives a library function its neutral result).
#include "guest/program.hpp"

#include <cstdint>
#include <optional>

namespace runtime {

struct CriticalErrorReport {
    bool device = false;         // a character device, not a disk
    bool write = false;          // the failed operation wrote
    std::uint8_t drive = 0;      // 0 for A: (a disk error)
    std::uint8_t error_code = 0; // DI's low byte: 0 write protect, 2 not ready, ...
};

class CriticalErrorHandler {
  public:
    void install(guest::ProgramContext& program);
    // The vector DOS had before, back.
    void uninstall(guest::ProgramContext& program);
    // The last critical error, until it is taken.
    std::optional<CriticalErrorReport> take_last() {
        auto last = last_;
        last_.reset();
        return last;
    }
    const std::optional<CriticalErrorReport>& last() const { return last_; }

  private:
    guest::FarPtr routine_;
    guest::FarPtr previous_;
    bool installed_ = false;
    std::optional<CriticalErrorReport> last_;
};

} // namespace runtime
