#pragma once
// How a DOS function reports success or an error to its caller (carry flag, AX), and the
// extended error of the last call that failed, which function 59h gives with its class,
// suggested action and locus (Ralf Brown's interrupt list, tables 01680 to 01684).
#include "pc/core/registers.hpp"
#include "pc/drives/dos_error.hpp"

namespace pc::dos {

struct ErrorRecord {
    DosError code = DosError::none;
    std::uint8_t error_class = 0;
    std::uint8_t action = 0;
    std::uint8_t locus = 0;
};

class ExtendedError {
  public:
    // Carry set, AX the code, and the code kept for function 59h.
    void fail(Registers& registers, DosError error);
    // Carry clear.
    static void succeed(Registers& registers) { registers.set_carry(false); }
    // Succeeds for DosError::none, fails with any other error.
    void answer(Registers& registers, DosError error);
    // Succeeds with the value in AX, or fails with the error.
    void answer_in_ax(Registers& registers, const Expected<std::uint16_t>& value);
    // Keeps an error without answering (FCB functions, 36h).
    void record(DosError error);
    // Keeps the error of a critical error for function 59h inside interrupt 24h; the call may
    // still succeed after a retry, so it is not counted as a failure.
    void note_critical(DosError error) { last_ = record_of(error); }
    const ErrorRecord& last() const { return last_; }
    // Function 5D0Ah: a program puts back an error it saved.
    void set(const ErrorRecord& record) { last_ = record; }
    // How many calls have failed so far.
    std::uint32_t failures() const { return failures_; }
    // Function 59h.
    void report(Registers& registers) const;

  private:
    static ErrorRecord record_of(DosError error);

    ErrorRecord last_;
    std::uint32_t failures_ = 0;
};

} // namespace pc::dos
