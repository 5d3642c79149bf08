#pragma once
// The drive letters A: to Z: of one machine, from its description: a floppy drive for each
// drive the BIOS has (A:, B:) and for each floppy letter described, a fixed drive for each
// other letter described, and the current drive.
#include "pc/board/machine_config.hpp"
#include "pc/drives/drive.hpp"

#include <array>
#include <memory>

namespace pc::drives {

inline constexpr int drive_letters = 26;

class DriveTable {
  public:
    // Throws std::invalid_argument for a description that names a letter twice, a letter that
    // is not A to Z, a folder that does not exist or a current folder not on its disk.
    explicit DriveTable(const MachineConfig& config);

    // Null when the machine has no such drive.
    Drive* drive(char letter);
    const Drive* drive(char letter) const;
    // By DOS's number, 0 for A:.
    Drive* drive_at(std::uint8_t index);

    char current() const { return current_; }
    void set_current(char letter) { current_ = letter; }
    // The number of drive letters DOS answers with function 0Eh: at least five (E:), as DOS's
    // LASTDRIVE default, or up to the last drive present.
    std::uint8_t letter_count() const;

    // Changes the disk of a floppy drive; throws std::invalid_argument for another drive.
    void insert_disk(const DriveSpec& disk);
    void eject(char letter);

  private:
    Drive& floppy(char letter);

    std::array<std::unique_ptr<Drive>, drive_letters> drives_;
    char current_ = 'C';
};

bool is_floppy_letter(char letter);

} // namespace pc::drives
