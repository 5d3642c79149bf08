#pragma once
// The emulator speaks of the guest's interrupt routines by their own name.
#include "guest/handler.hpp"

namespace pc {
using guest::Handler;
} // namespace pc
