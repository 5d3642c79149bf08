#pragma once
// The installer's own memory. Like a .COM program it lives in one 64 KiB block that starts at
// its program segment prefix; the interrupt routine stubs DOS places in the code area at the
// bottom of it, and the buffers that DOS and the BIOS read and fill lie at the top.
#include "guest/processor.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

// Paragraphs kept by the start-up shrink (function 4Ah), so that children can be loaded.
inline constexpr std::uint16_t program_block_paragraphs = 0x1000;

struct DataArea {
    static constexpr std::uint16_t file_test_path_size = 80;
    static constexpr std::uint16_t directory_path_size = 76;
    static constexpr std::uint16_t program_path_size = 128;
    static constexpr std::uint16_t command_tail_size = 128;
    static constexpr std::uint16_t file_name_size = 80;
    static constexpr std::uint16_t sector_size = 512;
    static constexpr std::uint16_t transfer_size = 512;

    explicit DataArea(std::uint16_t psp_segment);

    std::uint16_t psp_segment;
    guest::FarPtr file_test_path;
    guest::FarPtr directory_path;
    guest::FarPtr program_path;
    guest::FarPtr command_tail;
    guest::FarPtr exec_parameters;
    guest::FarPtr file_name;
    guest::FarPtr sector;
    guest::FarPtr transfer;
};

// Copies at most max_characters of text, stopping early at a zero byte, and ends the copy with
// a zero byte, as the services do with the counted strings they hand to DOS.
void copy_asciiz(guest::Processor& cpu, guest::FarPtr to, std::string_view text,
                 std::size_t max_characters);

} // namespace setup
