#pragma once
// The emulator speaks of the guest's addresses by their own name.
#include "guest/far_pointer.hpp"

namespace pc {
using guest::address_mask;
using guest::FarPtr;
} // namespace pc
