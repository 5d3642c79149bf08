#pragma once
// The picture the adapter sends to its display at this moment of emulated time, pixel for
// pixel: text cells at the adapter's own geometry (9-dot cells on the VGA's 720-dot rasters and
// the MDA, 8 dots elsewhere; 40-column modes twice as wide; the VGA's 200-line modes scanned
// twice), glyphs from the character generator block that the attribute selects, the 16-colour
// palette, blinking or bright backgrounds as the adapter is set, the cursor from its shape's
// scan lines, and the MDA's underline. The cursor and blinking take their phase from the
// adapter's frame counter, so a picture at a given emulated moment is always the same.
// Graphics modes and a blanked display give a black picture.
#include "pc/video/text_screen.hpp"
#include "pc/video/video_adapter.hpp"

#include <cstdint>
#include <vector>

namespace pc {

// A pixel as four bytes in memory: red, green, blue, alpha.
using Pixel = std::uint32_t;

Pixel rgb_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels; // row by row
    Pixel at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

// The 16 colours of the text palette (colour 6 is brown, as the adapters show it).
Pixel palette_colour(int colour);

// Frames of the adapter's counter per cursor blink and per character blink (on and off).
inline constexpr std::uint64_t cursor_blink_frames = 16;
inline constexpr std::uint64_t character_blink_frames = 32;

class ScreenPainter {
  public:
    // Draws into `picture`, whose storage is reused.
    void paint(const VideoAdapter& adapter, Picture& picture);
    Picture paint(const VideoAdapter& adapter);

  private:
    struct CellLayout {
        int glyph_dots;  // 8 or 9
        int dot_width;   // 2 in 40-column modes
        int height;      // scan lines of a cell
        int line_repeat; // 2 when every line is scanned twice
        bool monochrome_attributes;
        bool grey_display;
    };
    CellLayout layout(const VideoAdapter& adapter) const;
    void paint_cell(const VideoAdapter& adapter, const CellLayout& cell, int row, int column,
                    Picture& picture) const;
    void paint_cursor(const VideoAdapter& adapter, const CellLayout& cell, Picture& picture) const;

    TextScreen screen_; // storage reused at every picture
    bool cursor_phase_on_ = true;
    bool blink_phase_on_ = true;
};

} // namespace pc
