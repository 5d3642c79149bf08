/*
 * Writes the bytes of an archive to a new file in the host's temporary folder, keeps its path for
 * the object's life and removes the file in the destructor.
 */
#include "dos_programs/archive/host_seam.hpp"

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace pc::archive {

TemporaryArchiveFile::TemporaryArchiveFile(std::span<const std::uint8_t> bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenk-archive-XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        throw std::runtime_error("cannot make a temporary copy of an archive");
    }
    path_ = pattern;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            ::close(descriptor);
            // The destructor does not run when the constructor throws, so the half-written file is
            // removed here.
            std::filesystem::remove(path_);
            throw std::runtime_error("cannot make a temporary copy of an archive");
        }
        done += std::size_t(put);
    }
    ::close(descriptor);
}

TemporaryArchiveFile::~TemporaryArchiveFile() {
    std::error_code ignored;
    // With an error code remove does not throw, as a destructor must not.
    std::filesystem::remove(path_, ignored);
}

} // namespace pc::archive
