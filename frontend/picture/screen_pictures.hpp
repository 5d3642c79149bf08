#pragma once
// --png and --png-each: the screen as the adapter draws it, as PNG files: the last screen when
// the run ends, and a numbered picture (screen-00001.png, ...) at each screen of the trace.
// Each numbered picture is a new file of the folder, made by this run: a name that something
// already holds (a file, a link, a device) is refused and left as it is.
#include "pc/video/screen_picture.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace frontend {

class ScreenPictures {
  public:
    // BadOption when the last screen's file cannot be written or the folder takes no file.
    ScreenPictures(const pc::VideoAdapter& adapter, std::optional<std::filesystem::path> last,
                   std::optional<std::filesystem::path> folder);
    ~ScreenPictures();
    ScreenPictures(const ScreenPictures&) = delete;
    ScreenPictures& operator=(const ScreenPictures&) = delete;

    void write_next();
    void write_last();
    // What could not be written during the run, for stderr.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    // Paints the screen into `file` and closes it; false when it could not all be written.
    bool write(File file);
    void fail(const std::string& what);

    const pc::VideoAdapter& adapter_;
    std::optional<std::filesystem::path> last_;
    File last_file_;
    std::optional<std::filesystem::path> folder_;
    int folder_descriptor_ = -1;
    pc::ScreenPainter painter_;
    pc::Picture picture_; // storage reused at every picture
    unsigned next_number_ = 1;
    std::optional<std::string> failure_;
};

} // namespace frontend
