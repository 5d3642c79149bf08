#pragma once
// The archive program stands for a program from outside the system, so it keeps the one seam to
// the host that the machine's own programs lack: it reads its archive file by host path (through
// libarchive and its own reader of the ZIP directory) and runs Info-ZIP's unzip for the
// compression methods libarchive lacks. Every such use takes its file under this name; what the
// program writes goes through DOS.
#include <filesystem>

namespace pc::archive {

using HostArchiveFile = std::filesystem::path;

} // namespace pc::archive
