#include "frontend/picture/png_file.hpp"

#include <png.h>

namespace frontend {

bool write_png(const pc::Picture& picture, std::FILE* file) {
    if (picture.width <= 0 || picture.height <= 0) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA; // a pc::Pixel's bytes in memory
    // Through stdio on a file the caller opened: the library's own file writer removes its
    // file when a write fails, whatever that file was.
    const int written =
        png_image_write_to_stdio(&image, file, 0, picture.pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0 && std::fflush(file) == 0 && std::ferror(file) == 0;
}

} // namespace frontend
