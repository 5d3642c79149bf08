/*
 * Shows a message box in the middle of the screen, waits for one of its options and puts the
 * screen back. alert builds a temporary Alert, whose constructor splits the message and measures
 * the box; run then saves the screen, draws the box, lets choose handle the keys and restores what
 * was there. The box is fixed once measured, so the drawing methods take all their positions from
 * box_.
 */
#include "runtime/forms/alert.hpp"

#include "runtime/forms/form_screen.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>

namespace runtime {

namespace {

// A single-line frame in code page 437, its ninth character filling the inside.
constexpr std::string_view single_frame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
constexpr std::size_t bytes_per_cell = 2;
// A border and a blank on either side.
constexpr int frame_margin = 4;
constexpr std::string_view option_gap = "  ";

// Splits at semicolons and keeps empty pieces: "a;;b" gives three lines and an empty message gives
// one, so there is at least one line.
std::vector<std::string> lines_of(std::string_view message) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = message.find(';'); end != std::string_view::npos;
         end = message.find(';', start)) {
        lines.emplace_back(message.substr(start, end - start));
        start = end + 1;
    }
    lines.emplace_back(message.substr(start));
    return lines;
}

// Counts a blank on both sides of an option and the gap between two: Yes and No take 5 + 2 + 4 =
// 11 columns.
std::size_t options_width(const std::vector<std::string>& options) {
    std::size_t width = 0;
    for (const std::string& option : options) {
        width += option.size() + 2 + (width > 0 ? option_gap.size() : 0);
    }
    return width;
}

// A blank option gives NUL, which choose does not search for, so no letter picks it.
char first_letter(const std::string& text) {
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string::npos ? '\0' : upper_case(text[at]);
}

struct AlertBox {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

class Alert {
  public:
    Alert(Runtime& runtime, std::string_view message, std::vector<std::string> options)
        : runtime_(runtime), lines_(lines_of(message)), options_(std::move(options)) {
        // Must come before the box is measured. choose also relies on it, as it takes remainders
        // by the number of options.
        if (options_.empty()) {
            options_.emplace_back("Ok");
        }
        place_box();
    }

    int run() {
        const ScreenSize size = screen_size(runtime_);
        // One block for the whole screen: 25 rows of 80 columns need 4000 bytes.
        const guest::FarPtr saved = runtime_.allocator().allocate(
            std::uint32_t(size.rows) * std::uint32_t(size.columns) * bytes_per_cell);
        // The save has to precede any drawing, and the block may be released only after the
        // restore has read it.
        runtime_.terminal().save_window(saved);
        draw_box();
        const int chosen = choose();
        runtime_.terminal().restore_window(saved);
        runtime_.allocator().release(saved);
        return chosen;
    }

  private:
    void place_box() {
        const ScreenSize size = screen_size(runtime_);
        std::size_t inner = options_width(options_);
        for (const std::string& line : lines_) {
            inner = std::max(inner, line.size());
        }
        const int width = std::min(int(inner) + frame_margin, size.columns);
        // In height the 4 stands for two borders, a blank row and the row of options. The line
        // "Sure?" with Yes and No makes a box 15 wide and 5 high, which on 25 by 80 starts at row
        // 10, column 32.
        const int height = std::min(int(lines_.size()) + frame_margin, size.rows);
        box_.top = (size.rows - height) / 2;
        box_.left = (size.columns - width) / 2;
        box_.bottom = box_.top + height - 1;
        box_.right = box_.left + width - 1;
    }

    // The box less a border and a blank on each side: columns 32 to 46 leave 11.
    int inner_width() const { return box_.right - box_.left - 3; }

    void draw_box() {
        // The terminal takes the frame through a far pointer, so it is copied to a block that
        // lives just for this drawing.
        const guest::FarPtr frame = runtime_.copy_to_block(single_frame);
        runtime_.terminal().draw_box(std::uint16_t(box_.top), std::uint16_t(box_.left),
                                     std::uint16_t(box_.bottom), std::uint16_t(box_.right), frame);
        runtime_.allocator().release(frame);
        // Stops short of the option row at bottom - 1. When the screen height cuts the box,
        // surplus lines are left out instead of being drawn under the options or the border.
        for (std::size_t i = 0; i < lines_.size() && box_.top + 1 + int(i) < box_.bottom - 1; ++i) {
            const std::string line = lines_[i].substr(0, std::size_t(inner_width()));
            show_at(runtime_, box_.top + 1 + int(i),
                    box_.left + 2 + (inner_width() - int(line.size())) / 2, line, Look::standard);
        }
    }

    void show_options(std::size_t current) {
        // Centred by the same measure that sized the box. With the inside starting at column 34
        // and 11 wide, Yes is shown at 34 and No at 34 + 5 + 2 = 41.
        int column = box_.left + 2 + (inner_width() - int(options_width(options_))) / 2;
        for (std::size_t i = 0; i < options_.size(); ++i) {
            // The blanks belong to the option, so the lit look covers them but not the gap.
            const std::string shown = " " + options_[i] + " ";
            show_at(runtime_, box_.bottom - 1, column, shown,
                    i == current ? Look::enhanced : Look::standard);
            column += int(shown.size() + option_gap.size());
        }
    }

    int choose() {
        std::size_t current = 0;
        const std::size_t count = options_.size();
        for (;;) {
            show_options(current);
            const std::int16_t key = wait_for_form_key(runtime_);
            switch (key) {
            case key_code::left:
            // Adding count first keeps the unsigned index from wrapping: from 0 of 3 it goes to 2.
            case key_code::up: current = (current + count - 1) % count; break;
            case key_code::right:
            case key_code::down: current = (current + 1) % count; break;
            case key_code::enter: return int(current) + 1;
            case key_code::escape: return 0;
            default:
                // A letter picks at once, without Enter; when several options start with it, the
                // first one wins.
                if (const char letter = upper_case(typed_character(key)); letter != '\0') {
                    for (std::size_t i = 0; i < count; ++i) {
                        if (first_letter(options_[i]) == letter) {
                            return int(i) + 1;
                        }
                    }
                }
            }
        }
    }

    Runtime& runtime_;
    std::vector<std::string> lines_;
    // The order counts: the result is a position in this list, from 1.
    std::vector<std::string> options_;
    AlertBox box_;
};

} // namespace

// Gives the number of the option picked, or 0 for Esc. It returns only after a key has decided.
int alert(Runtime& runtime, std::string_view message, std::vector<std::string> options) {
    return Alert(runtime, message, std::move(options)).run();
}

} // namespace runtime
