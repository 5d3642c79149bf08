#pragma once
// DOS's name rules are the guest's (a program builds names by them too); the drives use them as
// their own.
#include "guest/dos_name.hpp"

namespace pc::drives {
using namespace guest::dos_name;
} // namespace pc::drives
