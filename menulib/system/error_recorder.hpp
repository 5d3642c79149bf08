#pragma once
// The last-error value of the library's file and disk functions, which FERROR reports, and the
// error recorder, the one step through which those functions store an error.
//
// Every function of the family clears the value when it starts (those that say so), so that
// afterwards it holds 0 when the call succeeded and an error code when it failed. The codes are
// DOS's (the extended error codes of function 59h); the library passes a few of its own:
// library_error::no_bytes, drive_not_ready, write_fault and read_fault.
#include "guest/dos_calls.hpp"

#include <cstdint>

namespace menulib {

namespace library_error {
inline constexpr std::uint16_t no_bytes = 0; // a read that gave no byte
inline constexpr std::uint16_t drive_not_ready = guest::dos_error::drive_not_ready;
inline constexpr std::uint16_t write_fault = guest::dos_error::write_fault; // a short write
inline constexpr std::uint16_t read_fault = guest::dos_error::read_fault;   // a short read
} // namespace library_error

class ErrorRecorder {
  public:
    explicit ErrorRecorder(guest::Processor& cpu) : dos_(cpu) {}

    std::uint16_t last_error() const { return last_error_; }
    void clear() { last_error_ = 0; }
    // Stores the code; under DOS 3 and later DOS's own code for the last call that failed
    // (function 59h) takes its place, also for one of the library's codes.
    void record(std::uint16_t code);
    // Stores the code as it is, without asking DOS: for a failure that made no DOS call (a
    // handle argument that is no number) or one the run time reported (FLOCATE's block read).
    void set(std::uint16_t code) { last_error_ = code; }

  private:
    static constexpr std::uint8_t first_extended_error_version = 3;

    guest::Dos dos_;
    std::uint16_t last_error_ = 0;
};

} // namespace menulib
