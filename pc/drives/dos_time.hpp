#pragma once
// Host times as DOS stamps them. Host times are read and set in the host's local time, as DOS
// keeps local time.
#include "guest/dos_stamp.hpp"

#include <cstdint>
#include <ctime>

namespace pc::drives {

using guest::dos_epoch_year;
using guest::DosStamp;
using guest::last_dos_year;
using guest::pack_date;
using guest::pack_time;
namespace stamp_field = guest::stamp_field;

// A host time as a stamp; times before 1980 read as 1 January 1980, midnight.
DosStamp stamp_of(std::time_t when);
// The host time of a stamp (fields out of range are carried over as the C library does), as
// mktime gives it but from the zone's rules as loaded once.
std::time_t time_of(DosStamp stamp);

} // namespace pc::drives
