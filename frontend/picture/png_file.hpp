#pragma once
// Pictures as PNG files (libpng).
#include "pc/video/screen_picture.hpp"

#include <cstdio>

namespace frontend {

// Writes the picture into a file open for writing; false when it cannot be written. The file
// is left open and in place whatever happens.
bool write_png(const pc::Picture& picture, std::FILE* file);

} // namespace frontend
