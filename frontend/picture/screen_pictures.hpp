#pragma once
// --png and --png-each: the screen as the adapter draws it, as PNG files: the last screen when
// the run ends, and a numbered picture (screen-00001.png, ...) at each screen of the trace.
#include "pc/video/screen_picture.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace frontend {

class ScreenPictures {
  public:
    // BadOption when the last screen's file cannot be written or the folder takes no file.
    ScreenPictures(const pc::VideoAdapter& adapter, std::optional<std::filesystem::path> last,
                   std::optional<std::filesystem::path> folder);

    bool wants_each_screen() const { return folder_.has_value(); }
    void write_next();
    void write_last();
    // What could not be written during the run, for stderr.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    void write(const std::filesystem::path& path);

    const pc::VideoAdapter& adapter_;
    std::optional<std::filesystem::path> last_;
    std::optional<std::filesystem::path> folder_;
    pc::ScreenPainter painter_;
    pc::Picture picture_; // storage reused at every picture
    unsigned next_number_ = 1;
    std::optional<std::string> failure_;
};

} // namespace frontend
