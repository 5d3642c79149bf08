/*
 * Puts a driver header and an INT 67h handler into the machine's memory, so that a program looking
 * for an expanded memory manager finds one and can query it. The constructor writes the header,
 * then points the vector into the same segment. From then on INT 67h reaches service(), which
 * picks the answer by AH. The answers come from constants and the board's configuration, so no
 * state is kept between calls.
 */
#include "pc/bios/expanded_memory.hpp"

#include "pc/core/memory_map.hpp"

#include <string_view>

namespace pc {

namespace {

// The device driver header (MS-DOS Technical Reference, installable device drivers).
constexpr std::uint16_t next_driver_offset = 0x00;
constexpr std::uint16_t attribute_offset = 0x04;
constexpr std::uint16_t strategy_offset = 0x06;
constexpr std::uint16_t interrupt_routine_offset = 0x08;
constexpr std::uint16_t name_offset = 0x0A;
constexpr std::string_view device_name = "EMMXXXX0";
// Character device with IOCTL support.
constexpr std::uint16_t character_device_attributes = 0xC000;
// The last driver in its chain.
constexpr FarPtr end_of_chain{0xFFFF, 0xFFFF};

// After the header: the driver's strategy and interrupt routines (a far return each), and the
// INT 67h entry.
constexpr std::uint16_t driver_routines_offset = 0x12;
// Both driver entries lead to this one byte, so a far call to either comes straight back with
// nothing done.
constexpr std::uint8_t far_return_opcode = 0xCB;
constexpr std::uint16_t service_stub_offset = 0x14;

FarPtr in_driver(std::uint16_t offset) {
    return {memory_map::expanded_memory_driver_segment, offset};
}

} // namespace

// The handler captures `this`, so the object must stay at its address for as long as INT 67h can
// be called.
ExpandedMemory::ExpandedMemory(Board& board) : board_(board) {
    write_device_header();
    board_.set_vector_handler(expanded_memory_interrupt, in_driver(service_stub_offset),
                              [this](Registers& registers) { service(registers); });
}

void ExpandedMemory::write_device_header() {
    Memory& memory = board_.memory;
    memory.write_far(in_driver(next_driver_offset), end_of_chain);
    memory.write16(in_driver(attribute_offset), character_device_attributes);
    memory.write16(in_driver(strategy_offset), driver_routines_offset);
    memory.write16(in_driver(interrupt_routine_offset), driver_routines_offset);
    // Eight characters from 0Ah fill the header up to 11h, right below the far return at 12h,
    // which would overwrite the end of a longer name.
    for (std::size_t i = 0; i < device_name.size(); ++i) {
        memory.write8(in_driver(std::uint16_t(name_offset + i)), std::uint8_t(device_name[i]));
    }
    memory.write8(in_driver(driver_routines_offset), far_return_opcode);
}

// An unknown function changes nothing but AH.
void ExpandedMemory::service(Registers& registers) {
    switch (registers.ah()) {
    case expanded_memory_service::status: return status(registers);
    case expanded_memory_service::page_frame: return page_frame(registers);
    case expanded_memory_service::page_counts: return page_counts(registers);
    case expanded_memory_service::version: return version(registers);
    default: registers.set_ah(expanded_memory_status::unknown_function); return;
    }
}

void ExpandedMemory::status(Registers& registers) {
    registers.set_ah(expanded_memory_status::ok);
}

void ExpandedMemory::page_frame(Registers& registers) {
    registers.bx = page_frame_segment;
    registers.set_ah(expanded_memory_status::ok);
}

// BX is the number of free pages and DX the total. A configuration of 64 pages gives 64 in both.
void ExpandedMemory::page_counts(Registers& registers) {
    registers.bx = board_.config.expanded_memory_pages; // none allocated
    registers.dx = board_.config.expanded_memory_pages;
    registers.set_ah(expanded_memory_status::ok);
}

void ExpandedMemory::version(Registers& registers) {
    registers.set_al(version_4_0);
    registers.set_ah(expanded_memory_status::ok);
}

} // namespace pc
