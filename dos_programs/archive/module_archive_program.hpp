#pragma once
// A module archive run as a DOS program: it unpacks itself into the current folder of the
// current drive, writing every file through DOS, so that 8.3 names, write protection, a full
// disk and the drive's folder all apply. "-O" in its command tail overwrites existing files;
// without it, it asks for each one.
#include "dos_programs/archive/host_seam.hpp"
#include "guest/program.hpp"

#include <filesystem>

namespace pc::archive {

// The archive is read from the program's own file through DOS as the unpacking goes, and each
// byte written costs the unpacker's cycles, so that an install takes the time it took.
class ModuleArchiveProgram : public guest::Program {
  public:
    ModuleArchiveProgram(HostArchiveFile host_file, std::uint32_t cycles_per_output_byte)
        : host_file_(std::move(host_file)), cycles_per_output_byte_(cycles_per_output_byte) {}
    std::uint8_t run(guest::ProgramContext& context) override;

    // Exit codes, as self-extractors of the time gave them.
    static constexpr std::uint8_t unpacked = 0;
    static constexpr std::uint8_t some_entries_failed = 1;
    static constexpr std::uint8_t not_an_archive = 2;

  private:
    HostArchiveFile host_file_;
    std::uint32_t cycles_per_output_byte_;
};

// A module archive on a disk that is no host folder: it runs from a temporary copy of its file.
class ImageArchiveProgram : public guest::Program {
  public:
    ImageArchiveProgram(std::span<const std::uint8_t> file, std::uint32_t cycles_per_output_byte)
        : copy_(file), program_(copy_.path(), cycles_per_output_byte) {}
    std::uint8_t run(guest::ProgramContext& context) override { return program_.run(context); }

  private:
    TemporaryArchiveFile copy_;
    ModuleArchiveProgram program_;
};

} // namespace pc::archive
