#pragma once
// Where the system BIOS keeps its handler stubs in the ROM segment F000h. The video BIOS has
// F000:E000-E0FF; this BIOS uses F000:E100-E2FF, eight bytes a stub.
#include "pc/core/far_pointer.hpp"
#include "pc/core/memory_map.hpp"

#include <cstdint>

namespace pc::bios_rom {

// A lone IRET: the target of every vector the BIOS sets up without a service behind it, as
// the real BIOS points them at its dummy return.
inline constexpr std::uint16_t dummy_return = 0xE100;
inline constexpr std::uint16_t timer_tick = 0xE108;        // INT 08h
inline constexpr std::uint16_t equipment = 0xE110;         // INT 11h
inline constexpr std::uint16_t memory_size = 0xE118;       // INT 12h
inline constexpr std::uint16_t system_services = 0xE120;   // INT 15h
inline constexpr std::uint16_t bootstrap = 0xE128;         // INT 19h
inline constexpr std::uint16_t time_of_day = 0xE130;       // INT 1Ah
inline constexpr std::uint16_t keyboard_hardware = 0xE140; // INT 09h
inline constexpr std::uint16_t keyboard_service = 0xE148;  // INT 16h
inline constexpr std::uint16_t disk_service = 0xE150;      // INT 13h
// The system configuration table of INT 15h function C0h, where IBM's AT BIOS has it.
inline constexpr std::uint16_t configuration_table = 0xE6F5;

// The 8259's non-specific end of interrupt, which every hardware interrupt handler sends to
// the controller's command port before it returns.
inline constexpr std::uint8_t end_of_interrupt = 0x20;

constexpr FarPtr at(std::uint16_t offset) {
    return {memory_map::bios_rom_segment, offset};
}

} // namespace pc::bios_rom
