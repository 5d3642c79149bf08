#pragma once
// The interfaces of the real machine that the installer uses, by name (Ralf Brown's interrupt
// list; IBM PC/AT Technical Reference; Intel 8253/8254 data sheet).
#include <cstdint>

namespace setup {

namespace interrupt_number {
inline constexpr std::uint8_t video = 0x10;
inline constexpr std::uint8_t equipment_list = 0x11;
inline constexpr std::uint8_t keyboard = 0x16;
inline constexpr std::uint8_t dos = 0x21;
inline constexpr std::uint8_t critical_error = 0x24;
inline constexpr std::uint8_t absolute_disk_read = 0x25;
} // namespace interrupt_number

namespace dos_function {
inline constexpr std::uint8_t set_vector = 0x25;
inline constexpr std::uint8_t get_version = 0x30;
inline constexpr std::uint8_t get_free_space = 0x36;
inline constexpr std::uint8_t make_directory = 0x39;
inline constexpr std::uint8_t create_file = 0x3C;
inline constexpr std::uint8_t open_file = 0x3D;
inline constexpr std::uint8_t close_file = 0x3E;
inline constexpr std::uint8_t read_file = 0x3F;
inline constexpr std::uint8_t write_file = 0x40;
inline constexpr std::uint8_t delete_file = 0x41;
inline constexpr std::uint8_t resize_memory = 0x4A;
inline constexpr std::uint8_t execute_program = 0x4B;
inline constexpr std::uint8_t terminate = 0x4C;
inline constexpr std::uint8_t rename_file = 0x56;
} // namespace dos_function

namespace dos_value {
// Function 3Dh access modes: read only, and read only with sharing "deny none" (DOS 3 on).
inline constexpr std::uint8_t open_read_only = 0x00;
inline constexpr std::uint8_t open_read_only_deny_none = 0x40;
inline constexpr std::uint8_t open_write_only = 0x01;
inline constexpr std::uint8_t sharing_modes_from_major = 3;
inline constexpr std::uint8_t execute_load_and_run = 0x00;
inline constexpr std::uint16_t invalid_drive = 0xFFFF; // function 36h, AX
inline constexpr std::uint16_t normal_attributes = 0x0000;
// Interrupt 24h answers in AL.
inline constexpr std::uint8_t critical_error_abort = 0x02;
inline constexpr std::uint8_t critical_error_fail = 0x03;
} // namespace dos_value

namespace video_function {
inline constexpr std::uint8_t set_cursor_position = 0x02;
inline constexpr std::uint8_t get_cursor_position = 0x03;
inline constexpr std::uint8_t display_page = 0; // the installer works in page 0 only
} // namespace video_function

namespace keyboard_function {
inline constexpr std::uint8_t read_key = 0x00;
inline constexpr std::uint8_t key_status = 0x01;
} // namespace keyboard_function

namespace equipment_bit {
inline constexpr std::uint16_t floppy_drives_installed = 0x0001;
inline constexpr unsigned floppy_count_shift = 6; // bits 6 and 7: drives - 1
inline constexpr std::uint16_t floppy_count_mask = 0x0003;
} // namespace equipment_bit

namespace absolute_read_status {
// AX after interrupt 25h with carry set: AH the BIOS status, AL the DOS error.
inline constexpr std::uint16_t address_mark_not_found = 0x020C;
inline constexpr std::uint8_t bios_time_out_bit = 0x80;
} // namespace absolute_read_status

namespace port {
inline constexpr std::uint16_t timer_channel_0 = 0x40;
inline constexpr std::uint16_t timer_channel_2 = 0x42;
inline constexpr std::uint16_t timer_control = 0x43;
inline constexpr std::uint16_t system_control_b = 0x61;
// The CRT status port lies 6 above the controller's index port (3D4h -> 3DAh, 3B4h -> 3BAh).
inline constexpr std::uint16_t crt_status_from_controller = 6;
} // namespace port

namespace timer_value {
inline constexpr std::uint8_t latch_channel_0 = 0x00;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
inline constexpr std::uint8_t channel_2_square_wave = 0xB6;
// Port 61h bit 0 gates timer channel 2, bit 1 passes its output to the speaker.
inline constexpr std::uint8_t speaker_on_bits = 0x03;
} // namespace timer_value

namespace crt_value {
inline constexpr std::uint8_t colour_controller_low_byte = 0xD4; // 3D4h
// Status bit 0: display disabled (a retrace is in progress).
inline constexpr std::uint8_t retrace_bit = 0x01;
} // namespace crt_value

// Keys as interrupt 16h function 00h returns them in AL.
namespace key_code {
inline constexpr char extended = '\0';
inline constexpr char backspace = '\x08';
inline constexpr char enter = '\x0D';
inline constexpr char escape = '\x1B';
inline constexpr unsigned char first_printable = 0x20;
inline constexpr unsigned char del = 0x7F;
} // namespace key_code

} // namespace setup
