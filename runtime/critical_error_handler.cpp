/*
 * Swaps the interrupt 24h vector for a routine that calls back into this object, and later puts
 * the saved vector back. The callback captures this, so the object must stay at one address for as
 * long as the routine can be called.
 */
#include "runtime/critical_error_handler.hpp"

#include "guest/dos.hpp"
#include "guest/dos_calls.hpp"
#include "guest/interrupts.hpp"

namespace runtime {

namespace {

// AH of interrupt 24h (Ralf Brown's interrupt list, INT 24).
constexpr std::uint8_t device_error_bit = 0x80;
constexpr std::uint8_t write_bit = 0x01;
constexpr std::uint16_t error_code_mask = 0x00FF;

} // namespace

void CriticalErrorHandler::install(guest::ProgramContext& program) {
    if (installed_) {
        return;
    }
    // Made once and kept, so that an install after an uninstall reuses the same routine.
    if (routine_.is_null()) {
        routine_ = program.install_handler([this](guest::Registers& registers) {
            // AL holds the drive here, so the report is taken before the answer overwrites it.
            last_ = CriticalErrorReport{(registers.ah() & device_error_bit) != 0,
                                        (registers.ah() & write_bit) != 0, registers.al(),
                                        std::uint8_t(registers.di & error_code_mask)};
            registers.set_al(guest::dos_value::critical_error_fail);
        });
    }
    guest::Dos dos(program.cpu());
    previous_ = dos.get_vector(guest::interrupt_number::critical_error);
    dos.set_vector(guest::interrupt_number::critical_error, routine_);
    installed_ = true;
}

void CriticalErrorHandler::uninstall(guest::ProgramContext& program) {
    if (!installed_) {
        return;
    }
    guest::Dos(program.cpu()).set_vector(guest::interrupt_number::critical_error, previous_);
    installed_ = false;
}

} // namespace runtime
