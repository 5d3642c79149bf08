/*
 * Turns a video mode number and an adapter's traits into the settings that the hardware is loaded
 * with. A lookup in a constant table yields the mode's row, and display_setup combines that row
 * with the adapter and the chosen scan lines to pick a raster, cell geometry and memory window.
 * The remaining functions relate cell heights to ROM fonts and refit cursor shapes to taller
 * cells. Nothing here touches hardware or keeps state, so results depend on the arguments alone.
 */
#include "pc/video/video_modes.hpp"

#include "pc/core/memory_map.hpp"
#include "pc/video/video_ports.hpp"

#include <array>

namespace pc {

namespace {

constexpr std::uint16_t colour = memory_map::colour_video_segment;
constexpr std::uint16_t monochrome = memory_map::monochrome_video_segment;
constexpr std::uint16_t graphics = memory_map::graphics_video_segment;
constexpr std::uint32_t graphics_window = 0x10000;

constexpr std::uint16_t colour_cursor = 0x0607;
constexpr std::uint16_t monochrome_cursor = 0x0B0C;

constexpr std::uint16_t lines_200 = 200;
constexpr std::uint16_t lines_350 = 350;
constexpr std::uint16_t lines_480 = 480;

// number, graphics, columns, rows, pixel lines, segment, monochrome, regen bytes, mode control,
// colour select, cursor shape. Modes without a CGA counterpart carry the mode register value of
// the CGA mode of their width.
constexpr std::array bios_modes{
    BiosMode{0x00, false, 40, 25, 0, colour, false, 0x0800, 0x2C, 0x30, colour_cursor},
    BiosMode{0x01, false, 40, 25, 0, colour, false, 0x0800, 0x28, 0x30, colour_cursor},
    BiosMode{0x02, false, 80, 25, 0, colour, false, 0x1000, 0x2D, 0x30, colour_cursor},
    BiosMode{0x03, false, 80, 25, 0, colour, false, 0x1000, 0x29, 0x30, colour_cursor},
    BiosMode{0x04, true, 40, 25, lines_200, colour, false, 0x4000, 0x2A, 0x30, colour_cursor},
    BiosMode{0x05, true, 40, 25, lines_200, colour, false, 0x4000, 0x2E, 0x30, colour_cursor},
    BiosMode{0x06, true, 80, 25, lines_200, colour, false, 0x4000, 0x1E, 0x3F, colour_cursor},
    BiosMode{0x07, false, 80, 25, 0, monochrome, true, 0x1000, 0x29, 0x30, monochrome_cursor},
    BiosMode{0x0D, true, 40, 25, lines_200, graphics, false, 0x2000, 0x2A, 0x30, colour_cursor},
    BiosMode{0x0E, true, 80, 25, lines_200, graphics, false, 0x4000, 0x1E, 0x30, colour_cursor},
    BiosMode{0x0F, true, 80, 25, lines_350, graphics, true, 0x8000, 0x1E, 0x30, monochrome_cursor},
    BiosMode{0x10, true, 80, 25, lines_350, graphics, false, 0x8000, 0x1E, 0x30, colour_cursor},
    BiosMode{0x11, true, 80, 30, lines_480, graphics, false, 0xA000, 0x1E, 0x30, colour_cursor},
    BiosMode{0x12, true, 80, 30, lines_480, graphics, false, 0xA000, 0x1E, 0x30, colour_cursor},
    BiosMode{0x13, true, 40, 25, lines_200, graphics, false, 0xFA00, 0x2A, 0x30, colour_cursor},
};

// The raster of a mode and the character cells drawn on it.
struct Raster {
    // Height and doubling must agree with the timing: displayed lines / (height * (2 if doubled))
    // has to give the mode's rows, as 350 / 14 = 25 or 400 / (8 * 2) = 25.
    RasterTiming timing;
    int character_height;
    bool double_scan;
};

constexpr Raster vga_text(const BiosMode& mode, ScanLines scan_lines) {
    if (scan_lines == ScanLines::lines_400) {
        return {raster::vga_720x400, 16, false};
    }
    // A monochrome mode lands here even when 200 lines were asked for; a request for 400 has
    // already been met above.
    if (scan_lines == ScanLines::lines_350 || mode.monochrome) {
        return {raster::vga_720x350, 14, false};
    }
    return {raster::vga_640x400, 8, true};
}

// Only the VGA path looks at scan_lines; the other adapters have a single text raster for each
// kind of display.
constexpr Raster text_raster(const AdapterTraits& traits, const BiosMode& mode,
                             ScanLines scan_lines) {
    switch (traits.adapter) {
    case Adapter::mda: return {raster::mda_720x350, 14, false};
    case Adapter::cga: return {raster::cga_640x200, 8, false};
    case Adapter::ega:
        return {mode.monochrome ? raster::mda_720x350 : raster::ega_640x350, 14, false};
    case Adapter::mcga: return {raster::vga_640x400, 16, false};
    case Adapter::vga:
    case Adapter::none: return vga_text(mode, scan_lines);
    }
    // Reached only by a value outside the enumerators, which is then treated like a VGA.
    return vga_text(mode, scan_lines);
}

constexpr Raster graphics_raster(const AdapterTraits& traits, const BiosMode& mode) {
    const bool fifteen_kilohertz = traits.adapter == Adapter::cga || traits.adapter == Adapter::ega;
    switch (mode.pixel_lines) {
    case lines_480: return {raster::vga_640x480, 16, false};
    case lines_350:
        if (traits.adapter == Adapter::ega) {
            return {mode.monochrome ? raster::mda_720x350 : raster::ega_640x350, 14, false};
        }
        return {raster::vga_640x350, 14, false};
    // The 200-line modes. The CGA and EGA scan them directly, while the others show each line
    // twice on a 400-line raster, so both give 25 rows of 8-line cells.
    default:
        return fifteen_kilohertz ? Raster{raster::cga_640x200, 8, false}
                                 : Raster{raster::vga_640x400, 8, true};
    }
}

MemoryWindow memory_window(const AdapterTraits& traits, const BiosMode& mode) {
    // The test is on the segment, not on mode.graphics: modes 04h to 06h are graphics but lie at
    // the colour text segment, so they get the adapter's text memory size.
    return {mode.segment, mode.segment == graphics ? graphics_window : traits.text_memory_bytes};
}

// A cursor drawn in an 8-line cell.
constexpr int cga_cell_height = 8;
constexpr int cga_last_line = cga_cell_height - 1;
constexpr int lower_half = cga_cell_height / 2;
constexpr int thin_cursor_span = 2;
constexpr int underline_from_bottom = 1;

} // namespace

// The pointer is into the constant table, so it stays valid and must not be freed. A match doesn't
// mean that the adapter at hand has the mode.
const BiosMode* find_bios_mode(std::uint8_t number) {
    for (const BiosMode& mode : bios_modes) {
        if (mode.number == number) {
            return &mode;
        }
    }
    return nullptr;
}

DisplaySetup display_setup(const AdapterTraits& traits, const BiosMode& mode,
                           ScanLines scan_lines) {
    const Raster raster =
        mode.graphics ? graphics_raster(traits, mode) : text_raster(traits, mode, scan_lines);
    // The displayed line count comes from the chosen raster, not from mode.pixel_lines, which is 0
    // for text modes and 200 for modes scanned as 400 lines.
    const CellGeometry cells{mode.columns, mode.rows, raster.character_height,
                             raster.timing.displayed_lines, raster.double_scan};
    return {raster.timing, cells,           memory_window(traits, mode),
            mode.graphics, mode.monochrome, mode.mode_control};
}

// Heights between fonts round down, so 15 gives the 14-line font; anything below 14 gives the
// 8-line one, and none is never returned.
RomFont rom_font_for_height(int height) {
    if (height >= 16) {
        return RomFont::font_8x16;
    }
    return height >= 14 ? RomFont::font_8x14 : RomFont::font_8x8;
}

int rom_font_height(RomFont font) {
    switch (font) {
    case RomFont::font_8x8: return 8;
    case RomFont::font_8x14: return 14;
    case RomFont::font_8x16: return 16;
    // VideoBios::fit_rows_to divides by the height, so a caller must turn none away first, as
    // load_rom_font does through its zero font bit.
    case RomFont::none: return 0;
    }
    return 0;
}

CursorShape emulate_cursor(CursorShape requested, int cell_height) {
    const int start = requested.start & crtc_bit::line_mask;
    const int end = requested.end & crtc_bit::line_mask;
    const bool off = (requested.start & crtc_bit::cursor_off) != 0;
    if (cell_height <= cga_cell_height || off || end > cga_last_line || start > end) {
        return requested;
    }
    const int underline = cell_height - 1 - underline_from_bottom;
    const int new_end = end >= lower_half ? underline - (cga_last_line - end) : end;
    // In a 16-line cell, 6 to 7 spans 1 and becomes 13 to 14, while 4 to 7 spans 3 and has its
    // start scaled to 4 * 16 / 8 = 8, giving 8 to 14.
    const int new_start = end - start <= thin_cursor_span ? new_end - (end - start)
                                                          : start * cell_height / cga_cell_height;
    // The bits outside the line number are carried over from each requested byte.
    const auto options = [](std::uint8_t value) {
        return std::uint8_t(value & ~crtc_bit::line_mask);
    };
    return {std::uint8_t(options(requested.start) | new_start),
            std::uint8_t(options(requested.end) | new_end)};
}

} // namespace pc
