#pragma once
// The BIOS and DOS services and ports the library uses, by the machine's names (guest/), and
// the library's own limits.
#include "guest/bios_calls.hpp"
#include "guest/dos_calls.hpp"

#include <cstdint>

namespace menulib {

namespace interrupt_number = guest::interrupt_number;
namespace video_function = guest::video_function;
namespace character_generator = guest::character_generator;
namespace alternate_select = guest::alternate_select;
namespace display_combination = guest::display_combination;
namespace keyboard_function = guest::keyboard_function;
namespace dos_function = guest::dos_function;
namespace dos_value = guest::dos_value;
namespace port = guest::port;
namespace input_status = guest::input_status;
namespace cga_mode = guest::cga_mode;
namespace equipment = guest::equipment;

using guest::CursorInfo;
using guest::ModeInfo;

// A poll of a status bit that never comes (a port with nothing behind it) gives up after this
// many reads, longer than any frame of a real adapter, so a missing register cannot hang.
inline constexpr std::uint32_t status_poll_limit = 0x10000;

} // namespace menulib
