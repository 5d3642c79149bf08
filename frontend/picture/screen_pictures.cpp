/*
 * Paints the adapter's current screen into a reused picture and saves it as PNG, either under the
 * next number or as the last screen. The constructor proves the targets writable, while failures
 * during the run are only remembered for the caller to fetch.
 */
#include "frontend/picture/screen_pictures.hpp"

#include "frontend/options.hpp"
#include "frontend/picture/png_file.hpp"

#include <cstdio>
#include <fstream>

namespace frontend {

namespace {

void check_writable(const std::filesystem::path& path, std::string_view option) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw BadOption(std::string(option) + " " + path.string() + ": cannot write this file");
    }
}

std::filesystem::path numbered(const std::filesystem::path& folder, unsigned number) {
    // The width is a minimum: 1 gives screen-00001.png, and a ten-digit number still fits the 32
    // bytes.
    char name[32];
    std::snprintf(name, sizeof name, "screen-%05u.png", number);
    return folder / name;
}

} // namespace

ScreenPictures::ScreenPictures(const pc::VideoAdapter& adapter,
                               std::optional<std::filesystem::path> last,
                               std::optional<std::filesystem::path> folder)
    : adapter_(adapter), last_(std::move(last)), folder_(std::move(folder)) {
    if (last_) {
        check_writable(*last_, "--png");
    }
    if (folder_) {
        // The first picture's name shows whether the folder takes files.
        check_writable(numbered(*folder_, next_number_), "--png-each");
        // The probe left an empty file, which would otherwise stay behind if no picture is ever
        // written.
        std::filesystem::remove(numbered(*folder_, next_number_));
    }
}

void ScreenPictures::write(const std::filesystem::path& path) {
    painter_.paint(adapter_, picture_);
    // Only the first failure is kept; later pictures are still tried.
    if (!write_png(picture_, path) && !failure_) {
        failure_ = path.string() + ": cannot write this picture";
    }
}

void ScreenPictures::write_next() {
    if (folder_) {
        write(numbered(*folder_, next_number_++));
    }
}

void ScreenPictures::write_last() {
    if (last_) {
        write(*last_);
    }
}

} // namespace frontend
