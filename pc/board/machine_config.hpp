#pragma once
// The description of one machine: what the command line of either program can set, and the
// programs of ours that stand behind file names.
#include "guest/program.hpp"
#include "pc/core/processor.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

enum class Adapter { mda, cga, ega, vga, mcga, none };

struct CalendarDate {
    int year = 1994;
    int month = 3;
    int day = 15;
};

struct TimeOfDay {
    int hours = 9;
    int minutes = 0;
    int seconds = 0;
};

// One drive letter mapped to a host folder. A floppy drive (A: or B:) without a folder has no
// disk in it.
struct DriveSpec {
    char letter = 'C';
    std::optional<std::filesystem::path> host_folder;
    std::optional<std::uint64_t> free_bytes; // exactly this much free, else from the host
    std::optional<std::uint64_t> size_bytes; // a fixed disk of this size, else the host's
    std::optional<std::string> label;
    bool read_only = false;
    bool unformatted = false;
    std::string current_folder = "\\";
};

// A program of ours behind a file name (8.3, upper case: "WENKMENU.EXE").
struct NamedProgram {
    std::string file_name;
    std::function<std::unique_ptr<guest::Program>()> make;
};

struct MachineConfig {
    Adapter adapter = Adapter::vga;
    bool monochrome = false;
    bool snow_free = false;
    std::uint8_t dos_major = 5;
    std::uint8_t dos_minor = 0;
    ProcessorClass processor = ProcessorClass::i80386;
    std::uint32_t mhz = 33;
    bool enhanced_keyboard = true;
    int floppy_drives = 1;
    int serial_ports = 2;
    int printer_ports = 1;
    bool mouse = true;
    std::uint16_t expanded_memory_pages = 0; // 0: no expanded memory manager
    std::uint16_t extended_memory_kb = 384;
    std::uint8_t model_byte = 0xFC; // AT class
    std::uint16_t conventional_memory_kb = 640;
    CalendarDate date;
    TimeOfDay time;
    std::optional<std::uint64_t> max_ticks;
    // Disks without the time of the period's drives, and archives unpacking in no time.
    bool fast_disks = false;
    // A wait polling a port that holds its value is passed over to the read that sees it
    // change; the run is the same either way, only cheaper (off to show that it is).
    bool skip_polled_waits = true;

    // DOS
    std::vector<DriveSpec> drives;
    char current_drive = 'C';
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> unset_environment;
    std::optional<std::filesystem::path> printer_file;
    // The file names (8.3, upper case) under which a module archive runs as the archive program
    // of ours; every other program file runs its own x86 code. None: any module archive does.
    std::optional<std::vector<std::string>> module_archive_names;
    // Programs of ours that DOS runs for files of these names, whatever the files hold (the
    // command interpreter stands behind COMMAND.COM unless one of these does).
    std::vector<NamedProgram> named_programs;
};

} // namespace pc
