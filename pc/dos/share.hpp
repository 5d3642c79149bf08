#pragma once
// What SHARE adds to DOS: the sharing modes of a file checked against every open of it, and the
// regions that function 5Ch locks. Both hold among the entries of this machine's system file
// table and, through open-file-description locks on the host file, against other processes
// that run a machine on the same folder, as two PCs on one network drive exclude each other.
//
// On the host an entry's use of a file is marked by shared locks on four bytes far beyond
// anything DOS can address (reading, writing, denying reads, denying writes); an open asks
// whether another process holds the mark its mode clashes with. A region a program locks is an
// exclusive lock of the same bytes on the host. Reads and writes are not checked against the
// locks: the programs that use them lock bytes past the end of the file, as semaphores.
#include "pc/dos/file_table.hpp"
#include "pc/drives/dos_error.hpp"

#include <cstdint>

namespace pc::dos::share {

// Whether an open with `mode` may join the opens of other processes; when it may, its marks
// are added to the host file's.
DosError admit(drives::HostFile& host, std::uint8_t mode);
// Whether the mode lets other processes write the file while it is open (deny none, deny
// read), so that what this machine reads of it must come from the host each time.
bool others_may_write(std::uint8_t mode);
// After an entry closed: the host file's marks become those of the entries still open on it.
void mark_remaining(const FileTable& files, drives::HostFile& host);

DosError lock(const FileTable& files, OpenFile& file, LockedRegion region);
// Only a region locked before, exactly as it was locked.
DosError unlock(OpenFile& file, LockedRegion region);
// What closing an entry gives back.
void unlock_all(OpenFile& file);

} // namespace pc::dos::share
