#pragma once
// The emulator speaks of the guest's register file by its own name.
#include "guest/registers.hpp"

namespace pc {
using guest::Registers;
namespace flag = guest::flag;
} // namespace pc
