/*
 * Builds the 256-byte prefix in emulated memory and finds or changes entries in a program's handle
 * table. The table's size and address are read back from the prefix on each call, so a program
 * that repoints them is followed at once. The prefix has to be written before its handle table is
 * used, since that sets the size and address and marks the handles unused.
 */
#include "pc/dos/program_segment_prefix.hpp"

#include <algorithm>

namespace pc::dos {

namespace {
constexpr std::uint8_t int_opcode = 0xCD;
constexpr std::uint8_t retf_opcode = 0xCB;
constexpr std::uint8_t call_far_opcode = 0x9A;
constexpr std::uint8_t terminate_interrupt = 0x20;
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t blank = ' ';
constexpr std::size_t fcb_name_length = 11;
constexpr std::uint16_t no_previous = 0xFFFF;
constexpr std::uint16_t prefix_bytes = 0x100;
} // namespace

// A handle at or past the count is ignored without an error, which keeps the write inside the
// table.
void HandleTable::set(std::uint16_t handle, std::uint8_t file_index) {
    if (handle < count()) {
        memory_.write8(table().plus(handle), file_index);
    }
}

// Returns the lowest unused handle, or nothing when the table is full.
std::optional<std::uint16_t> HandleTable::free_handle() const {
    const std::uint16_t handles = count();
    const FarPtr start = table();
    for (std::uint16_t handle = 0; handle < handles; ++handle) {
        if (memory_.read8(start.plus(handle)) == psp::unused_handle) {
            return handle;
        }
    }
    return std::nullopt;
}

void write_prefix(Memory& memory, const PrefixContents& contents) {
    const std::uint16_t segment = contents.segment;
    // The zeros must come first: they cover the whole prefix and would wipe fields written
    // earlier. Bytes not set below stay zero.
    memory.fill(FarPtr{segment, 0}, 0, prefix_bytes);
    memory.write8(FarPtr{segment, psp::terminate_instruction}, int_opcode);
    memory.write8(FarPtr{segment, psp::terminate_instruction + 1}, terminate_interrupt);
    memory.write16(FarPtr{segment, psp::memory_top}, contents.memory_top);
    memory.write8(FarPtr{segment, psp::dispatcher_call}, call_far_opcode);
    memory.write_far(FarPtr{segment, psp::dispatcher_call + 1}, contents.dispatcher);
    memory.write_far(FarPtr{segment, psp::terminate_vector}, contents.terminate_vector);
    memory.write_far(FarPtr{segment, psp::break_vector}, contents.break_vector);
    memory.write_far(FarPtr{segment, psp::critical_error_vector}, contents.critical_error_vector);
    memory.write16(FarPtr{segment, psp::parent}, contents.parent);
    memory.fill(FarPtr{segment, psp::handle_table}, psp::unused_handle, psp::default_handles);
    memory.write16(FarPtr{segment, psp::environment}, contents.environment);
    memory.write16(FarPtr{segment, psp::handle_count}, psp::default_handles);
    // Names the 20 bytes just filled in this same prefix, so it has to agree with the count above.
    memory.write_far(FarPtr{segment, psp::handle_pointer}, FarPtr{segment, psp::handle_table});
    memory.write_far(FarPtr{segment, psp::previous}, FarPtr{no_previous, no_previous});
    memory.write16(FarPtr{segment, psp::dos_version}, contents.dos_version);
    memory.write8(FarPtr{segment, psp::dos_call}, int_opcode);
    memory.write8(FarPtr{segment, psp::dos_call + 1}, dos_interrupt);
    memory.write8(FarPtr{segment, psp::dos_call + 2}, retf_opcode);
    memory.fill(FarPtr{segment, psp::first_fcb + 1}, blank, fcb_name_length);
    memory.fill(FarPtr{segment, psp::second_fcb + 1}, blank, fcb_name_length);
    write_command_tail(memory, segment, {});
}

void write_command_tail(Memory& memory, std::uint16_t psp_segment, std::string_view tail) {
    const std::size_t length = std::min(tail.size(), psp::longest_tail);
    memory.write8(FarPtr{psp_segment, psp::command_tail}, std::uint8_t(length));
    for (std::size_t i = 0; i < length; ++i) {
        memory.write8(FarPtr{psp_segment, std::uint16_t(psp::command_tail + 1 + i)},
                      std::uint8_t(tail[i]));
    }
    // After the longest tail of 126 characters the carriage return lands at 80h + 1 + 126 = FFh,
    // the last byte of the prefix. The count byte leaves it out.
    memory.write8(FarPtr{psp_segment, std::uint16_t(psp::command_tail + 1 + length)},
                  carriage_return);
}

} // namespace pc::dos
