/*
 * Deals out the buffers for DOS and the BIOS one after another from a fixed offset in the
 * program's segment, and copies zero-ended text into them. The order of the take calls sets the
 * order in memory. From F000h the sizes add up to 1532 bytes, so the last buffer ends just below
 * F5FCh, inside the 64 KiB block; the 16-bit offsets would wrap round if the total outgrew it.
 */
#include "setup/data_area.hpp"

#include <algorithm>
#include <vector>

namespace setup {

namespace {
// Far above any code area DOS gives the program, below the top of its block.
constexpr std::uint16_t data_area_offset = 0xF000;
constexpr std::uint16_t exec_parameters_size = 16;

struct Layout {
    std::uint16_t next = data_area_offset;
    guest::FarPtr take(std::uint16_t segment, std::uint16_t size) {
        const guest::FarPtr at{segment, next};
        next = std::uint16_t(next + size);
        return at;
    }
};
} // namespace

DataArea::DataArea(std::uint16_t psp) : psp_segment(psp) {
    Layout layout;
    file_test_path = layout.take(psp, file_test_path_size);
    directory_path = layout.take(psp, directory_path_size);
    program_path = layout.take(psp, program_path_size);
    command_tail = layout.take(psp, command_tail_size);
    exec_parameters = layout.take(psp, exec_parameters_size);
    file_name = layout.take(psp, file_name_size);
    sector = layout.take(psp, sector_size);
    transfer = layout.take(psp, transfer_size);
}

// The target needs room for max_characters and one byte more.
void copy_asciiz(guest::Processor& cpu, guest::FarPtr to, std::string_view text,
                 std::size_t max_characters) {
    const std::string_view limited = text.substr(0, std::min(text.size(), max_characters));
    const std::string_view copied = limited.substr(0, limited.find('\0'));
    std::vector<std::uint8_t> bytes(copied.begin(), copied.end());
    bytes.push_back(0);
    cpu.write_block(to, bytes);
}

} // namespace setup
