#include "frontend/disk_drive.hpp"

#include <stdexcept>

namespace frontend {

// DOS does not take disk changes yet.
void insert_disk(pc::Dos&, const std::filesystem::path&) {
    throw std::logic_error("DOS cannot change disks yet");
}

void eject_disk(pc::Dos&) {
    throw std::logic_error("DOS cannot change disks yet");
}

} // namespace frontend
