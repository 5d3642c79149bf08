#pragma once
// Whole files read and written through DOS handles (functions 3Ch, 3Dh, 3Fh, 40h, 3Eh), the
// bytes passing through a block of the run time's allocator, as a program of the family moves
// them. Paths are DOS paths; a failure gives DOS's error code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

class Runtime;

struct FileContents {
    std::string bytes;
    std::uint16_t error = 0;
    bool ok() const { return error == 0; }
};

// At most `limit` bytes of the file's start.
FileContents read_dos_file(Runtime& runtime, std::string_view path, std::size_t limit);
// Creates or empties the file and writes the bytes; 0 or DOS's error code (a full disk gives
// write_fault).
std::uint16_t write_dos_file(Runtime& runtime, std::string_view path, std::string_view bytes);

} // namespace runtime
