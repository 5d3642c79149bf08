/*
 * Turns the outcome of a DOS call into the register state the calling program sees, and remembers
 * the latest error for a later query. Failures pass through fail, which stores the full record
 * before it sets AX and carry; record stores and counts one without touching registers. The class,
 * action and locus come from a fixed table keyed by error code, so callers name just the code.
 * Success leaves the remembered error as it was.
 */
#include "pc/dos/extended_error.hpp"

#include <array>

namespace pc::dos {

namespace {

namespace error_class {
constexpr std::uint8_t out_of_resource = 0x01;
constexpr std::uint8_t temporary = 0x02;
constexpr std::uint8_t authorization = 0x03;
constexpr std::uint8_t hardware_failure = 0x05;
constexpr std::uint8_t application = 0x07;
constexpr std::uint8_t not_found = 0x08;
constexpr std::uint8_t bad_format = 0x09;
constexpr std::uint8_t locked = 0x0A;
constexpr std::uint8_t media = 0x0B;
constexpr std::uint8_t already_exists = 0x0C;
constexpr std::uint8_t unknown = 0x0D;
} // namespace error_class

namespace action {
constexpr std::uint8_t retry = 0x01;
constexpr std::uint8_t delay_retry = 0x02;
constexpr std::uint8_t ask_user = 0x03;
constexpr std::uint8_t abort = 0x04;
constexpr std::uint8_t abort_now = 0x05;
constexpr std::uint8_t retry_after_user = 0x07;
} // namespace action

namespace locus {
// Where the error arose, handed out in CH. The read and write faults are the two rows below that
// name a character device.
constexpr std::uint8_t unknown = 0x01;
constexpr std::uint8_t block_device = 0x02;
constexpr std::uint8_t character_device = 0x04;
constexpr std::uint8_t memory = 0x05;
} // namespace locus

// Searched from the top by code, so the first row for a code decides and the order carries no
// other meaning. A write-protected disk, for instance, reports class 0Bh, action 07h and locus
// 02h. A new DosError needs a row here unless the fallback in lookup suits it.
constexpr std::array errors{
    ErrorRecord{DosError::invalid_function, error_class::application, action::abort,
                locus::unknown},
    ErrorRecord{DosError::file_not_found, error_class::not_found, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::path_not_found, error_class::not_found, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::too_many_open_files, error_class::out_of_resource, action::abort,
                locus::unknown},
    ErrorRecord{DosError::access_denied, error_class::authorization, action::ask_user,
                locus::unknown},
    ErrorRecord{DosError::invalid_handle, error_class::application, action::abort, locus::unknown},
    ErrorRecord{DosError::memory_blocks_destroyed, error_class::application, action::abort_now,
                locus::memory},
    ErrorRecord{DosError::insufficient_memory, error_class::out_of_resource, action::abort,
                locus::memory},
    ErrorRecord{DosError::invalid_memory_block, error_class::application, action::abort,
                locus::memory},
    ErrorRecord{DosError::invalid_environment, error_class::application, action::abort,
                locus::memory},
    ErrorRecord{DosError::invalid_format, error_class::bad_format, action::ask_user, locus::memory},
    ErrorRecord{DosError::invalid_access_code, error_class::application, action::abort,
                locus::unknown},
    ErrorRecord{DosError::invalid_data, error_class::bad_format, action::abort, locus::unknown},
    ErrorRecord{DosError::invalid_drive, error_class::not_found, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::remove_current_directory, error_class::authorization, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::not_same_device, error_class::unknown, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::no_more_files, error_class::not_found, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::write_protected, error_class::media, action::retry_after_user,
                locus::block_device},
    ErrorRecord{DosError::unknown_unit, error_class::hardware_failure, action::abort,
                locus::block_device},
    ErrorRecord{DosError::drive_not_ready, error_class::hardware_failure, action::retry_after_user,
                locus::block_device},
    ErrorRecord{DosError::sector_not_found, error_class::media, action::abort, locus::block_device},
    ErrorRecord{DosError::write_fault, error_class::hardware_failure, action::retry_after_user,
                locus::character_device},
    ErrorRecord{DosError::read_fault, error_class::hardware_failure, action::retry_after_user,
                locus::character_device},
    ErrorRecord{DosError::general_failure, error_class::unknown, action::abort, locus::unknown},
    ErrorRecord{DosError::sharing_violation, error_class::locked, action::delay_retry,
                locus::block_device},
    ErrorRecord{DosError::lock_violation, error_class::locked, action::delay_retry,
                locus::block_device},
    ErrorRecord{DosError::invalid_disk_change, error_class::media, action::retry_after_user,
                locus::block_device},
    ErrorRecord{DosError::file_exists, error_class::already_exists, action::ask_user,
                locus::block_device},
    ErrorRecord{DosError::cannot_make_directory, error_class::temporary, action::retry,
                locus::block_device},
    ErrorRecord{DosError::fail_on_critical_error, error_class::unknown, action::abort,
                locus::unknown},
};

ErrorRecord lookup(DosError code) {
    for (const auto& entry : errors) {
        if (entry.code == code) {
            return entry;
        }
    }
    // A code without a row keeps its number and is described as class 0Dh, action 04h, locus 01h,
    // so the caller still learns which error it was.
    return {code, error_class::unknown, action::abort, locus::unknown};
}

} // namespace

// Each call adds one to the failure count, so a DOS function should come here once for one failed
// call.
void ExtendedError::fail(Registers& registers, DosError error) {
    record(error);
    registers.ax = code_of(error);
    registers.set_carry(true);
}

// AX is left alone on success, which lets a function put its own result there.
void ExtendedError::answer(Registers& registers, DosError error) {
    if (error != DosError::none) {
        return fail(registers, error);
    }
    succeed(registers);
}

void ExtendedError::answer_in_ax(Registers& registers, const Expected<std::uint16_t>& value) {
    // The value reaches AX only on success; on an error AX holds the code instead, and the carry
    // flag tells the two apart.
    if (!value) {
        return fail(registers, value.error());
    }
    registers.ax = *value;
    succeed(registers);
}

ErrorRecord ExtendedError::record_of(DosError error) {
    return lookup(error);
}

// Replaces the previous record whole, so just the newest error is kept. Counting here covers both
// fail and direct callers, while note_critical goes round it.
void ExtendedError::record(DosError error) {
    last_ = record_of(error);
    ++failures_;
}

// Only reads the record, so asking twice gives the same answer. CL and the carry flag are not set
// here. Before the first error the record holds its defaults: DosError::none and zeros.
void ExtendedError::report(Registers& registers) const {
    registers.ax = code_of(last_.code);
    registers.set_bh(last_.error_class);
    registers.set_bl(last_.action);
    registers.set_ch(last_.locus);
}

} // namespace pc::dos
