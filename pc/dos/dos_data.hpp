#pragma once
// Where DOS keeps in its data segment (0050h) what programs read of it directly: the list of
// lists of function 52h with the device chain that starts inside it, the InDOS flag of 34h, the
// country tables of 38h and 65h, and the routines those tables name: below the resident
// drivers' area (0000:0800), and beyond DOS's handler stubs (from memory_map::
// dos_handler_area_offset).
#include "pc/core/far_pointer.hpp"
#include "pc/core/memory_map.hpp"

#include <cstdint>

namespace pc::dos::dos_data {

inline constexpr std::uint16_t segment = memory_map::dos_data_segment;

// The list of lists (Ralf Brown's interrupt list, table 01627, DOS 3.1-5.0 layout); function 52h
// points ES:BX at its start.
namespace list {
inline constexpr std::uint16_t first_memory_block = 0x0080; // the word at ES:BX-2
inline constexpr std::uint16_t start = 0x0082;
inline constexpr std::uint16_t first_drive_parameters = 0x00; // DWORD
inline constexpr std::uint16_t first_file_table = 0x04;       // DWORD
inline constexpr std::uint16_t clock_device = 0x08;           // DWORD
inline constexpr std::uint16_t console_device = 0x0C;         // DWORD
inline constexpr std::uint16_t largest_sector = 0x10;         // WORD
inline constexpr std::uint16_t disk_buffers = 0x12;           // DWORD
inline constexpr std::uint16_t current_folders = 0x16;        // DWORD
inline constexpr std::uint16_t fcb_table = 0x1A;              // DWORD
inline constexpr std::uint16_t protected_fcbs = 0x1E;         // WORD
inline constexpr std::uint16_t block_devices = 0x20;          // BYTE
inline constexpr std::uint16_t last_drive = 0x21;             // BYTE
inline constexpr std::uint16_t null_device = 0x22;            // the NUL header, 18 bytes
inline constexpr std::uint16_t joined_drives = 0x34;          // BYTE
inline constexpr std::uint16_t length = 0x35;
} // namespace list

// The NUL device's header lies inside the list and heads the device chain; the other headers
// follow after the list, whose later fields DOS 4 and 5 use.
inline constexpr std::uint16_t null_device_header = list::start + list::null_device;
inline constexpr std::uint16_t list_end = list::start + 0x60;
inline constexpr std::uint16_t other_device_headers = 0x00F0;
// A system file table header with no entries, for programs that walk the table's chain: DOS's
// open files are its own.
inline constexpr std::uint16_t empty_file_table = 0x0150;    // next (DWORD), count (WORD)
inline constexpr std::uint16_t critical_error_flag = 0x0157; // the byte before InDOS
inline constexpr std::uint16_t in_dos = 0x0158;
// Function 38h's country block as function 65h 01h copies it.
inline constexpr std::uint16_t country_block = 0x0160; // 34 bytes
inline constexpr std::uint16_t routines = 0x0190;      // far routines' stubs
// Where the FCB functions that work by pattern (13h, 17h) search, so that neither the caller's
// FCB nor its transfer area is touched: an extended FCB and the entry found.
inline constexpr std::uint16_t fcb_search = 0x01A0;
inline constexpr std::uint16_t fcb_found = 0x01D0;
inline constexpr std::uint16_t file_name_terminators = 0x0200; // 24 bytes
inline constexpr std::uint16_t double_byte_table = 0x0220;     // length word 0: none
// The media descriptor bytes functions 1Bh and 1Ch point at.
inline constexpr std::uint16_t diskette_media = 0x0228;
inline constexpr std::uint16_t fixed_disk_media = 0x0229;
// The resident drivers' area begins at 0000:0800, which is 0050:0300.
inline constexpr std::uint16_t low_end = 0x0230;
inline constexpr std::uint16_t drivers_area = 0x0300;
// Beyond DOS's handler stubs (0050:0400, eight bytes each, 64 of them at most).
inline constexpr std::uint16_t stubs_end = 0x0600;
inline constexpr std::uint16_t upper_case_table = 0x0600; // count word and 128 bytes
inline constexpr std::uint16_t collating_table = 0x0690;  // count word and 256 bytes
inline constexpr std::uint16_t high_end = 0x07A0;

inline constexpr FarPtr at(std::uint16_t offset) {
    return FarPtr{segment, offset};
}

static_assert(list_end <= other_device_headers);
static_assert(low_end <= drivers_area);
static_assert(drivers_area ==
              (std::uint32_t(memory_map::mouse_driver_segment) - memory_map::dos_data_segment) *
                  16);
static_assert(upper_case_table + 130 <= collating_table);

} // namespace pc::dos::dos_data
