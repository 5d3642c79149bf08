/*
 * Paints the adapter's screen into one reused picture and writes it as a PNG, either to a file
 * opened at construction and filled once at the end, or to a new numbered file in a folder at each
 * call. Targets that cannot be opened throw BadOption from the constructor. Later failures are
 * only recorded, so the run goes on and the caller reads the first one afterwards.
 */
#include "frontend/picture/screen_pictures.hpp"

#include "frontend/options.hpp"
#include "frontend/picture/png_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace frontend {

namespace {

constexpr mode_t picture_mode = 0666;

std::string numbered(unsigned number) {
    char name[32];
    // Pads to five digits, so 7 gives screen-00007.png and the names sort in order up to 99999.
    std::snprintf(name, sizeof name, "screen-%05u.png", number);
    return name;
}

} // namespace

ScreenPictures::ScreenPictures(const pc::VideoAdapter& adapter,
                               std::optional<std::filesystem::path> last,
                               std::optional<std::filesystem::path> folder)
    : adapter_(adapter), last_(std::move(last)), folder_(std::move(folder)) {
    if (last_) {
        last_file_.reset(std::fopen(last_->c_str(), "wb"));
        if (!last_file_) {
            throw BadOption("--png " + last_->string() + ": cannot write this file");
        }
    }
    if (folder_) {
        folder_descriptor_ = ::open(folder_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_descriptor_ < 0 || ::faccessat(folder_descriptor_, ".", W_OK, AT_EACCESS) != 0) {
            throw BadOption("--png-each " + folder_->string() + ": cannot write into this folder");
        }
    }
}

ScreenPictures::~ScreenPictures() {
    if (folder_descriptor_ >= 0) {
        ::close(folder_descriptor_);
    }
}

void ScreenPictures::fail(const std::string& what) {
    if (!failure_) {
        failure_ = what;
    }
}

bool ScreenPictures::write(File file) {
    painter_.paint(adapter_, picture_);
    const bool written = write_png(picture_, file.get());
    // The close stands first in the test so that it happens even after a failed write; it can
    // report an error of its own.
    return std::fclose(file.release()) == 0 && written;
}

void ScreenPictures::write_next() {
    if (!folder_) {
        return;
    }
    const std::string name = numbered(next_number_++);
    const std::string path = (*folder_ / name).string();
    // Opening relative to the descriptor keeps to the folder checked at construction, even if its
    // path is renamed during the run.
    const int descriptor =
        ::openat(folder_descriptor_, name.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, picture_mode);
    if (descriptor < 0) {
        return fail(path + ": cannot make this picture (is the name taken already?)");
    }
    File file(::fdopen(descriptor, "wb"));
    if (!file) {
        ::close(descriptor);
        return fail(path + ": cannot write this picture");
    }
    if (!write(std::move(file))) {
        fail(path + ": cannot write this picture");
    }
}

void ScreenPictures::write_last() {
    // Moving the file out leaves last_file_ empty, so a second call writes nothing.
    if (last_file_ && !write(std::move(last_file_))) {
        fail(last_->string() + ": cannot write this picture");
    }
}

} // namespace frontend
