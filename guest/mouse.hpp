#pragma once
// The mouse driver as programs call it through interrupt 33h: function numbers in AX, the event
// bits of an event handler's call mask and of AX when the driver calls it, the button bits of
// function 03h (Microsoft Mouse Programmer's Reference; Ralf Brown's interrupt list).
#include <cstdint>

namespace guest {

namespace mouse_function {
inline constexpr std::uint16_t reset = 0x00; // AX = 0 back: no mouse
inline constexpr std::uint16_t show_pointer = 0x01;
inline constexpr std::uint16_t hide_pointer = 0x02;
inline constexpr std::uint16_t position = 0x03;          // BX buttons, CX x, DX y
inline constexpr std::uint16_t set_position = 0x04;      // CX x, DX y
inline constexpr std::uint16_t press_data = 0x05;        // BX button: its presses since asked
inline constexpr std::uint16_t release_data = 0x06;      // and its releases
inline constexpr std::uint16_t horizontal_limits = 0x07; // CX minimum, DX maximum
inline constexpr std::uint16_t vertical_limits = 0x08;
inline constexpr std::uint16_t text_pointer = 0x0A;    // BX type, CX screen mask, DX pointer mask
inline constexpr std::uint16_t motion_counters = 0x0B; // CX, DX: mickeys since the last read
inline constexpr std::uint16_t event_handler = 0x0C;   // CX call mask, ES:DX handler
inline constexpr std::uint16_t mickey_ratio = 0x0F;    // CX, DX: mickeys per 8 pixels
inline constexpr std::uint16_t swap_handler = 0x14;    // CX mask, ES:DX handler: the old ones back
inline constexpr std::uint16_t set_sensitivity = 0x1A; // BX, CX speeds, DX double-speed threshold
inline constexpr std::uint16_t get_sensitivity = 0x1B;
inline constexpr std::uint16_t software_reset = 0x21; // as 00h, the hardware left alone
inline constexpr std::uint16_t version = 0x24;        // BX version, CH type, CL interrupt
} // namespace mouse_function

namespace mouse_value {
inline constexpr std::uint16_t not_installed = 0x0000;         // AX after a reset without a mouse
inline constexpr std::uint16_t software_text_pointer = 0x0000; // BX of function 0Ah
} // namespace mouse_value

namespace mouse_event {
inline constexpr std::uint16_t moved = 0x01;
inline constexpr std::uint16_t left_pressed = 0x02;
inline constexpr std::uint16_t left_released = 0x04;
inline constexpr std::uint16_t right_pressed = 0x08;
inline constexpr std::uint16_t right_released = 0x10;
inline constexpr std::uint16_t middle_pressed = 0x20;
inline constexpr std::uint16_t middle_released = 0x40;
} // namespace mouse_event

namespace mouse_button {
inline constexpr std::uint16_t left = 0x01;
inline constexpr std::uint16_t right = 0x02;
inline constexpr std::uint16_t middle = 0x04;
} // namespace mouse_button

} // namespace guest
