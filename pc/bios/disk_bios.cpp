#include "pc/bios/disk_bios.hpp"

#include "guest/interrupts.hpp"
#include "pc/bios/bios_rom.hpp"

namespace pc {

namespace {

// The last status, kept apart for diskettes and fixed disks (IBM PC/AT Technical Reference).
constexpr std::uint16_t diskette_status = 0x41;
constexpr std::uint16_t fixed_disk_status = 0x74;
constexpr std::uint8_t first_fixed_disk = 0x80;
constexpr std::uint8_t succeeded = 0x00;

} // namespace

DiskBios::DiskBios(Board& board) : board_(board) {
    board_.set_vector_handler(guest::interrupt_number::disk, bios_rom::at(bios_rom::disk_service),
                              [this](Registers& registers) { dispatch(registers); });
}

void DiskBios::dispatch(Registers& registers) {
    switch (registers.ah()) {
    case disk_service::reset: return reset(registers);
    case disk_service::status: return status(registers);
    default: return unknown(registers);
    }
}

void DiskBios::reset(Registers& registers) {
    board_.memory.write8(status_byte(registers), succeeded);
    registers.set_ah(succeeded);
    registers.set_carry(false);
}

void DiskBios::status(Registers& registers) {
    const std::uint8_t last = board_.memory.read8(status_byte(registers));
    registers.set_ah(last);
    registers.set_carry(last != succeeded);
}

void DiskBios::unknown(Registers& registers) {
    board_.report_unsupported(service_name(guest::interrupt_number::disk, registers.ah()));
    board_.memory.write8(status_byte(registers), disk_service::invalid_function);
    registers.set_ah(disk_service::invalid_function);
    registers.set_carry(true);
}

FarPtr DiskBios::status_byte(const Registers& registers) const {
    const bool fixed = registers.dl() >= first_fixed_disk;
    return FarPtr{memory_map::bios_data_segment, fixed ? fixed_disk_status : diskette_status};
}

} // namespace pc
