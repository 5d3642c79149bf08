#pragma once
// The small helpers of every screen: AMAXSTRLEN, ATLAST, LEFT, RIGHT, PAD (also UNTRIM),
// TABEXPAND, PUTKEY, TONE, PRINT, STANDARD, ROLOC and BOX. PRINT and BOX write straight into the
// displayed page without moving the cursor; TONE drives the speaker through timer channel 2.
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/video_functions.hpp"
#include "menulib/terminal/terminal_driver.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace menulib {

// Cells of the displayed page by the page's own address arithmetic, as PRINT, BOX and READS
// reach them: a position past the end of a row runs on into the next one. A cell whose address
// lies outside the page is never written.
class PageCells {
  public:
    PageCells(guest::Processor& cpu, TerminalDriver& terminal) : cpu_(cpu), terminal_(terminal) {}

    // From the page offset; may lie outside the page.
    std::int32_t offset_of(std::int32_t row, std::int32_t column) const;
    bool on_page(std::int32_t offset) const;
    // The offset of the page's last cell.
    std::int32_t last_cell() const;

    // In a horizontal retrace with interrupts disabled, when the retrace setting is on.
    void write(std::int32_t offset, Cell cell);
    // In a horizontal retrace with interrupts left enabled, when the retrace setting is on.
    void write_in_retrace(std::int32_t offset, Cell cell);
    // Without a retrace wait: a run of cells written after one vertical retrace.
    void write_now(std::int32_t offset, Cell cell);
    std::uint8_t character_at(std::int32_t offset);

  private:
    guest::FarPtr address(std::int32_t offset) const;

    guest::Processor& cpu_;
    TerminalDriver& terminal_;
};

struct UtilityState {
    // BOX's frame set: the single-line box of code page 437 and a blank fill at start.
    Frame frame_set{0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, space};
};

class UtilityFunctions {
  public:
    UtilityFunctions(guest::Processor& cpu, TerminalDriver& terminal, VideoFunctions& video);
    UtilityFunctions(const UtilityFunctions&) = delete;
    UtilityFunctions& operator=(const UtilityFunctions&) = delete;

    void bind(runtime::SymbolTable& symbols);

    void amaxstrlen(runtime::CallContext& call);
    void atlast(runtime::CallContext& call);
    void left(runtime::CallContext& call);
    void right(runtime::CallContext& call);
    void pad(runtime::CallContext& call);
    void tabexpand(runtime::CallContext& call);
    void putkey(runtime::CallContext& call);
    void tone(runtime::CallContext& call);
    void print(runtime::CallContext& call);
    void standard(runtime::CallContext& call);
    void roloc(runtime::CallContext& call);
    void box(runtime::CallContext& call);

  private:
    struct BoxSides {
        std::int32_t top;
        std::int32_t left;
        std::int32_t bottom;
        std::int32_t right;
    };

    void sound(std::uint16_t divisor, std::uint16_t ticks);
    void wait_for_tick_changes(std::uint16_t changes);
    std::optional<std::uint8_t> take_frame(runtime::CallContext& call);
    void draw_box(BoxSides box, std::uint8_t attribute, std::optional<std::uint8_t> fill);
    void draw_run(std::int32_t row, std::int32_t first, std::int32_t last, Cell cell);
    void draw_shadow(BoxSides box, std::uint16_t shadow, std::uint8_t attribute);
    void shade(std::int32_t row, std::int32_t column, std::uint16_t shadow, std::uint8_t attribute);

    guest::Processor& cpu_;
    TerminalDriver& terminal_;
    VideoFunctions& video_;
    PageCells cells_;
    UtilityState state_;
};

} // namespace menulib
