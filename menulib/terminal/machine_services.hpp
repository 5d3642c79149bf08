#pragma once
// The BIOS and DOS services, ports and BIOS data the library uses, each under its name (IBM PC
// and PS/2 technical references; Ralf Brown's interrupt list). The calls wrap one service each so
// that the library's logic reads as the calls it makes; they reach the machine only through the
// processor, as the library's own code would.
#include "guest/processor.hpp"

#include <cstdint>

namespace menulib {

namespace interrupt_number {
inline constexpr std::uint8_t keyboard_hardware = 0x09;
inline constexpr std::uint8_t video = 0x10;
inline constexpr std::uint8_t equipment_list = 0x11;
inline constexpr std::uint8_t keyboard = 0x16;
inline constexpr std::uint8_t timer_tick = 0x1C;
inline constexpr std::uint8_t dos = 0x21;
inline constexpr std::uint8_t ctrl_c = 0x23;
inline constexpr std::uint8_t mouse = 0x33;
} // namespace interrupt_number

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
} // namespace character_generator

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
inline constexpr std::uint8_t status = 0x01;
inline constexpr std::uint8_t store_key = 0x05;
inline constexpr std::uint8_t read_extended = 0x10;
inline constexpr std::uint8_t status_extended = 0x11;
} // namespace keyboard_function

namespace dos_function {
inline constexpr std::uint8_t direct_console = 0x06;
inline constexpr std::uint8_t input_status = 0x0B;
inline constexpr std::uint8_t set_vector = 0x25;
inline constexpr std::uint8_t get_vector = 0x35;
inline constexpr std::uint8_t write_handle = 0x40;
inline constexpr std::uint8_t device_control = 0x44;
inline constexpr std::uint8_t allocate = 0x48;
inline constexpr std::uint8_t free = 0x49;
inline constexpr std::uint8_t resize = 0x4A;
} // namespace dos_function

namespace dos_value {
inline constexpr std::uint8_t console_input_request = 0xFF;  // DL of direct console I/O
inline constexpr std::uint8_t get_device_information = 0x00; // AL of device control
inline constexpr std::uint16_t device_bit = 0x0080;          // DX of device information
} // namespace dos_value

namespace port {
inline constexpr std::uint16_t cga_crtc_index = 0x3D4;
inline constexpr std::uint16_t cga_crtc_data = 0x3D5;
inline constexpr std::uint16_t cga_mode_control = 0x3D8;
inline constexpr std::uint16_t cga_colour_select = 0x3D9;
inline constexpr std::uint16_t cga_input_status = 0x3DA;
// From the CRT controller's base port, as the BIOS keeps it at 0040:0063.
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

namespace equipment {
inline constexpr std::uint16_t initial_video_mode_mask = 0x0030;
inline constexpr std::uint16_t initial_video_monochrome = 0x0030;
} // namespace equipment

// A poll of a status bit that never comes (a port with nothing behind it) gives up after this
// many reads, longer than any frame of a real adapter, so a missing register cannot hang.
inline constexpr std::uint32_t status_poll_limit = 0x10000;

struct CursorInfo {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint16_t shape = 0;
};

struct ModeInfo {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t page = 0;
};

class VideoBiosCalls {
  public:
    explicit VideoBiosCalls(guest::Processor& cpu) : cpu_(cpu) {}

    void set_mode(std::uint8_t mode);
    void set_cursor_shape(std::uint16_t shape);
    void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    CursorInfo read_cursor(std::uint8_t page);
    void ring_bell();
    ModeInfo get_mode();
    guest::Registers call(guest::Registers registers);

  private:
    guest::Processor& cpu_;
};

class DosCalls {
  public:
    explicit DosCalls(guest::Processor& cpu) : cpu_(cpu) {}

    guest::FarPtr get_vector(std::uint8_t number);
    void set_vector(std::uint8_t number, guest::FarPtr address);
    guest::Registers call(guest::Registers registers);

  private:
    guest::Processor& cpu_;
};

} // namespace menulib
