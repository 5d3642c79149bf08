/*
 * Turns the adapter's state into a picture of RGBA pixels. paint() takes a snapshot into screen_,
 * blackens the picture, works out both blink phases and the cell layout once, then paints the
 * cells row by row and the cursor over them. The helpers above it turn an attribute byte into two
 * pixel values, by colour or by monochrome rules. paint_cell() and paint_cursor() read screen_ and
 * the phases, so they depend on paint() having set these first.
 */
#include "pc/video/screen_picture.hpp"

#include "pc/core/memory_map.hpp"
#include "pc/video/video_ports.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace pc {

namespace {

constexpr int glyph_bits = 8;
constexpr unsigned all_dots = 0xFF;
constexpr int nine_dot_cell = 9;
// Line-drawing characters repeat their eighth column into the ninth, so that boxes join.
constexpr std::uint8_t first_line_drawing = 0xC0;
constexpr std::uint8_t last_line_drawing = 0xDF;

constexpr std::uint8_t foreground_bits = 0x0F;
constexpr std::uint8_t intensity_bit = 0x08;
constexpr std::uint8_t attribute_bit_7 = 0x80;
constexpr int background_shift = 4;
constexpr std::uint8_t colour_bits = 0x07;
constexpr std::uint8_t mda_underline_colour = 0x01;
constexpr std::uint8_t mda_reverse_background = 0x07;

// The colours as the adapters' digital-to-analogue levels give them (0, 55h, AAh, FFh).
constexpr std::array<std::array<std::uint8_t, 3>, 16> text_palette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
constexpr std::uint8_t mda_normal_level = 0xAA;
constexpr std::uint8_t mda_bright_level = 0xFF;
// Luminance weights (ITU-R BT.601), in thousandths.
constexpr int red_weight = 299;
constexpr int green_weight = 587;
constexpr int blue_weight = 114;
constexpr int weight_total = 1000;

const Pixel black = rgb_pixel(0, 0, 0);

Pixel grey(std::uint8_t level) {
    return rgb_pixel(level, level, level);
}

// The weights add up to 1000, so white stays at 255; colour 1 (0, 0, AAh) gives 170 * 114 / 1000 =
// 19. The index is not masked here, so colour must be 0 to 15.
Pixel grey_of(int colour) {
    const auto& [red, green, blue] = text_palette[std::size_t(colour)];
    return grey(std::uint8_t((red * red_weight + green * green_weight + blue * blue_weight) /
                             weight_total));
}

struct CellColours {
    Pixel foreground;
    Pixel background;
    bool underline = false;
};

struct Phases {
    bool blink_enabled;
    bool characters_shown; // the blink phase in which blinking characters show
};

// With blinking enabled, bit 7 is the blink flag and the background has three bits; otherwise it
// is the background's fourth bit. Attribute 9Eh is colour 14 on a blinking background value of 1,
// or steadily on 9. In the hidden phase the glyph is drawn in the background colour.
CellColours colour_cell(std::uint8_t attribute, Phases phases, bool grey_display) {
    int foreground = attribute & foreground_bits;
    int background = attribute >> background_shift;
    if (phases.blink_enabled) {
        background &= colour_bits;
        if ((attribute & attribute_bit_7) != 0 && !phases.characters_shown) {
            foreground = background;
        }
    }
    if (grey_display) {
        return {grey_of(foreground), grey_of(background)};
    }
    return {palette_colour(foreground), palette_colour(background)};
}

// The MDA's attributes: reverse video (background 7, foreground 0), nothing shown (foreground
// 0), underline (foreground 1), otherwise light on black; bit 3 makes the foreground bright.
CellColours monochrome_cell(std::uint8_t attribute, Phases phases) {
    // Bit 3 is left out, so it changes brightness only: 08h still counts as foreground 0 and shows
    // nothing, while 09h is a bright underlined character.
    const int foreground = attribute & colour_bits;
    const int background = attribute >> background_shift & colour_bits;
    const bool bright_background = !phases.blink_enabled && (attribute & attribute_bit_7) != 0;
    const Pixel light =
        grey((attribute & intensity_bit) != 0 ? mda_bright_level : mda_normal_level);
    CellColours colours{black, black};
    // Both parts must match: 70h is reverse video, but 77h and 17h fall through to light on black,
    // their background ignored.
    if (background == mda_reverse_background && foreground == 0) {
        colours = {black, grey(bright_background ? mda_bright_level : mda_normal_level)};
    } else if (foreground != 0) {
        colours = {light, black, foreground == mda_underline_colour};
    }
    const bool hidden =
        phases.blink_enabled && (attribute & attribute_bit_7) != 0 && !phases.characters_shown;
    if (hidden) {
        colours.foreground = colours.background;
        colours.underline = false;
    }
    return colours;
}

// True in the first half of each period: with 16 frames, 0 to 7 are on and 8 to 15 off.
bool in_phase(std::uint64_t frame, std::uint64_t period) {
    return frame % period < period / 2;
}

} // namespace

Pixel rgb_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr std::uint32_t opaque = 0xFF;
    // Pixel promises red at the lowest address, so the shifts depend on the machine's byte order.
    if constexpr (std::endian::native == std::endian::little) {
        return Pixel(red) | Pixel(green) << 8 | Pixel(blue) << 16 | opaque << 24;
    } else {
        return Pixel(red) << 24 | Pixel(green) << 16 | Pixel(blue) << 8 | opaque;
    }
}

Pixel palette_colour(int colour) {
    const auto& [red, green, blue] = text_palette[std::size_t(colour) & foreground_bits];
    return rgb_pixel(red, green, blue);
}

Picture ScreenPainter::paint(const VideoAdapter& adapter) {
    Picture picture;
    paint(adapter, picture);
    return picture;
}

void ScreenPainter::paint(const VideoAdapter& adapter, Picture& picture) {
    adapter.snapshot(screen_);
    const RasterTiming& timing = adapter.timing();
    picture.width = timing.displayed_dots;
    picture.height = timing.displayed_lines;
    // Filling comes before the early return and the cell clipping because both rely on untouched
    // pixels being black.
    picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), black);
    // The column test also protects layout(), which divides by the column count.
    if (!screen_.text_mode || !screen_.display_enabled || screen_.columns <= 0) {
        return;
    }
    const std::uint64_t frame = adapter.frame();
    cursor_phase_on_ = in_phase(frame, cursor_blink_frames);
    blink_phase_on_ = in_phase(frame, character_blink_frames);
    const CellLayout cell = layout(adapter);
    for (int row = 0; row < screen_.rows; ++row) {
        for (int column = 0; column < screen_.columns; ++column) {
            paint_cell(adapter, cell, row, column, picture);
        }
    }
    paint_cursor(adapter, cell, picture);
}

ScreenPainter::CellLayout ScreenPainter::layout(const VideoAdapter& adapter) const {
    // At least 1, as a width of 0 would pass the multiple-of-nine test below and select nine-dot
    // cells.
    const int cell_dots = std::max(adapter.timing().displayed_dots / screen_.columns, 1);
    // The raster alone decides the cell: 720 dots over 80 columns give 9 dots drawn once, 720 over
    // 40 give 9 drawn twice, and 640 over 40 give 16, so 8 drawn twice.
    const int glyph_dots = cell_dots % nine_dot_cell == 0 ? nine_dot_cell : glyph_bits;
    // The memory segment, not the display, selects the MDA attribute rules; a monochrome display
    // in any other mode gets the colour rules turned to grey.
    const bool monochrome_mode =
        adapter.memory_window().segment == memory_map::monochrome_video_segment;
    return {glyph_dots,
            std::max(cell_dots / glyph_dots, 1),
            std::max(adapter.crtc().character_height(), 1),
            adapter.crtc().double_scan() ? 2 : 1,
            monochrome_mode,
            adapter.traits().monochrome_display && !monochrome_mode};
}

void ScreenPainter::paint_cell(const VideoAdapter& adapter, const CellLayout& cell, int row,
                               int column, Picture& picture) const {
    const TextCell text = screen_.cells[std::size_t(row * screen_.columns + column)];
    const int cell_width = cell.glyph_dots * cell.dot_width;
    const int left = column * cell_width;
    const int top = row * cell.height * cell.line_repeat;
    // A column that does not fit whole is skipped, while a row is cut at the bottom edge further
    // down. 100 columns on 720 dots give 8-dot cells, so columns 90 to 99 are not drawn.
    if (left + cell_width > picture.width || top >= picture.height) {
        return;
    }
    const Phases phases{screen_.blink_enabled, blink_phase_on_};
    const CellColours colours = cell.monochrome_attributes
                                    ? monochrome_cell(text.attribute, phases)
                                    : colour_cell(text.attribute, phases, cell.grey_display);
    const CharacterGenerator& fonts = adapter.character_generator();
    const FontBlock& block =
        fonts.block((text.attribute & intensity_bit) != 0 ? fonts.block_for_intensity_set()
                                                          : fonts.block_for_intensity_clear());
    const std::span<const std::uint8_t> glyph = block.glyph(text.character);
    const bool line_drawing =
        text.character >= first_line_drawing && text.character <= last_line_drawing;
    // Scan lines past the glyph's stored bytes are drawn as background instead of reading into the
    // next glyph.
    const int lines = std::min(cell.height, int(glyph.size()));
    for (int line = 0; line < cell.height; ++line) {
        const bool underline = colours.underline && line == cell.height - 1;
        const unsigned bits = underline ? all_dots : line < lines ? glyph[std::size_t(line)] : 0u;
        // Bit 0 is the eighth column. Characters outside the line-drawing range get a background
        // ninth dot, which keeps letters apart; an underline fills it so that it runs on unbroken
        // between cells.
        const bool ninth = underline || (line_drawing && (bits & 1u) != 0);
        for (int repeat = 0; repeat < cell.line_repeat; ++repeat) {
            const int y = top + line * cell.line_repeat + repeat;
            if (y >= picture.height) {
                return;
            }
            Pixel* out = picture.pixels.data() + std::size_t(y) * std::size_t(picture.width) +
                         std::size_t(left);
            for (int dot = 0; dot < cell.glyph_dots; ++dot) {
                // Dot 0 tests bit 7 and dot 7 tests bit 0. Dot 8 must be caught first, since its
                // shift count would be -1.
                const bool lit =
                    dot < glyph_bits ? (bits >> (glyph_bits - 1 - dot) & 1u) != 0 : ninth;
                const Pixel colour = lit ? colours.foreground : colours.background;
                for (int wide = 0; wide < cell.dot_width; ++wide) {
                    *out++ = colour;
                }
            }
        }
    }
}

void ScreenPainter::paint_cursor(const VideoAdapter& adapter, const CellLayout& cell,
                                 Picture& picture) const {
    if (!screen_.cursor_visible || !cursor_phase_on_) {
        return;
    }
    const CrtController& crtc = adapter.crtc();
    const int start = crtc.reg(crtc_register::cursor_start) & crtc_bit::line_mask;
    // The end line is held inside the cell, so that a larger register value does not draw into the
    // row below.
    const int end =
        std::min(crtc.reg(crtc_register::cursor_end) & crtc_bit::line_mask, cell.height - 1);
    const TextCell text =
        screen_.cells[std::size_t(screen_.cursor_row * screen_.columns + screen_.cursor_column)];
    // The character counts as shown here, because in its hidden phase a blinking character's
    // foreground equals its background and the cursor would vanish with it.
    const Phases steady{screen_.blink_enabled, true};
    const Pixel colour = cell.monochrome_attributes
                             ? monochrome_cell(text.attribute, steady).foreground
                             : colour_cell(text.attribute, steady, cell.grey_display).foreground;
    const int cell_width = cell.glyph_dots * cell.dot_width;
    const int left = screen_.cursor_column * cell_width;
    const int top = screen_.cursor_row * cell.height * cell.line_repeat;
    for (int y = top + start * cell.line_repeat;
         y < top + (end + 1) * cell.line_repeat && y < picture.height; ++y) {
        const int right = std::min(left + cell_width, picture.width);
        std::fill(picture.pixels.begin() + std::ptrdiff_t(y * picture.width + left),
                  picture.pixels.begin() + std::ptrdiff_t(y * picture.width + right), colour);
    }
}

} // namespace pc
