#pragma once
// Pictures as PNG files (libpng).
#include "pc/video/screen_picture.hpp"

#include <filesystem>

namespace frontend {

// False when the file cannot be written.
bool write_png(const pc::Picture& picture, const std::filesystem::path& path);

} // namespace frontend
