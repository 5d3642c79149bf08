#pragma once
// DOS as programs call it through interrupt 21h: function numbers in AH, the values they take
// and give, error codes, file attributes (Ralf Brown's interrupt list; the DOS technical
// reference).
#include <cstdint>

namespace guest {

namespace dos_function {
inline constexpr std::uint8_t console_output = 0x02;
inline constexpr std::uint8_t direct_console = 0x06;
inline constexpr std::uint8_t input_without_echo = 0x08;
inline constexpr std::uint8_t input_status = 0x0B;
inline constexpr std::uint8_t select_disk = 0x0E;
inline constexpr std::uint8_t find_first_fcb = 0x11;
inline constexpr std::uint8_t find_next_fcb = 0x12;
inline constexpr std::uint8_t current_disk = 0x19;
inline constexpr std::uint8_t set_transfer_area = 0x1A;
inline constexpr std::uint8_t set_vector = 0x25;
inline constexpr std::uint8_t get_transfer_area = 0x2F;
inline constexpr std::uint8_t get_version = 0x30;
inline constexpr std::uint8_t get_vector = 0x35;
inline constexpr std::uint8_t free_space = 0x36;
inline constexpr std::uint8_t make_directory = 0x39;
inline constexpr std::uint8_t remove_directory = 0x3A;
inline constexpr std::uint8_t change_directory = 0x3B;
inline constexpr std::uint8_t create_file = 0x3C;
inline constexpr std::uint8_t open_file = 0x3D;
inline constexpr std::uint8_t close_file = 0x3E;
inline constexpr std::uint8_t read_file = 0x3F;
inline constexpr std::uint8_t write_file = 0x40;
inline constexpr std::uint8_t delete_file = 0x41;
inline constexpr std::uint8_t move_file_pointer = 0x42;
inline constexpr std::uint8_t file_attributes = 0x43;
inline constexpr std::uint8_t device_control = 0x44;
inline constexpr std::uint8_t current_directory = 0x47;
inline constexpr std::uint8_t allocate_memory = 0x48;
inline constexpr std::uint8_t free_memory = 0x49;
inline constexpr std::uint8_t resize_memory = 0x4A;
inline constexpr std::uint8_t execute = 0x4B;
inline constexpr std::uint8_t terminate = 0x4C;
inline constexpr std::uint8_t exit_status = 0x4D;
inline constexpr std::uint8_t find_first = 0x4E;
inline constexpr std::uint8_t find_next = 0x4F;
inline constexpr std::uint8_t rename_file = 0x56;
inline constexpr std::uint8_t file_time = 0x57;
inline constexpr std::uint8_t extended_error = 0x59;
inline constexpr std::uint8_t create_new_file = 0x5B;
inline constexpr std::uint8_t lock_region = 0x5C;
// The system functions of the menu library.
inline constexpr std::uint8_t set_date = 0x2B;
inline constexpr std::uint8_t set_time = 0x2D;
// The run time's date and time functions.
inline constexpr std::uint8_t get_date = 0x2A;
inline constexpr std::uint8_t get_time = 0x2C;
} // namespace dos_function

namespace dos_value {
// Function 3Dh access modes in AL; the sharing modes (deny none: 40h) need DOS 3 or later.
inline constexpr std::uint8_t open_read_only = 0x00;
inline constexpr std::uint8_t open_write_only = 0x01;
inline constexpr std::uint8_t open_read_write = 0x02;
inline constexpr std::uint8_t open_read_only_deny_none = 0x40;
inline constexpr std::uint8_t open_deny_all = 0x10;
inline constexpr std::uint8_t open_deny_write = 0x20;
inline constexpr std::uint8_t open_deny_none = 0x40;
inline constexpr std::uint8_t sharing_modes_from_major = 3;
inline constexpr std::uint8_t execute_load_and_run = 0x00;   // AL of function 4Bh
inline constexpr std::uint16_t invalid_drive = 0xFFFF;       // AX of function 36h
inline constexpr std::uint8_t console_input_request = 0xFF;  // DL of function 06h
inline constexpr std::uint8_t get_device_information = 0x00; // AL of function 44h
inline constexpr std::uint16_t device_bit = 0x0080;          // DX of device information
inline constexpr std::uint8_t get_file_time = 0x00;          // AL of function 57h
inline constexpr std::uint8_t set_file_time = 0x01;
inline constexpr std::uint8_t get_attributes = 0x00; // AL of function 43h
inline constexpr std::uint8_t fcb_not_found = 0xFF;  // AL of functions 11h and 12h
// Function 59h takes BX = 0000h (the DOS 3 calling convention).
inline constexpr std::uint16_t extended_error_version = 0x0000;
// Function 47h fills 64 bytes at DS:SI, the path without drive or leading backslash.
inline constexpr std::uint16_t current_directory_length = 64;
// What an interrupt 24h handler answers in AL.
inline constexpr std::uint8_t critical_error_ignore = 0x00;
inline constexpr std::uint8_t critical_error_retry = 0x01;
inline constexpr std::uint8_t critical_error_abort = 0x02;
inline constexpr std::uint8_t critical_error_fail = 0x03;
inline constexpr std::uint8_t date_time_accepted = 0x00; // AL of functions 2Bh and 2Dh
inline constexpr std::uint16_t largest_request = 0xFFFF; // BX of function 48h: never granted
} // namespace dos_value

namespace dos_error {
inline constexpr std::uint16_t invalid_function = 0x01;
inline constexpr std::uint16_t file_not_found = 0x02;
inline constexpr std::uint16_t path_not_found = 0x03;
inline constexpr std::uint16_t too_many_open_files = 0x04;
inline constexpr std::uint16_t access_denied = 0x05;
inline constexpr std::uint16_t invalid_handle = 0x06;
inline constexpr std::uint16_t insufficient_memory = 0x08;
inline constexpr std::uint16_t invalid_drive = 0x0F;
inline constexpr std::uint16_t no_more_files = 0x12;
inline constexpr std::uint16_t drive_not_ready = 0x15;
inline constexpr std::uint16_t write_fault = 0x1D;
inline constexpr std::uint16_t read_fault = 0x1E;
inline constexpr std::uint16_t sharing_violation = 0x20;
inline constexpr std::uint16_t lock_violation = 0x21;
inline constexpr std::uint16_t file_exists = 0x50;
} // namespace dos_error

// The extended file control block of functions 11h and 12h: a 7-byte header (flag, five
// reserved bytes, attribute) before the normal block, whose drive byte is followed by the
// 8 + 3 character name. A found entry comes back in the transfer area in the same shape.
namespace extended_fcb {
inline constexpr std::uint8_t flag = 0xFF;
inline constexpr std::uint16_t attribute = 0x06;
inline constexpr std::uint16_t drive = 0x07;
inline constexpr std::uint16_t name = 0x08;
inline constexpr std::uint16_t name_length = 11;
inline constexpr std::uint16_t size = 44;
inline constexpr char any_character = '?';
} // namespace extended_fcb

namespace file_attribute {
inline constexpr std::uint8_t normal = 0x00;
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
} // namespace file_attribute

// The parameter block of function 4Bh AL=00h.
namespace exec_block {
inline constexpr std::uint16_t environment = 0x00; // segment; 0: a copy of the parent's
inline constexpr std::uint16_t command_tail = 0x02;
inline constexpr std::uint16_t first_fcb = 0x06;
inline constexpr std::uint16_t second_fcb = 0x0A;
} // namespace exec_block

// Standard handles every program starts with.
namespace standard_handle {
inline constexpr std::uint16_t input = 0;
inline constexpr std::uint16_t output = 1;
inline constexpr std::uint16_t error = 2;
inline constexpr std::uint16_t auxiliary = 3;
inline constexpr std::uint16_t printer = 4;
} // namespace standard_handle

// The program segment prefix, as DOS lays it out.
namespace psp {
inline constexpr std::uint16_t own_handle_table = 0x18; // 20 entries
inline constexpr std::uint16_t own_handle_entries = 20;
inline constexpr std::uint8_t unused_handle = 0xFF;
// The handle count and table pointer are there from DOS 3 on.
inline constexpr std::uint8_t handle_table_fields_from_major = 3;
inline constexpr std::uint16_t environment_segment = 0x2C;
inline constexpr std::uint16_t handle_count = 0x32;
inline constexpr std::uint16_t handle_table = 0x34;
inline constexpr std::uint16_t command_tail = 0x80;
} // namespace psp

} // namespace guest
