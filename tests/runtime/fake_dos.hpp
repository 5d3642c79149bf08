/*
 * Lets code under test issue interrupt 21h and get its answers from a small in-memory model
 * instead of a real DOS. The constructor points the interrupt vector at a handler and fills in a
 * handle table; from then on each interrupt goes through one dispatcher, which picks a service by
 * AH and leaves the answer in the registers or in emulated memory. The public fields work both
 * ways: a test sets the version, free memory or file text beforehand, and afterwards reads what
 * was closed or written.
 */
#pragma once
// The few DOS services the run time uses, answered as DOS answers them (Ralf Brown's interrupt
// list), behind interrupt 21h of a real processor and memory: version, memory blocks, one open
// file on handle 5, close, and program exit. Anything else fails with AX = 1.
#include "pc/core/control_flow.hpp"
#include "pc/core/cpu.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace runtime_test {

namespace dos_function {
// Function numbers as the caller passes them in AH.
inline constexpr std::uint8_t get_version = 0x30;
inline constexpr std::uint8_t close_handle = 0x3E;
inline constexpr std::uint8_t read_handle = 0x3F;
inline constexpr std::uint8_t write_handle = 0x40;
inline constexpr std::uint8_t move_pointer = 0x42;
inline constexpr std::uint8_t allocate = 0x48;
inline constexpr std::uint8_t resize = 0x4A;
inline constexpr std::uint8_t terminate = 0x4C;
} // namespace dos_function

namespace dos_error {
// Error codes as they come back in AX with the carry flag set.
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t insufficient_memory = 8;
} // namespace dos_error

inline constexpr std::uint16_t standard_error = 2;
inline constexpr std::uint16_t file_handle = 5;
// The program segment prefix that the fake fills in. Its handle table starts at 0x18 and takes 20
// bytes, one per handle, so it ends before the count at 0x32 and the far pointer at 0x34.
inline constexpr std::uint16_t psp_segment = 0x1000;
inline constexpr std::uint16_t psp_handle_count = 0x32;
inline constexpr std::uint16_t psp_handle_table_pointer = 0x34;
inline constexpr std::uint16_t psp_handle_table = 0x18;
inline constexpr std::uint16_t default_handle_count = 20;
// Blocks are handed out upwards from here. With the default 0x8000 free paragraphs they end at
// segment 0xA000, the top of conventional memory.
inline constexpr std::uint16_t first_free_segment = 0x2000;

class FakeDos {
  public:
    explicit FakeDos(pc::Cpu& cpu) : cpu_(cpu) {
        // The handler captures this object, so it must stay at the same address for as long as the
        // processor may raise the interrupt.
        const pc::FarPtr stub =
            cpu.install_handler({pc::memory_map::bios_rom_segment, 0x0100},
                                [this](pc::Registers& registers) { dispatch(registers); });
        // The vector table lies in segment 0, and each entry is a far pointer.
        cpu.memory().write_far(pc::FarPtr{0, std::uint16_t(pc::memory_map::vector_address(0x21))},
                               stub);
        set_up_handle_table();
    }

    // Counted in paragraphs of 16 bytes, so 0x8000 is 512 KB. Allocation lowers it, and a test can
    // lower it to provoke a shortage.
    std::uint16_t free_paragraphs = 0x8000;
    std::uint8_t major = 5;
    std::uint8_t minor = 0;
    // The contents behind handle 5. Reads and seeks share the position below, and lines end in a
    // carriage return alone.
    std::string file = "first line\rsecond line\r";
    std::uint32_t file_position = 0;
    std::set<std::uint16_t> closed;
    std::string error_output; // what was written to the standard error

  private:
    void set_up_handle_table() {
        pc::Memory& memory = cpu_.memory();
        memory.write16(pc::FarPtr{psp_segment, psp_handle_count}, default_handle_count);
        memory.write_far(pc::FarPtr{psp_segment, psp_handle_table_pointer},
                         pc::FarPtr{psp_segment, psp_handle_table});
        // Handles 0 to 5 map to themselves and the rest are marked free with 0xFF, for code that
        // looks at the table directly without asking DOS.
        for (std::uint16_t handle = 0; handle < default_handle_count; ++handle) {
            const bool open = handle <= file_handle;
            memory.write8(pc::FarPtr{psp_segment, std::uint16_t(psp_handle_table + handle)},
                          open ? std::uint8_t(handle) : 0xFF);
        }
    }

    // Returns nothing, so that a service can report an error and leave in one statement.
    static void fail(pc::Registers& registers, std::uint16_t error) {
        registers.ax = error;
        registers.set_carry(true);
    }

    void dispatch(pc::Registers& registers) {
        // Success is assumed first; a service touches the carry flag only when it fails.
        registers.set_carry(false);
        switch (registers.ah()) {
        case dos_function::get_version: get_version(registers); break;
        case dos_function::close_handle: close(registers); break;
        case dos_function::read_handle: read(registers); break;
        case dos_function::write_handle: write(registers); break;
        case dos_function::move_pointer: seek(registers); break;
        case dos_function::allocate: allocate(registers); break;
        // Succeeds whatever the size asked for and leaves the free memory count alone.
        case dos_function::resize: break;
        // Leaves by exception with the exit code from AL, so control does not return to the code
        // that raised the interrupt.
        case dos_function::terminate: throw pc::ProgramTerminated{registers.al()};
        default: fail(registers, dos_error::invalid_function);
        }
    }

    void get_version(pc::Registers& registers) const {
        registers.set_al(major);
        registers.set_ah(minor);
    }

    // Handles 0 to 4 are marked open in the table, but close, read and seek refuse them with error
    // 6, as they do handle 5 once it is closed.
    bool is_open(std::uint16_t handle) const {
        return handle == file_handle && !closed.contains(handle);
    }

    void close(pc::Registers& registers) {
        if (!is_open(registers.bx)) {
            return fail(registers, dos_error::invalid_handle);
        }
        closed.insert(registers.bx);
        // The table entry is freed as well, so that the table and the set of closed handles agree.
        cpu_.memory().write8(
            pc::FarPtr{psp_segment, std::uint16_t(psp_handle_table + registers.bx)}, 0xFF);
    }

    void read(pc::Registers& registers) {
        if (!is_open(registers.bx)) {
            return fail(registers, dos_error::invalid_handle);
        }
        // A short count marks the end of the file. The default text has 23 bytes, so a read of 10
        // at position 20 gives 3, and the next read gives 0 with no error.
        const std::size_t left = file.size() - std::min<std::size_t>(file_position, file.size());
        const auto count = std::uint16_t(std::min<std::size_t>(registers.cx, left));
        cpu_.memory().write_block(
            {registers.ds, registers.dx},
            {reinterpret_cast<const std::uint8_t*>(file.data()) + file_position, count});
        file_position += count;
        registers.ax = count;
    }

    void write(pc::Registers& registers) {
        // Handle 2 alone can be written; even the open file on handle 5 gets error 6.
        if (registers.bx != standard_error) {
            return fail(registers, dos_error::invalid_handle);
        }
        std::string bytes(registers.cx, '\0');
        cpu_.memory().read_block({registers.ds, registers.dx},
                                 {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
        error_output += bytes;
        registers.ax = registers.cx;
    }

    void seek(pc::Registers& registers) {
        if (!is_open(registers.bx)) {
            return fail(registers, dos_error::invalid_handle);
        }
        // CX:DX is one signed 32-bit distance. With AL = 2 and both registers 0xFFFF it is -1, so
        // the default file of 23 bytes ends up at position 22, returned as DX = 0 and AX = 22.
        const auto distance = std::int32_t((std::uint32_t(registers.cx) << 16) | registers.dx);
        const std::int64_t base = registers.al() == 0   ? 0
                                  : registers.al() == 1 ? std::int64_t(file_position)
                                                        : std::int64_t(file.size());
        file_position = std::uint32_t(base + distance);
        registers.ax = std::uint16_t(file_position);
        registers.dx = std::uint16_t(file_position >> 16);
    }

    void allocate(pc::Registers& registers) {
        if (registers.bx > free_paragraphs) {
            // A refused request tells the caller how much there is, so asking for 0xFFFF
            // paragraphs is a way to learn the size.
            registers.bx = free_paragraphs;
            return fail(registers, dos_error::insufficient_memory);
        }
        // Blocks follow one another without gaps: a first request for 0x100 paragraphs gets
        // segment 0x2000 and the next one gets 0x2100.
        registers.ax = next_segment_;
        next_segment_ = std::uint16_t(next_segment_ + registers.bx);
        free_paragraphs = std::uint16_t(free_paragraphs - registers.bx);
    }

    pc::Cpu& cpu_;
    std::uint16_t next_segment_ = first_free_segment;
};

} // namespace runtime_test
