#pragma once
// Building module archives: a ZIP written with libarchive (deflate) behind a minimal MZ program
// stub, with the ZIP's offsets moved past the stub as SFX makers did, so that both libarchive
// and Info-ZIP's unzip read it without complaint.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct ArchiveMember {
    // The stored path, components separated by '/'; a trailing '/' makes a folder.
    std::string path;
    // The bytes of a file (empty for a folder).
    std::string contents;
};

// A ZIP of the members, in order, every entry dated `time`. Throws std::runtime_error when
// libarchive fails.
std::vector<std::uint8_t> build_zip(std::span<const ArchiveMember> members, std::time_t time);

// A tiny DOS program (an MZ header and a few instructions) that prints a line and ends with
// exit code 1; what a module archive holds in front of its ZIP.
std::vector<std::uint8_t> dos_program_stub();

// The stub followed by the ZIP of the members, with the ZIP's offsets adjusted.
std::vector<std::uint8_t> build_self_extractor(std::span<const ArchiveMember> members,
                                               std::time_t time);

} // namespace tools
