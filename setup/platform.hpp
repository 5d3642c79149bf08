#pragma once
// The interfaces of the real machine that the installer uses, by name (Ralf Brown's interrupt
// list; IBM PC/AT Technical Reference; Intel 8253/8254 data sheet): the machine's own, and the
// few values only the installer needs.
#include "guest/bios.hpp"
#include "guest/dos.hpp"
#include "guest/interrupts.hpp"

#include <cstdint>

namespace setup {

namespace interrupt_number = guest::interrupt_number;
namespace dos_function = guest::dos_function;
namespace dos_value = guest::dos_value;
namespace video_function = guest::video_function;
namespace keyboard_function = guest::keyboard_function;
namespace equipment = guest::equipment;
namespace port = guest::port;
namespace input_status = guest::input_status;
namespace timer_value = guest::timer_value;

// The installer works in display page 0 only.
inline constexpr std::uint8_t installer_page = 0;

namespace absolute_read_status {
// AX after interrupt 25h with carry set: AH the BIOS status, AL the DOS error.
inline constexpr std::uint16_t address_mark_not_found = 0x020C;
inline constexpr std::uint8_t bios_time_out_bit = 0x80;
} // namespace absolute_read_status

namespace crt_value {
inline constexpr std::uint8_t colour_controller_low_byte = 0xD4; // 3D4h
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
