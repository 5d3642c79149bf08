#pragma once
// The settings DOS takes from C:\CONFIG.SYS when the machine starts. Only FILES= (the size of the
// system file table, 8 to 255, default 8) and BUFFERS= (1 to 99, default 15) mean anything here;
// other lines are ignored, as are settings out of range or without a number. As in DOS, the
// keyword may be followed by blanks and '=' in any mix, letters in any case, and the last
// setting of a kind counts. A Ctrl-Z ends the file.
#include <cstdint>
#include <string_view>

namespace pc::dos {

struct SystemSettings {
    std::uint16_t files = 8;
    std::uint16_t buffers = 15;
};

SystemSettings read_config_sys(std::string_view text);

} // namespace pc::dos
