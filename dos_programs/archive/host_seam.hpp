#pragma once
// The archive program stands for a program from outside the system, so it keeps the one seam to
// the host that the machine's own programs lack: it reads its archive file by host path (through
// libarchive and its own reader of the ZIP directory) and runs Info-ZIP's unzip for the
// compression methods libarchive lacks. Every such use takes its file under this name; what the
// program writes goes through DOS.
#include <cstdint>
#include <filesystem>
#include <span>

namespace pc::archive {

using HostArchiveFile = std::filesystem::path;

// An archive that is no host file (one on a disk image): its bytes, as DOS read them, in a
// private temporary file of the host for as long as the program lives.
class TemporaryArchiveFile {
  public:
    // Throws std::runtime_error when the host has no room for it.
    explicit TemporaryArchiveFile(std::span<const std::uint8_t> bytes);
    ~TemporaryArchiveFile();
    TemporaryArchiveFile(const TemporaryArchiveFile&) = delete;
    TemporaryArchiveFile& operator=(const TemporaryArchiveFile&) = delete;

    const HostArchiveFile& path() const { return path_; }

  private:
    HostArchiveFile path_;
};

} // namespace pc::archive
