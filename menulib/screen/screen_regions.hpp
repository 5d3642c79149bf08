#pragma once
// Screen regions: CLS and SCROLL clear and scroll through the terminal driver, with its region
// test, current attribute and fill character; SAVESCREEN and RESTSCREEN copy the cells of a
// region between video memory of the active page and a screen image string (two bytes a cell,
// character then attribute, in row order), cell by cell in retraces when the retrace setting is
// on. Nothing is read past the end of an image string.
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/video_state.hpp"
#include "menulib/terminal/terminal_driver.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace menulib {

// SCROLL's seven working values, set to their defaults at the start of every call.
struct ScrollValues {
    Region region;
    std::int16_t lines = 0;
    std::int16_t attribute = 0;
    std::uint8_t fill_character = space;
};

class ScreenRegions {
  public:
    ScreenRegions(guest::Processor& cpu, const VideoState& video, TerminalDriver& terminal)
        : cpu_(cpu), video_(video), terminal_(terminal) {}
    ScreenRegions(const ScreenRegions&) = delete;
    ScreenRegions& operator=(const ScreenRegions&) = delete;

    void bind(runtime::SymbolTable& symbols);

    void cls(runtime::CallContext& call);
    void scroll(runtime::CallContext& call);
    void savescreen(runtime::CallContext& call);
    void restscreen(runtime::CallContext& call);

  private:
    using Cells = std::vector<std::uint8_t>;

    Region whole_screen() const;
    // The region of arguments 1 to 4, cut to the screen; none when it is empty.
    std::optional<Region> region_of(runtime::CallContext& call) const;
    // With `attribute` current and `fill` the fill character, then both back as they were.
    template <typename Work>
    void with_attribute_and_fill(std::uint8_t attribute, std::uint8_t fill, Work&& work);
    Cells cells_from_video(Region region);
    Cells cells_from_image(Region region, std::string_view image);
    void cells_to_video(Region region, std::string_view image);
    // One cell in a horizontal retrace, with interrupts disabled around it alone.
    template <typename Move> void in_retrace(Move&& move);
    bool retrace() const { return terminal_.state().retrace; }

    guest::Processor& cpu_;
    const VideoState& video_;
    TerminalDriver& terminal_;
    ScrollValues scroll_;
};

} // namespace menulib
