// Draws the glyph sheet of the menu library's display fonts into one PNG: the ROM font's space
// to z on top, then each of the 17 fonts beneath it, with its function's name on the left in
// the ROM font, at twice the adapter's pixels.
//
//   font-sheet OUTPUT.png
#include "frontend/picture/png_file.hpp"
#include "menulib/screen/font_functions.hpp"
#include "menulib/screen/fonts/font_tables.hpp"
#include "pc/video/rom_fonts.hpp"

#include <array>
#include <cstdio>
#include <iostream>
#include <span>
#include <string_view>

namespace {

constexpr int scale = 2;
constexpr int glyph_width = 8;
constexpr int glyph_height = 14;
constexpr int line_gap = 4;
// The longest names below have 10 characters, so 12 cells leave at least two blank ones before the
// glyphs.
constexpr int label_cells = 12;
constexpr int margin = 8;
constexpr int sheet_glyphs = int(menulib::fonts::space_to_z);

// Matched by position with menulib::FontFunctions::fonts(): main uses one index for both,
// unchecked. The order must be that list's, and there must be at least as many names as fonts.
constexpr std::array<std::string_view, 17> font_names{
    "FLBROADWAY", "FLAVANTGRD", "FLBAUHAUS", "FLBODONI",  "FLSCRIPT1", "FLSCRIPT2",
    "FLCALLIGRA", "FLGARAMOND", "FLLEGEND",  "FLPERCY",   "FLROMANY",  "FLCOMPUTER",
    "FLOLDENG",   "FLITALIC1",  "FLITALIC2", "FLPARKAVE", "FLDIGITAL"};

class Sheet {
  public:
    // A row takes 14 glyph lines and 4 of gap, doubled to 36 pixels, so 18 rows with both margins
    // are 664 pixels high. The whole sheet is coloured first because glyph() draws only the set
    // dots.
    Sheet(int rows)
        : picture_{(label_cells + sheet_glyphs) * glyph_width * scale + 2 * margin,
                   rows * (glyph_height + line_gap) * scale + 2 * margin,
                   {}} {
        picture_.pixels.assign(std::size_t(picture_.width) * std::size_t(picture_.height),
                               pc::palette_colour(background));
    }

    void glyph(int row, int cell, std::span<const std::uint8_t> lines, int colour) {
        const int left = margin + cell * glyph_width * scale;
        const int top = margin + row * (glyph_height + line_gap) * scale;
        for (int line = 0; line < glyph_height; ++line) {
            for (int dot = 0; dot < glyph_width; ++dot) {
                // The top bit is the leftmost dot: 0xC0 lights dots 0 and 1. Clear bits leave the
                // sheet as it is, so text can be drawn over text.
                if ((lines[std::size_t(line)] >> (glyph_width - 1 - dot) & 1) != 0) {
                    fill(left + dot * scale, top + line * scale, pc::palette_colour(colour));
                }
            }
        }
    }

    void rom_text(int row, std::string_view text, int colour) {
        const auto rom = pc::rom_font_bitmaps(pc::RomFont::font_8x14);
        for (std::size_t cell = 0; cell < text.size(); ++cell) {
            // Through std::uint8_t, so that a character above 127 does not become a huge offset.
            // 'A' (65) starts at byte 65 * 14 = 910 of the font.
            const auto character = std::size_t(std::uint8_t(text[cell]));
            glyph(row, int(cell), rom.subspan(character * glyph_height, glyph_height), colour);
        }
    }

    const pc::Picture& picture() const { return picture_; }

  private:
    static constexpr int background = 1; // blue

    // Nothing is clipped here: rows and cells must stay within the counts the constructor sized
    // the picture for.
    void fill(int x, int y, pc::Pixel colour) {
        for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
                picture_.pixels[std::size_t(y + dy) * std::size_t(picture_.width) +
                                std::size_t(x + dx)] = colour;
            }
        }
    }

    pc::Picture picture_;
};

constexpr int label_colour = 11; // light cyan
constexpr int rom_colour = 7;    // light grey
constexpr int font_colour = 15;  // white

std::string space_to_z() {
    std::string text;
    for (int character = ' '; character <= 'z'; ++character) {
        text += char(character);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: font-sheet OUTPUT.png\n";
        return 64;
    }
    const auto fonts = menulib::FontFunctions::fonts();
    Sheet sheet(int(fonts.size()) + 1);
    sheet.rom_text(0, "ROM 8x14", label_colour);
    // The 12 leading spaces put the first character in the column where each font's first glyph
    // goes. They have no dots, so the label already drawn there survives.
    sheet.rom_text(0, std::string(label_cells, ' ') + space_to_z(), rom_colour);
    for (std::size_t font = 0; font < fonts.size(); ++font) {
        const int row = int(font) + 1;
        sheet.rom_text(row, font_names[font], label_colour);
        // Glyphs lie end to end, 14 bytes each, so glyph 2 starts at byte 28.
        for (int glyph = 0; glyph < fonts[font].glyph_count; ++glyph) {
            sheet.glyph(row, label_cells + glyph,
                        fonts[font].glyphs.subspan(std::size_t(glyph * glyph_height), glyph_height),
                        font_colour);
        }
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    const bool written = file && frontend::write_png(sheet.picture(), file);
    // fclose comes first in the test so that the file is closed even after a failed write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    if ((file && std::fclose(file) != 0) || !written) {
        std::cerr << "font-sheet: " << argv[1] << ": cannot write\n";
        return 1;
    }
    return 0;
}
