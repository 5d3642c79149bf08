/*
 * Draws the menu box straight into a picture's pixels by treating the picture as a grid of
 * character cells. draw_menu_box() works out the box's size and place in cells and which entries
 * fit, then paints the frame, the title over it and the entries. TextPainter turns cells into
 * pixels with the ROM font that suits the picture's height. Nothing is kept between calls, so the
 * caller hands in a fresh picture for each draw.
 */
#include "frontend/window/menu_picture.hpp"

#include "pc/video/rom_fonts.hpp"

#include <algorithm>

namespace frontend {

namespace {

constexpr int glyph_width = 8;
// A 400-line picture gives 400 / 16 = 25 rows and a 200-line one 200 / 8 = 25, so the menu has
// similar room in both.
constexpr int tall_font_least_height = 350;
constexpr int colour_frame = 15;     // white
constexpr int colour_background = 1; // blue
constexpr int colour_selected = 7;   // light grey, the text black on it
constexpr int colour_selected_text = 0;
constexpr int padding_columns = 2;

namespace box_glyph {
// The double-line frame characters of code page 437, which the ROM fonts are indexed by.
constexpr std::uint8_t top_left = 0xC9;
constexpr std::uint8_t top_right = 0xBB;
constexpr std::uint8_t bottom_left = 0xC8;
constexpr std::uint8_t bottom_right = 0xBC;
constexpr std::uint8_t horizontal = 0xCD;
constexpr std::uint8_t vertical = 0xBA;
} // namespace box_glyph

// Stands in for each byte from 0x80 up, so a character of several UTF-8 bytes shows as several
// question marks.
constexpr std::uint8_t not_ascii = '?';

// Holds a reference to the picture, so it must not outlive it. Font and glyph height are chosen by
// the same test and have to stay in step, because the height is also the stride into the font's
// bitmaps.
class TextPainter {
  public:
    explicit TextPainter(pc::Picture& picture)
        : picture_(picture),
          font_(picture.height >= tall_font_least_height ? pc::RomFont::font_8x16
                                                         : pc::RomFont::font_8x8),
          glyph_height_(picture.height >= tall_font_least_height ? 16 : 8) {}

    // The division rounds down, so a partial cell at the right or bottom edge is not counted.
    int columns() const { return picture_.width / glyph_width; }
    int rows() const { return picture_.height / glyph_height_; }

    void glyph(int row, int column, std::uint8_t character, int foreground, int background) {
        const auto bitmaps = pc::rom_font_bitmaps(font_);
        const pc::Pixel ink = pc::palette_colour(foreground);
        const pc::Pixel paper = pc::palette_colour(background);
        for (int line = 0; line < glyph_height_; ++line) {
            // A glyph takes one byte a line and the glyphs follow each other: with 16 lines, 'A'
            // (65) starts at byte 1040.
            const std::uint8_t bits =
                bitmaps[std::size_t(character) * std::size_t(glyph_height_) + std::size_t(line)];
            const int y = row * glyph_height_ + line;
            for (int dot = 0; dot < glyph_width; ++dot) {
                const int x = column * glyph_width + dot;
                // Dots beyond the right or bottom edge are dropped.
                if (x < picture_.width && y < picture_.height) {
                    // The highest bit is the leftmost dot.
                    picture_.pixels[std::size_t(y) * std::size_t(picture_.width) + std::size_t(x)] =
                        (bits & (0x80 >> dot)) != 0 ? ink : paper;
                }
            }
        }
    }

    // Paints exactly `width` cells: longer text is cut, shorter text is filled up with blanks,
    // which carries the background colour to the end of the field.
    void text(int row, int column, const std::string& text, int width, int foreground,
              int background) {
        for (int index = 0; index < width; ++index) {
            // The cast matters where char is signed: a byte from 0x80 up would be negative and
            // pass the ASCII test.
            const auto character = index < int(text.size()) ? std::uint8_t(text[std::size_t(index)])
                                                            : std::uint8_t(' ');
            glyph(row, column + index, character < 0x80 ? character : not_ascii, foreground,
                  background);
        }
    }

  private:
    pc::Picture& picture_;
    pc::RomFont font_;
    int glyph_height_;
};

} // namespace

void draw_menu_box(pc::Picture& picture, const std::string& title,
                   const std::vector<std::string>& lines, std::size_t selected) {
    TextPainter painter(picture);
    std::size_t longest = title.size();
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    // Two columns and two rows are kept back for the frame. On 80 columns a longest line of 20
    // gives inner = 24, left = 27 and right = 52.
    const int inner = std::min(int(longest) + 2 * padding_columns, painter.columns() - 2);
    const int shown = std::min(int(lines.size()), painter.rows() - 2);
    // An empty list, or a picture without room inside a frame, is left untouched.
    if (inner <= 0 || shown <= 0) {
        return;
    }
    // Puts the selected entry mid-list, except near the ends. With 30 entries and 23 shown,
    // selecting 15 starts at 4, while selecting 29 would start at 18 and is held to 7, so the last
    // row is entry 29.
    const int first = std::clamp(int(selected) - shown / 2, 0, int(lines.size()) - shown);
    const int left = (painter.columns() - inner - 2) / 2;
    const int top = (painter.rows() - shown - 2) / 2;
    const int right = left + inner + 1;
    const int bottom = top + shown + 1;
    painter.glyph(top, left, box_glyph::top_left, colour_frame, colour_background);
    painter.glyph(top, right, box_glyph::top_right, colour_frame, colour_background);
    painter.glyph(bottom, left, box_glyph::bottom_left, colour_frame, colour_background);
    painter.glyph(bottom, right, box_glyph::bottom_right, colour_frame, colour_background);
    for (int column = left + 1; column < right; ++column) {
        painter.glyph(top, column, box_glyph::horizontal, colour_frame, colour_background);
        painter.glyph(bottom, column, box_glyph::horizontal, colour_frame, colour_background);
    }
    // Written after the top edge, so the title and its blanks replace that part of the line.
    const std::string heading = " " + title + " ";
    painter.text(top, left + 1 + (inner - int(heading.size())) / 2, heading,
                 std::min(int(heading.size()), inner), colour_frame, colour_background);
    for (int index = 0; index < shown; ++index) {
        const int row = top + 1 + index;
        const auto entry = std::size_t(first + index);
        const bool chosen = entry == selected;
        painter.glyph(row, left, box_glyph::vertical, colour_frame, colour_background);
        painter.glyph(row, right, box_glyph::vertical, colour_frame, colour_background);
        // The padding is only added on the left; text() fills the rest, so the selected entry's
        // bar reaches from frame to frame.
        painter.text(row, left + 1, std::string(padding_columns, ' ') + lines[entry], inner,
                     chosen ? colour_selected_text : colour_frame,
                     chosen ? colour_selected : colour_background);
    }
}

} // namespace frontend
