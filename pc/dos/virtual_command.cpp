#include "pc/dos/virtual_command.hpp"

#include <array>

namespace pc::dos {

namespace {

// MOV AH,09h; MOV DX,010Ch; INT 21h; MOV AX,4C00h; INT 21h; then the text.
constexpr std::array<std::uint8_t, 12> code{0xB4, 0x09, 0xBA, 0x0C, 0x01, 0xCD,
                                            0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
constexpr std::string_view text = "Command interpreter of the emulated PC\r\n$";

constexpr auto image = [] {
    std::array<std::uint8_t, code.size() + text.size()> bytes{};
    for (std::size_t i = 0; i < code.size(); ++i) {
        bytes[i] = code[i];
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[code.size() + i] = std::uint8_t(text[i]);
    }
    return bytes;
}();

// MS-DOS 5.00's release: 9 April 1991, 5:00.
constexpr drives::DosStamp release_stamp{drives::pack_date(1991, 4, 9), drives::pack_time(5, 0, 0)};

} // namespace

drives::VirtualFile virtual_command_interpreter() {
    return drives::VirtualFile{"COMMAND.COM", image, release_stamp, drives::attribute::read_only};
}

} // namespace pc::dos
