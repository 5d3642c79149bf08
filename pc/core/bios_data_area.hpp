#pragma once
// The emulator speaks of the BIOS data area by its own name.
#include "guest/bios_data_area.hpp"

namespace pc {
namespace bda = guest::bda;
} // namespace pc
