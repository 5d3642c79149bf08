#pragma once
// The display adapters' I/O ports and registers (IBM Technical References of the Monochrome
// Display and Printer Adapter, the Color/Graphics Adapter, the Enhanced Graphics Adapter and the
// PS/2 video subsystems; Motorola MC6845 data sheet).
#include <cstdint>

namespace pc {

namespace video_port {
inline constexpr std::uint16_t monochrome_crtc_index = 0x3B4;
inline constexpr std::uint16_t colour_crtc_index = 0x3D4;
// The other registers lie at fixed distances from the controller's index port.
inline constexpr std::uint16_t crtc_data_offset = 1;
inline constexpr std::uint16_t mode_control_offset = 4;  // 3B8h, 3D8h
inline constexpr std::uint16_t colour_select_offset = 5; // 3D9h
inline constexpr std::uint16_t input_status_offset = 6;  // 3BAh, 3DAh
inline constexpr std::uint16_t colour_mode_control = colour_crtc_index + mode_control_offset;
inline constexpr std::uint16_t colour_select = colour_crtc_index + colour_select_offset;
inline constexpr std::uint16_t colour_input_status = colour_crtc_index + input_status_offset;
inline constexpr std::uint16_t monochrome_input_status =
    monochrome_crtc_index + input_status_offset;
} // namespace video_port

// CRT controller register numbers. The MC6845 of the MDA and CGA and the controller of the EGA
// and VGA share the cursor and start address registers and differ in the rest.
namespace crtc_register {
inline constexpr std::uint8_t horizontal_displayed = 0x01; // 6845: columns; EGA/VGA: columns - 1
inline constexpr std::uint8_t vertical_displayed = 0x06;   // 6845 only: character rows
inline constexpr std::uint8_t overflow = 0x07;             // EGA/VGA: high bits of line counts
inline constexpr std::uint8_t maximum_scan_line = 0x09;    // lines per character row - 1
inline constexpr std::uint8_t cursor_start = 0x0A;
inline constexpr std::uint8_t cursor_end = 0x0B;
inline constexpr std::uint8_t start_address_high = 0x0C;
inline constexpr std::uint8_t start_address_low = 0x0D;
inline constexpr std::uint8_t cursor_location_high = 0x0E;
inline constexpr std::uint8_t cursor_location_low = 0x0F;
inline constexpr std::uint8_t vertical_display_end = 0x12; // EGA/VGA: displayed lines - 1
inline constexpr std::uint8_t count = 0x20;
} // namespace crtc_register

namespace crtc_bit {
inline constexpr std::uint8_t line_mask = 0x1F;         // scan line fields of 09h, 0Ah, 0Bh
inline constexpr std::uint8_t cursor_off = 0x20;        // cursor start register
inline constexpr std::uint8_t double_scan = 0x80;       // VGA maximum scan line register
inline constexpr std::uint8_t display_end_bit_8 = 0x02; // overflow register
inline constexpr std::uint8_t display_end_bit_9 = 0x40; // overflow register, VGA
} // namespace crtc_bit

// Input status register (3BAh, 3DAh).
namespace input_status_bit {
inline constexpr std::uint8_t display_inactive = 0x01; // horizontal or vertical blanking
inline constexpr std::uint8_t vertical_retrace = 0x08;
} // namespace input_status_bit

// The CGA mode control register (3D8h), also on the MDA (3B8h) and the MCGA.
namespace mode_control_bit {
inline constexpr std::uint8_t text_80_columns = 0x01;
inline constexpr std::uint8_t graphics = 0x02;
inline constexpr std::uint8_t black_and_white = 0x04;
inline constexpr std::uint8_t video_enabled = 0x08;
inline constexpr std::uint8_t graphics_640 = 0x10;
inline constexpr std::uint8_t blink = 0x20;
} // namespace mode_control_bit

// The CGA colour select register (3D9h): bits 0-3 the border colour in text modes.
inline constexpr std::uint8_t border_colour_mask = 0x0F;

} // namespace pc
