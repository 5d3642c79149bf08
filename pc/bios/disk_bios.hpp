#pragma once
// The disk services of interrupt 13h: reset (00h), the status of the last operation (01h),
// reading, writing and verifying sectors by cylinder, head and sector (02h-04h), the drive's
// parameters (08h), its type (15h) and the diskette change line (16h). A disk image is reached
// sector by sector; a host folder shows the sectors its drive makes up and takes no writes.
// Every other function fails as the BIOS fails a function it lacks: carry set, AH 01h (invalid
// function), which becomes the drive's last status; it is reported once.
#include "pc/board/board.hpp"

#include <functional>

namespace pc::drives {
class Drive;
}

namespace pc {

namespace disk_service {
inline constexpr std::uint8_t reset = 0x00;
inline constexpr std::uint8_t status = 0x01;
inline constexpr std::uint8_t read = 0x02;
inline constexpr std::uint8_t write = 0x03;
inline constexpr std::uint8_t verify = 0x04;
inline constexpr std::uint8_t parameters = 0x08;
inline constexpr std::uint8_t disk_type = 0x15;
inline constexpr std::uint8_t change_line = 0x16;
// AH with the carry flag set: the function is not supported.
inline constexpr std::uint8_t invalid_function = 0x01;
} // namespace disk_service

class DiskBios {
  public:
    // The drive behind a BIOS unit number (00h A:, 01h B:, 80h the first fixed disk), or null.
    using Units = std::function<drives::Drive*(std::uint8_t unit)>;

    explicit DiskBios(Board& board);
    // The drives come with DOS, which is built after the BIOS.
    void attach(Units units) { units_ = std::move(units); }

  private:
    enum class Transfer { read, write, verify };

    void dispatch(Registers& registers);
    void reset(Registers& registers);
    void status(Registers& registers);
    void transfer(Registers& registers, Transfer kind);
    void parameters(Registers& registers);
    void disk_type(Registers& registers);
    void change_line(Registers& registers);
    // A ready disk in the unit of DL, or null with the status set.
    drives::Drive* ready_drive(Registers& registers);
    void finish(Registers& registers, std::uint8_t status);
    // The units from `first` on that have a drive.
    std::uint8_t unit_count(std::uint8_t first) const;
    void unknown(Registers& registers);
    // The BIOS data area byte that keeps the last status of the drive in DL.
    FarPtr status_byte(const Registers& registers) const;

    Board& board_;
    Units units_;
};

} // namespace pc
