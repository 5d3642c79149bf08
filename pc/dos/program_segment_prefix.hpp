#pragma once
// The program segment prefix: the 256 bytes in front of every program (Ralf Brown's interrupt
// list, table 01378), and the job file table of handles at the place its pointer at 34h names,
// which is where DOS looks up every handle, so that a program that points it at a larger table
// of its own gets more handles.
#include "pc/core/memory.hpp"

#include <optional>

namespace pc::dos {

namespace psp {
inline constexpr std::uint16_t terminate_instruction = 0x00; // INT 20h
inline constexpr std::uint16_t memory_top = 0x02;            // first segment after the program
inline constexpr std::uint16_t dispatcher_call = 0x05;       // CALL FAR to DOS (CP/M style)
inline constexpr std::uint16_t terminate_vector = 0x0A;      // interrupt 22h at start
inline constexpr std::uint16_t break_vector = 0x0E;          // interrupt 23h at start
inline constexpr std::uint16_t critical_error_vector = 0x12; // interrupt 24h at start
inline constexpr std::uint16_t parent = 0x16;
inline constexpr std::uint16_t handle_table = 0x18;
inline constexpr std::uint16_t environment = 0x2C;
inline constexpr std::uint16_t handle_count = 0x32;
inline constexpr std::uint16_t handle_pointer = 0x34;
inline constexpr std::uint16_t previous = 0x38;
inline constexpr std::uint16_t dos_version = 0x40;
inline constexpr std::uint16_t dos_call = 0x50; // INT 21h; RETF
inline constexpr std::uint16_t first_fcb = 0x5C;
inline constexpr std::uint16_t second_fcb = 0x6C;
inline constexpr std::uint16_t command_tail = 0x80;

inline constexpr std::uint16_t paragraphs = 0x10;
inline constexpr std::uint16_t default_handles = 20;
inline constexpr std::uint8_t unused_handle = 0xFF;
inline constexpr std::size_t first_fcb_length = 16;
inline constexpr std::size_t second_fcb_length = 20;
inline constexpr std::size_t command_tail_length = 128; // count byte, text and CR
inline constexpr std::size_t longest_tail = 126;
} // namespace psp

// The handles of one program, as its prefix describes them.
class HandleTable {
  public:
    HandleTable(Memory& memory, std::uint16_t psp_segment) : memory_(memory), psp_(psp_segment) {}

    std::uint16_t count() const { return memory_.read16(FarPtr{psp_, psp::handle_count}); }
    FarPtr table() const { return memory_.read_far(FarPtr{psp_, psp::handle_pointer}); }
    // The system file table index behind a handle, if the handle is open. Every handle call
    // comes through here, so it stays inline.
    std::optional<std::uint8_t> entry(std::uint16_t handle) const {
        if (handle >= count()) {
            return std::nullopt;
        }
        const std::uint8_t index = memory_.read8(table().plus(handle));
        if (index == psp::unused_handle) {
            return std::nullopt;
        }
        return index;
    }
    void set(std::uint16_t handle, std::uint8_t file_index);
    void clear(std::uint16_t handle) { set(handle, psp::unused_handle); }
    std::optional<std::uint16_t> free_handle() const;

  private:
    Memory& memory_;
    std::uint16_t psp_;
};

struct PrefixContents {
    std::uint16_t segment = 0;
    std::uint16_t memory_top = 0;
    std::uint16_t parent = 0;
    std::uint16_t environment = 0;
    std::uint16_t dos_version = 0; // minor << 8 | major
    FarPtr dispatcher;
    FarPtr terminate_vector;
    FarPtr break_vector;
    FarPtr critical_error_vector;
};

// Fills a new prefix: every handle unused, an empty command tail, blank FCBs.
void write_prefix(Memory& memory, const PrefixContents& contents);
// The command tail as DOS stores it: a count byte, at most 126 characters and a carriage return.
void write_command_tail(Memory& memory, std::uint16_t psp_segment, std::string_view tail);

} // namespace pc::dos
