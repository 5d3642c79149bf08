/*
 * Passes a picture's pixels to libpng's simplified API, which writes the whole file in one call.
 */
#include "frontend/picture/png_file.hpp"

#include <png.h>

namespace frontend {

bool write_png(const pc::Picture& picture, const std::filesystem::path& path) {
    // An empty picture is refused here, so the casts to unsigned below never meet a negative size.
    if (picture.width <= 0 || picture.height <= 0) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA; // a pc::Pixel's bytes in memory
    const int written =
        png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

} // namespace frontend
