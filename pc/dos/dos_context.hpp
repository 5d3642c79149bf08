#pragma once
// What the DOS service families share: the machine, the drives, the system file table, the
// memory arena, the console and printer, the clock, error reporting and the process state.
#include "pc/board/board.hpp"
#include "pc/dos/calendar.hpp"
#include "pc/dos/console.hpp"
#include "pc/dos/critical_error.hpp"
#include "pc/dos/extended_error.hpp"
#include "pc/dos/file_table.hpp"
#include "pc/dos/memory_arena.hpp"
#include "pc/dos/path_resolver.hpp"
#include "pc/dos/printer.hpp"
#include "pc/drives/drive_table.hpp"

namespace pc::dos {

struct DosState {
    std::uint16_t current_psp = 0;
    FarPtr transfer_area; // the disk transfer area of functions 1Ah and 2Fh
    // What function 4Dh reports next: the termination type in the high byte, the exit code in
    // the low one.
    std::uint16_t exit_status = 0;
    bool break_checking = false; // BREAK ON
    // Counts the changes DOS makes to any disk, so that a folder listing kept for function 4Fh
    // is read again after one.
    std::uint64_t disk_changes = 0;
    bool verify = false;
};

struct DosContext {
    Board& board;
    Memory& memory;
    Cpu& cpu;
    drives::DriveTable& drives;
    FileTable& files;
    MemoryArena& arena;
    ExtendedError& errors;
    Console& console;
    CriticalErrors& critical;
    Printer& printer;
    Calendar& calendar;
    PathResolver& paths;
    DosState& state;
};

} // namespace pc::dos
