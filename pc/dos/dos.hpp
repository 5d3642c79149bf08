#pragma once
// The DOS kernel of the machine: interrupt 21h and its neighbours (20h, 22h to 29h, 2Fh), the
// drives, the system file table, the memory arena, the programs' prefixes and the console, printer
// and clock devices. The drivers reach it only to start the first program, to say what program
// stands behind a file, and to change the disk in a floppy drive.
//
// Choices where DOS leaves room:
// - FILES= and BUFFERS= come from C:\CONFIG.SYS when the machine starts (8 and 15 without it).
// - The printer (PRN, LPT1 to LPT3, handle 4) appends to MachineConfig::printer_file, opened at
//   the first byte printed; without one its output goes nowhere.
// - When the host folder of drive C: holds no COMMAND.COM, DOS shows a read-only one in its root
//   (a few bytes of a stand-in program), so the default COMSPEC=C:\COMMAND.COM can be found,
//   opened and executed without anything written into the user's folder; a real file wins.
// - Sharing modes of function 3Dh are enforced as with SHARE loaded; compatibility mode counts
//   as deny none. An open file cannot be deleted (access denied).
// - Names longer than 8.3 are cut as DOS cuts them; host names that are not 8.3 in upper case
//   are invisible. New files and folders are made under their upper-case DOS names and stamped
//   with the emulated date and time.
// - Unknown functions up to 2Eh return AL = 0; from 2Fh up, carry set and AX = 1.
// - Function 59h gives the last error recorded; calls that succeed do not clear it.
// - An open file control block is an entry of the system file table, as in DOS 3; each of its
//   calls borrows a free handle of the current program for the call's length.
// - The country is the United States (001) and the code page 437, as without COUNTRY=.
// - InDOS is set while DOS waits inside a call (a key, the console, a disk), the only times
//   other code runs in the middle of one here.
#include "guest/program.hpp"
#include "pc/board/board.hpp"
#include "pc/dos/config_sys.hpp"
#include "pc/dos/program_loader.hpp"
#include "pc/drives/dos_error.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace pc {

namespace drives {
class DriveTable;
}

class Dos {
  public:
    // Throws std::invalid_argument for drives that cannot be set up as described.
    explicit Dos(Board& board);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Starts the first program, as the command interpreter of a booted machine would, and runs
    // it to its end; its exit code. Throws std::runtime_error when memory is too small for it.
    std::uint8_t run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                          std::string_view command_tail);

    // Decides what program a file found by function 4Bh is.
    void set_program_loader(ProgramLoader loader);

    // Changes the disk in floppy drive A: or B: while programs run; the drive's current folder
    // becomes the root. Throws std::invalid_argument for a drive that is not a floppy drive of
    // the machine or a folder that does not exist.
    void insert_disk(char letter, const std::filesystem::path& host_folder);
    void insert_disk(const DriveSpec& disk);
    void eject(char letter);

    drives::DriveTable& drives();
    dos::SystemSettings settings() const;
    // Whether a program has a file open that it created over one that held bytes: until it is
    // closed, the old bytes are gone and the new ones perhaps not all there, so a driver that
    // would end the run (a signal) waits.
    bool replacing_a_file() const;
    // The error of the last call that failed, as function 59h gives it.
    DosError last_error() const;

  private:
    struct Kernel;
    std::unique_ptr<Kernel> kernel_;
};

} // namespace pc
