#pragma once
// Changing the disk in drive A: from outside the machine.
#include "pc/dos/dos.hpp"

#include <filesystem>

namespace frontend {

void insert_disk(pc::Dos& dos, const std::filesystem::path& folder);
void eject_disk(pc::Dos& dos);

} // namespace frontend
