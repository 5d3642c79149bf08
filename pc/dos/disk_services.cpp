/*
 * Answers the DOS calls about drives and moves whole sectors between a drive and the machine's
 * memory. The figure calls find the drive, require a disk whose allocation table can be read, and
 * spread the drive's figures over the registers. The absolute calls take their own path: first the
 * medium, then the range, then one sector at a time until the first error. Drives are numbered in
 * two ways, and each helper takes one of them: an index where 0 is A:, or a number where 0 is the
 * current drive and 1 is A:.
 */
#include "pc/dos/disk_services.hpp"

#include "pc/dos/dos_data.hpp"

namespace pc::dos {

namespace {

constexpr std::uint16_t invalid_drive_answer = 0xFFFF;
constexpr std::uint8_t invalid_drive_byte = 0xFF;
constexpr std::uint8_t diskette_media = 0xF0;
constexpr std::uint8_t fixed_disk_media = 0xF8;
// In CX this value marks the packet form and is not a sector count, so the register form can ask
// for at most FFFEh sectors.
constexpr std::uint16_t packet_form = 0xFFFF;

// Interrupt 25h/26h packet (DOS 4+, CX = FFFFh): first sector, count, buffer.
namespace packet {
// The packet takes ten bytes: a 32-bit sector number at 0, a 16-bit count at 4 and a far pointer
// at 6.
constexpr std::uint16_t first_sector = 0x00;
constexpr std::uint16_t count = 0x04;
constexpr std::uint16_t buffer = 0x06;
} // namespace packet

// AH = BIOS status, AL = DOS error (the critical-error code).
namespace absolute_error {
// Each constant fills the whole of AX: 8002h puts 80h in AH and 02h in AL.
constexpr std::uint16_t not_ready = 0x8002;       // time-out, drive not ready
constexpr std::uint16_t unformatted = 0x020C;     // address mark not found, general failure
constexpr std::uint16_t write_protected = 0x0300; // write-protected, write protect
constexpr std::uint16_t sector_not_found = 0x0408;
constexpr std::uint16_t unknown_unit = 0x0101; // bad command, unknown unit
// Sectors of a disk that is a host folder are made up, and never written.
constexpr std::uint16_t cannot_write = 0x010C;
} // namespace absolute_error

} // namespace

DiskServices::DiskServices(DosContext& context) : context_(context) {}

void DiskServices::reset(Registers&) {
    // Writes reach the host at once: no buffer is left to flush.
}

// DL is an index, 0 for A:. An index without a drive leaves the current drive as it was, and AL
// gets the letter count in both cases, so only function 19h shows whether the change took place.
void DiskServices::select_drive(Registers& registers) {
    const drives::Drive* drive = context_.drives.drive_at(registers.dl());
    if (drive) {
        context_.drives.set_current(drive->letter());
    }
    registers.set_al(context_.drives.letter_count());
}

void DiskServices::current_drive(Registers& registers) {
    registers.set_al(std::uint8_t(context_.drives.current() - 'A'));
}

void DiskServices::free_space(Registers& registers) {
    // Failure is told by AX = FFFFh alone: carry is not touched, and BX, CX and DX keep the
    // caller's values.
    drives::Drive* drive = context_.paths.drive_numbered(registers.dl());
    if (!drive) {
        context_.errors.record(DosError::invalid_drive);
        refuse_drive(registers.dl(), DriveTrouble::not_there);
        registers.ax = invalid_drive_answer;
        return;
    }
    // DOS reads the allocation table to count the free clusters.
    if (context_.paths.require_disk(*drive, Operation::read, DiskArea::fat, IgnoreAllowed::no) !=
        DiskAccess::granted) {
        registers.ax = invalid_drive_answer;
        return;
    }
    const drives::DiskFigures figures = drive->figures();
    registers.ax = figures.sectors_per_cluster;
    registers.bx = figures.free_clusters;
    registers.cx = figures.bytes_per_sector;
    registers.dx = figures.total_clusters;
}

void DiskServices::default_drive_allocation(Registers& registers) {
    allocation_of(0, registers);
}

void DiskServices::drive_allocation(Registers& registers) {
    allocation_of(registers.dl(), registers);
}

// AL sectors per cluster, CX bytes per sector, DX clusters, DS:BX the media descriptor byte.
void DiskServices::allocation_of(std::uint8_t number, Registers& registers) {
    drives::Drive* drive = context_.paths.drive_numbered(number);
    // A missing drive and a refused disk share one answer, AL = FFh. The null test must come
    // first, because the second half dereferences the drive.
    if (!drive || context_.paths.require_disk(*drive, Operation::read, DiskArea::fat,
                                              IgnoreAllowed::no) != DiskAccess::granted) {
        context_.errors.record(DosError::invalid_drive);
        registers.set_al(invalid_drive_byte);
        return;
    }
    const drives::DiskFigures figures = drive->figures();
    registers.set_al(std::uint8_t(figures.sectors_per_cluster));
    registers.cx = figures.bytes_per_sector;
    registers.dx = figures.total_clusters;
    const bool floppy = drive->kind() == drives::MediaKind::floppy;
    const FarPtr media =
        dos_data::at(floppy ? dos_data::diskette_media : dos_data::fixed_disk_media);
    // The byte is written anew on each call, so a program that changed it in memory still finds
    // the right value behind the pointer it gets next.
    context_.memory.write8(media, floppy ? diskette_media : fixed_disk_media);
    registers.ds = media.segment;
    registers.bx = media.offset;
}

DiskServices::Request DiskServices::request_of(const Registers& registers) const {
    if (registers.cx == packet_form) {
        const FarPtr at{registers.ds, registers.bx};
        return Request{context_.memory.read32(at.plus(packet::first_sector)),
                       context_.memory.read16(at.plus(packet::count)),
                       context_.memory.read_far(at.plus(packet::buffer))};
    }
    return Request{registers.dx, registers.cx, FarPtr{registers.ds, registers.bx}};
}

std::optional<std::uint16_t> DiskServices::media_error(std::uint8_t drive_index,
                                                       Operation operation) {
    // The medium is tested before anything else: once no trouble is found, the drive is known to
    // exist and the pointer fetched below needs no null test.
    if (const auto trouble = media_trouble(drive_index)) {
        // The index becomes a number by adding 1, since a plain 0 would name the current drive and
        // not A:.
        refuse_drive(std::uint8_t(drive_index + 1), *trouble);
        switch (*trouble) {
        case DriveTrouble::not_there: return absolute_error::unknown_unit;
        case DriveTrouble::no_disk: return absolute_error::not_ready;
        case DriveTrouble::unformatted: return absolute_error::unformatted;
        }
    }
    const drives::Drive* drive = context_.drives.drive_at(drive_index);
    if (operation == Operation::write && drive->write_protected()) {
        return absolute_error::write_protected;
    }
    if (operation == Operation::write && !drive->has_own_sectors()) {
        return absolute_error::cannot_write;
    }
    return std::nullopt;
}

std::optional<DriveTrouble> DiskServices::media_trouble(std::uint8_t drive_index) const {
    const drives::Drive* drive = context_.drives.drive_at(drive_index);
    if (!drive) {
        return DriveTrouble::not_there;
    }
    switch (drive->media()) {
    case drives::MediaState::no_disk: return DriveTrouble::no_disk;
    case drives::MediaState::unformatted: return DriveTrouble::unformatted;
    case drives::MediaState::ready: break;
    }
    return std::nullopt;
}

void DiskServices::refuse_drive(std::uint8_t drive_number, DriveTrouble trouble) {
    const char letter =
        drive_number == 0 ? context_.drives.current() : char('A' + drive_number - 1);
    context_.board.events.notify(&MachineObserver::drive_refused, letter, trouble);
}

std::optional<std::uint16_t> DiskServices::range_error(const drives::Drive& drive,
                                                       const Request& request) const {
    // The sum is taken in 64 bits, because FFFFFFFFh + 2 would wrap to 1 in 32 bits and pass. On a
    // disk of 720 sectors, first 718 with count 2 ends at 720 and is allowed, while first 719 with
    // count 2 is refused. A count of 0 within the disk succeeds and moves nothing.
    if (std::uint64_t(request.first_sector) + request.count > drive.sector_count()) {
        return absolute_error::sector_not_found;
    }
    return std::nullopt;
}

void DiskServices::absolute_read(Registers& registers) {
    transfer_sectors(registers, Operation::read);
}

void DiskServices::absolute_write(Registers& registers) {
    transfer_sectors(registers, Operation::write);
}

void DiskServices::transfer_sectors(Registers& registers, Operation operation) {
    auto fail = [&](std::uint16_t error) {
        // The error replaces the drive index in AL, so nothing may read the drive from the
        // registers after this.
        registers.ax = error;
        registers.set_carry(true);
    };
    if (const auto error = media_error(registers.al(), operation)) {
        return fail(*error);
    }
    drives::Drive& drive = *context_.drives.drive_at(registers.al());
    const Request request = request_of(registers);
    if (const auto error = range_error(drive, request)) {
        return fail(*error);
    }
    // Sectors follow one another in the buffer's segment, as the transfer does.
    std::vector<std::uint8_t> sector(drive.sector_size());
    // The offset is counted in 32 bits and cut to 16 for each sector, so it wraps inside the
    // segment: from FF00h with sectors of 512 bytes, the second one starts at 0100h of the same
    // segment.
    std::uint32_t offset = request.buffer.offset;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        const FarPtr at{request.buffer.segment, std::uint16_t(offset)};
        const std::uint32_t number = request.first_sector + i;
        if (operation == Operation::read) {
            // An error ends the loop at once, and the sectors moved before it stay moved; the
            // caller is not told how many there were.
            if (drive.read_sectors(number, sector) != DosError::none) {
                return fail(absolute_error::sector_not_found);
            }
            context_.memory.write_block(at, sector);
        } else {
            context_.memory.read_block(at, sector);
            if (const DosError error = drive.write_sectors(number, sector);
                error != DosError::none) {
                return fail(error == DosError::write_protected ? absolute_error::write_protected
                                                               : absolute_error::sector_not_found);
            }
        }
        offset += std::uint32_t(sector.size());
    }
    registers.set_carry(false);
}

} // namespace pc::dos
