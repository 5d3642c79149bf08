#pragma once
// Critical errors: a disk or device that fails during a DOS call. DOS calls interrupt 24h with
// the error described in registers (Ralf Brown's interrupt list, INT 24):
//   AH  bit 7 clear for a disk error, set for a character device; bit 0 set for a write;
//       bits 1-2 the area (0 system, 1 FAT, 2 directory, 3 data); bits 3, 4, 5 set when Fail,
//       Retry and Ignore are allowed
//   AL  the drive number, 0 for A:
//   DI  the error code in the low byte (0 write protect, 2 not ready, 0Ch general failure, ...)
//   BP:SI the header of the device
// and acts on the handler's answer in AL: 0 ignore, 1 retry, 2 abort (the program ends, type 2),
// 3 fail (the call fails with error 53h). An answer that is not allowed becomes Fail (and a
// Fail that is not allowed, Abort). A critical error inside the handler fails at once.
#include "pc/core/cpu.hpp"
#include "pc/dos/console.hpp"
#include "pc/dos/extended_error.hpp"
#include "pc/drives/dos_name.hpp"

#include <optional>

namespace pc::dos {

enum class CriticalCode : std::uint8_t {
    write_protect = 0x00,
    unknown_unit = 0x01,
    not_ready = 0x02,
    sector_not_found = 0x08,
    write_fault = 0x0A,
    read_fault = 0x0B,
    general_failure = 0x0C,
    invalid_disk_change = 0x0F,
};

enum class DiskArea : std::uint8_t { system = 0, fat = 1, directory = 2, data = 3 };
enum class Operation : std::uint8_t { read = 0, write = 1 };

struct CriticalError {
    CriticalCode code = CriticalCode::general_failure;
    Operation operation = Operation::read;
    DiskArea area = DiskArea::data;
    std::uint8_t drive = 0;                        // for a disk
    std::optional<drives::CharacterDevice> device; // for a character device
    bool ignore_allowed = false;
};

// What the DOS call does next.
enum class Resolution { retry, ignore, fail };

class CriticalErrors {
  public:
    // Before DOS 3.0 the handler is offered no Fail, and Ignore always.
    CriticalErrors(Cpu& cpu, ExtendedError& errors, Console& console, std::uint8_t dos_major);

    // Calls interrupt 24h for the error; an Abort ends the running program (it throws
    // ProgramTerminated, which unwinds the call in progress).
    Resolution raise(const CriticalError& error);

    // DOS's own handler, which interrupt 24h points to when no program has its own: the message
    // ("Not ready reading drive A") and "Abort, Retry, Fail?" at the cursor ("Abort, Retry,
    // Ignore?" before DOS 3.0), answered by a key.
    void default_handler(Registers& registers);

  private:
    Cpu& cpu_;
    ExtendedError& errors_;
    Console& console_;
    std::uint8_t dos_major_;
    bool in_handler_ = false;
};

// The extended error that stands for a critical error code.
DosError extended_error_of(CriticalCode code);

} // namespace pc::dos
