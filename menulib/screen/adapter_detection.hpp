#pragma once
// Which display adapter is fitted, asked of the BIOS from the newest service down and, for a
// CGA, of its CRT controller.
#include "guest/processor.hpp"

#include <cstdint>

namespace menulib {

struct DetectedAdapter {
    std::uint16_t adapter;
    std::uint16_t colour;
    friend bool operator==(DetectedAdapter, DetectedAdapter) = default;
};

DetectedAdapter detect_adapter(guest::Processor& cpu);

// The active display code of interrupt 10h function 1A00h (BL), whatever the BIOS answers.
std::uint8_t active_display_code(guest::Processor& cpu);

} // namespace menulib
