#pragma once
// The BIOS services and the hardware registers programs use directly, by name (IBM PC/AT and
// PS/2 Technical References; the Motorola 6845 and Intel 8254 data sheets; Ralf Brown's
// interrupt list).
#include <cstdint>
#include <string_view>

namespace guest {

namespace video_function {
inline constexpr std::uint8_t set_mode = 0x00;
inline constexpr std::uint8_t set_cursor_shape = 0x01;
inline constexpr std::uint8_t set_cursor_position = 0x02;
inline constexpr std::uint8_t read_cursor = 0x03;
inline constexpr std::uint8_t teletype = 0x0E;
inline constexpr std::uint8_t get_mode = 0x0F;
inline constexpr std::uint8_t character_generator = 0x11;
inline constexpr std::uint8_t alternate_select = 0x12;
inline constexpr std::uint8_t display_combination = 0x1A;
} // namespace video_function

namespace character_generator {
inline constexpr std::uint8_t load_rom_8x8_font = 0x12; // with recalculation of the rows
// Without recalculation: the rows stay as the mode set them.
inline constexpr std::uint8_t load_user_font = 0x00; // ES:BP table, BH bytes a glyph, BL block
inline constexpr std::uint8_t load_rom_8x14_font = 0x01;
inline constexpr std::uint8_t select_blocks = 0x03; // BL: the character map select
inline constexpr std::uint8_t load_rom_8x16_font = 0x04;
} // namespace character_generator

namespace video_mode {
inline constexpr std::uint8_t colour_text_80 = 0x03;
inline constexpr std::uint8_t keep_memory = 0x80; // added to the mode: video memory is not cleared
} // namespace video_mode

namespace alternate_select {
inline constexpr std::uint8_t ega_information = 0x10;
inline constexpr std::uint8_t alternate_print_screen = 0x20;
inline constexpr std::uint8_t select_scan_lines = 0x30;
inline constexpr std::uint8_t scan_lines_350 = 0x01; // AL of select_scan_lines
inline constexpr std::uint8_t scan_lines_400 = 0x02;
} // namespace alternate_select

namespace display_combination {
inline constexpr std::uint8_t read = 0x00;
inline constexpr std::uint8_t supported = 0x1A; // AL after a read that the BIOS knows
} // namespace display_combination

namespace keyboard_function {
inline constexpr std::uint8_t read_key = 0x00;
inline constexpr std::uint8_t status = 0x01;
inline constexpr std::uint8_t shift_flags = 0x02; // AL as the byte at 0040:0017
inline constexpr std::uint8_t store_key = 0x05;
inline constexpr std::uint8_t read_extended = 0x10;
inline constexpr std::uint8_t status_extended = 0x11;
} // namespace keyboard_function

namespace equipment {
inline constexpr std::uint16_t floppy_drives_installed = 0x0001;
inline constexpr std::uint16_t initial_video_mode_mask = 0x0030;
inline constexpr std::uint16_t initial_video_monochrome = 0x0030;
inline constexpr unsigned floppy_count_shift = 6; // bits 6 and 7: drives - 1
inline constexpr std::uint16_t floppy_count_mask = 0x0003;
} // namespace equipment

// The menu library's system functions.
namespace equipment {
inline constexpr unsigned serial_count_shift = 9; // bits 9 to 11
inline constexpr std::uint16_t serial_count_mask = 0x0007;
} // namespace equipment

namespace system_function {
inline constexpr std::uint8_t extended_memory_size = 0x88; // AX: kilobytes above 1 MiB
} // namespace system_function

namespace model_byte {
inline constexpr std::uint8_t at = 0xFC;
} // namespace model_byte

// The expanded memory manager (LIM EMS 3.2 and 4.0).
namespace expanded_memory {
inline constexpr std::uint16_t device_name_offset = 0x0A; // in the segment of the 67h vector
inline constexpr std::string_view device_name = "EMMXXXX0";
inline constexpr std::uint8_t get_page_counts = 0x42; // BX free pages, DX total pages
inline constexpr std::uint16_t kilobytes_per_page = 16;
} // namespace expanded_memory

namespace port {
inline constexpr std::uint16_t timer_channel_0 = 0x40;
inline constexpr std::uint16_t timer_channel_2 = 0x42;
inline constexpr std::uint16_t timer_control = 0x43;
inline constexpr std::uint16_t system_control_b = 0x61;
inline constexpr std::uint16_t cga_crtc_index = 0x3D4;
inline constexpr std::uint16_t cga_crtc_data = 0x3D5;
inline constexpr std::uint16_t cga_mode_control = 0x3D8;
inline constexpr std::uint16_t cga_colour_select = 0x3D9;
inline constexpr std::uint16_t cga_input_status = 0x3DA;
// The CRT status port lies 6 above the controller's index port (3D4h -> 3DAh, 3B4h -> 3BAh),
// which the BIOS keeps at 0040:0063.
inline constexpr std::uint16_t input_status_from_crtc = 6;
} // namespace port

namespace input_status {
inline constexpr std::uint8_t horizontal_retrace = 0x01; // display enable off
inline constexpr std::uint8_t vertical_retrace = 0x08;
} // namespace input_status

namespace cga_mode {
inline constexpr std::uint8_t text80_display_off = 0x21;
inline constexpr std::uint8_t text80_display_on_blink = 0x29;
} // namespace cga_mode

namespace timer_value {
inline constexpr std::uint8_t latch_channel_0 = 0x00;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
inline constexpr std::uint8_t channel_2_square_wave = 0xB6;
// Port 61h bit 0 gates timer channel 2, bit 1 passes its output to the speaker.
inline constexpr std::uint8_t speaker_on_bits = 0x03;
} // namespace timer_value

} // namespace guest
