#pragma once
// Drive selection and disk figures (interrupt 21h functions 0Dh, 0Eh, 19h, 1Bh, 1Ch, 36h; the
// media descriptor of 1Bh and 1Ch is F0h for a diskette, F8h for a fixed disk) and the absolute
// disk read and write of interrupts 25h and 26h, which report their own errors and never call
// interrupt 24h: carry set and AX = BIOS status << 8 | DOS error code (80h time-out with 02h not
// ready for an empty drive, 02h address mark not found with 0Ch general failure for an
// unformatted disk, 03h with 00h for a write-protected one).
#include "pc/dos/dos_context.hpp"

namespace pc::dos {

class DiskServices {
  public:
    explicit DiskServices(DosContext& context);

    void reset(Registers& registers);                    // 0Dh
    void select_drive(Registers& registers);             // 0Eh
    void current_drive(Registers& registers);            // 19h
    void default_drive_allocation(Registers& registers); // 1Bh
    void drive_allocation(Registers& registers);         // 1Ch
    void free_space(Registers& registers);               // 36h
    void absolute_read(Registers& registers);            // interrupt 25h
    void absolute_write(Registers& registers);           // interrupt 26h

  private:
    struct Request {
        std::uint32_t first_sector = 0;
        std::uint16_t count = 0;
        FarPtr buffer;
    };
    Request request_of(const Registers& registers) const;
    void allocation_of(std::uint8_t number, Registers& registers);
    // The BIOS status and DOS error of a drive that cannot be reached, if so; the machine's
    // observers hear of a drive that is not there or has no usable disk.
    std::optional<std::uint16_t> media_error(std::uint8_t drive_index, Operation operation);
    std::optional<DriveTrouble> media_trouble(std::uint8_t drive_index) const;
    // Tells the machine's observers; drive 0 is the current drive, 1 is A:.
    void refuse_drive(std::uint8_t drive_number, DriveTrouble trouble);
    std::optional<std::uint16_t> range_error(const drives::Drive& drive,
                                             const Request& request) const;
    void transfer_sectors(Registers& registers, Operation operation);

    DosContext& context_;
};

} // namespace pc::dos
