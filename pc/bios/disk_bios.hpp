#pragma once
// The disk services of interrupt 13h as far as programs of the period ask them of a machine whose
// drives DOS serves from host folders: reset (00h) and the status of the last operation (01h).
// Every other function fails as the BIOS fails a function it lacks: carry set, AH 01h (invalid
// function), which becomes the drive's last status; it is reported once.
#include "pc/board/board.hpp"

namespace pc {

namespace disk_service {
inline constexpr std::uint8_t reset = 0x00;
inline constexpr std::uint8_t status = 0x01;
// AH with the carry flag set: the function is not supported.
inline constexpr std::uint8_t invalid_function = 0x01;
} // namespace disk_service

class DiskBios {
  public:
    explicit DiskBios(Board& board);

  private:
    void dispatch(Registers& registers);
    void reset(Registers& registers);
    void status(Registers& registers);
    void unknown(Registers& registers);
    // The BIOS data area byte that keeps the last status of the drive in DL.
    FarPtr status_byte(const Registers& registers) const;

    Board& board_;
};

} // namespace pc
