/*
 * Answers interrupt 13h, the BIOS disk service, by passing each call to a handler chosen by AH.
 * Drives are looked up by the unit number in DL through a function supplied later by attach; until
 * then every unit counts as absent. Sector transfers turn cylinder, head and sector into a linear
 * sector number and move the data between the drive and guest memory one sector at a time. Results
 * go back in the registers and the carry flag, and a status byte in the BIOS data area lets a
 * later status call read the outcome again.
 */
#include "pc/bios/disk_bios.hpp"

#include "guest/interrupts.hpp"
#include "pc/bios/bios_rom.hpp"
#include "pc/drives/drive.hpp"

#include <vector>

namespace pc {

namespace {

// The last status, kept apart for diskettes and fixed disks (IBM PC/AT Technical Reference).
constexpr std::uint16_t diskette_status = 0x41;
constexpr std::uint16_t fixed_disk_status = 0x74;
constexpr std::uint8_t first_fixed_disk = 0x80;
constexpr std::uint8_t succeeded = 0x00;

// Status codes in AH (IBM PC/AT Technical Reference).
namespace disk_status {
constexpr std::uint8_t write_protected = 0x03;
constexpr std::uint8_t sector_not_found = 0x04;
constexpr std::uint8_t media_changed = 0x06;
constexpr std::uint8_t time_out = 0x80; // no disk in the drive
} // namespace disk_status

// What function 15h says of a unit.
namespace unit_type {
constexpr std::uint8_t none = 0x00;
constexpr std::uint8_t diskette_with_change_line = 0x02;
constexpr std::uint8_t fixed_disk = 0x03;
} // namespace unit_type

// Function 08h's drive type of a 1.44 MB diskette drive.
constexpr std::uint8_t diskette_type_1440 = 0x04;
constexpr std::uint16_t bytes_per_sector = 512;
// CL shares its bits: the low six hold the sector number, 1 to 63, and the top two hold bits 8 and
// 9 of the cylinder.
constexpr std::uint8_t sector_bits = 0x3F;
// The largest number that the ten cylinder bits of CH and CL can hold.
constexpr std::uint32_t largest_cylinder = 1023;

} // namespace

DiskBios::DiskBios(Board& board) : board_(board) {
    // The handler captures this object's address, so the object must stay in place for as long as
    // the interrupt can be called.
    board_.set_vector_handler(guest::interrupt_number::disk, bios_rom::at(bios_rom::disk_service),
                              [this](Registers& registers) { dispatch(registers); });
}

void DiskBios::dispatch(Registers& registers) {
    switch (registers.ah()) {
    case disk_service::reset: return reset(registers);
    case disk_service::status: return status(registers);
    case disk_service::read: return transfer(registers, Transfer::read);
    case disk_service::write: return transfer(registers, Transfer::write);
    case disk_service::verify: return transfer(registers, Transfer::verify);
    case disk_service::parameters: return parameters(registers);
    case disk_service::disk_type: return disk_type(registers);
    case disk_service::change_line: return change_line(registers);
    default: return unknown(registers);
    }
}

// No drive is looked up, so a reset succeeds for a unit that has none as well.
void DiskBios::reset(Registers& registers) {
    board_.memory.write8(status_byte(registers), succeeded);
    registers.set_ah(succeeded);
    registers.set_carry(false);
}

// Reading the status leaves the stored byte as it is, so repeated calls give the same answer.
void DiskBios::status(Registers& registers) {
    const std::uint8_t last = board_.memory.read8(status_byte(registers));
    registers.set_ah(last);
    registers.set_carry(last != succeeded);
}

void DiskBios::unknown(Registers& registers) {
    // The report needs the requested function number, so it must come before AH is overwritten
    // with the error code.
    board_.report_unsupported(service_name(guest::interrupt_number::disk, registers.ah()));
    board_.memory.write8(status_byte(registers), disk_service::invalid_function);
    registers.set_ah(disk_service::invalid_function);
    registers.set_carry(true);
}

void DiskBios::finish(Registers& registers, std::uint8_t status) {
    board_.memory.write8(status_byte(registers), status);
    registers.set_ah(status);
    registers.set_carry(status != succeeded);
}

// On null, finish has already set AH, the carry flag and the status byte, so the caller just
// returns. A missing drive gives invalid function, a drive without a ready disk gives a time-out.
drives::Drive* DiskBios::ready_drive(Registers& registers) {
    drives::Drive* drive = units_ ? units_(registers.dl()) : nullptr;
    if (!drive) {
        finish(registers, disk_service::invalid_function);
        return nullptr;
    }
    if (drive->media() != drives::MediaState::ready) {
        finish(registers, disk_status::time_out);
        return nullptr;
    }
    return drive;
}

void DiskBios::transfer(Registers& registers, Transfer kind) {
    drives::Drive* drive = ready_drive(registers);
    if (!drive) {
        return;
    }
    const drives::DiskShape shape = drive->disk_shape();
    // Masking CL leaves its bits 6 and 7, and the shift moves them to bits 8 and 9. CH 2Ch with CL
    // 41h gives cylinder 12Ch (300), sector 1.
    const std::uint32_t cylinder = registers.ch() | std::uint32_t(registers.cl() & ~sector_bits)
                                                        << 2;
    const std::uint32_t sector = registers.cl() & sector_bits;
    const std::uint32_t head = registers.dh();
    const std::uint8_t count = registers.al();
    if (sector == 0 || sector > shape.sectors_per_track || head >= shape.heads) {
        return finish(registers, disk_status::sector_not_found);
    }
    // Sectors count from 1 but cylinders and heads from 0, hence the minus 1. With 18 sectors and
    // 2 heads, cylinder 1, head 0, sector 1 is linear sector 36.
    const std::uint32_t first =
        (cylinder * shape.heads + head) * shape.sectors_per_track + sector - 1;
    // The whole run is checked before the first sector moves, which also catches a cylinder past
    // the end of the disk. The sum is made in 64 bits so that it cannot wrap.
    if (std::uint64_t(first) + count > shape.sectors) {
        return finish(registers, disk_status::sector_not_found);
    }
    std::vector<std::uint8_t> bytes(bytes_per_sector);
    for (std::uint8_t done = 0; done < count; ++done) {
        // The buffer's offset wraps within its segment, as the DMA transfer does not cross it.
        const FarPtr at{registers.es, std::uint16_t(registers.bx + done * bytes_per_sector)};
        DosError error = DosError::none;
        if (kind == Transfer::write) {
            board_.memory.read_block(at, bytes);
            error = drive->write_disk(first + done, bytes);
        } else {
            // Verify reads the disk too, but leaves guest memory untouched.
            error = drive->read_disk(first + done, bytes);
            if (kind == Transfer::read && error == DosError::none) {
                board_.memory.write_block(at, bytes);
            }
        }
        // AL reports how many sectors were completed before the failing one; those stay
        // transferred.
        if (error != DosError::none) {
            registers.set_al(done);
            return finish(registers, error == DosError::write_protected
                                         ? disk_status::write_protected
                                         : disk_status::sector_not_found);
        }
    }
    registers.set_al(count);
    finish(registers, succeeded);
}

void DiskBios::parameters(Registers& registers) {
    drives::Drive* drive = units_ ? units_(registers.dl()) : nullptr;
    if (!drive) {
        return finish(registers, disk_service::invalid_function);
    }
    // Without a ready disk the 1.44 MB layout is reported: 80 cylinders of 2 heads and 18 sectors,
    // 2880 in all.
    const drives::DiskShape shape = drive->media() == drives::MediaState::ready
                                        ? drive->disk_shape()
                                        : drives::DiskShape{2880, 18, 2};
    // Raising a count of zero to 1 keeps the subtraction from wrapping round to a huge number.
    const std::uint32_t last_cylinder =
        std::min(std::max<std::uint32_t>(shape.cylinders(), 1) - 1, largest_cylinder);
    registers.set_ch(std::uint8_t(last_cylinder & 0xFF));
    // The reverse of the unpacking in transfer: last cylinder 300 (12Ch) with 18 sectors gives CH
    // 2Ch and CL 52h, that is 40h from the cylinder and 12h from the sectors.
    registers.set_cl(
        std::uint8_t((shape.sectors_per_track & sector_bits) | (last_cylinder >> 2 & 0xC0)));
    registers.set_dh(std::uint8_t(shape.heads - 1));
    const bool fixed = registers.dl() >= first_fixed_disk;
    registers.set_dl(fixed ? unit_count(first_fixed_disk)
                           : std::uint8_t(board_.config.floppy_drives));
    if (!fixed) {
        registers.set_bl(diskette_type_1440);
    }
    finish(registers, succeeded);
}

// Counting stops at the first unit without a drive, so units 80h and 82h without 81h count as one.
std::uint8_t DiskBios::unit_count(std::uint8_t first) const {
    // Drive letters end at Z:, so no machine has more units than letters.
    constexpr std::uint8_t most_units = 26;
    std::uint8_t count = 0;
    while (count < most_units && units_ && units_(std::uint8_t(first + count))) {
        ++count;
    }
    return count;
}

// AH carries the unit's type here instead of a status, so finish is not used and the stored status
// stays unchanged. A missing drive is an answer, not an error: type 0 with carry clear.
void DiskBios::disk_type(Registers& registers) {
    drives::Drive* drive = units_ ? units_(registers.dl()) : nullptr;
    if (!drive) {
        registers.set_ah(unit_type::none);
        registers.set_carry(false);
        return;
    }
    if (registers.dl() < first_fixed_disk) {
        registers.set_ah(unit_type::diskette_with_change_line);
    } else {
        const std::uint32_t sectors =
            drive->media() == drives::MediaState::ready ? drive->disk_shape().sectors : 0;
        registers.set_ah(unit_type::fixed_disk);
        // CX takes the high and DX the low word of the sector count: 100000 (186A0h) gives CX 1
        // and DX 86A0h. DX includes DL, so the unit number is gone after this.
        registers.cx = std::uint16_t(sectors >> 16);
        registers.dx = std::uint16_t(sectors & 0xFFFF);
    }
    registers.set_carry(false);
}

void DiskBios::change_line(Registers& registers) {
    drives::Drive* drive = units_ ? units_(registers.dl()) : nullptr;
    if (!drive || registers.dl() >= first_fixed_disk) {
        return finish(registers, disk_service::invalid_function);
    }
    // A changed disk is returned as a failure, with carry set and code 06h, although the call
    // itself worked.
    finish(registers, drive->take_change() ? disk_status::media_changed : succeeded);
}

// The choice rests on DL alone, so units without a drive have a status byte too: 05h uses offset
// 41h and 81h uses 74h.
FarPtr DiskBios::status_byte(const Registers& registers) const {
    const bool fixed = registers.dl() >= first_fixed_disk;
    return FarPtr{memory_map::bios_data_segment, fixed ? fixed_disk_status : diskette_status};
}

} // namespace pc
