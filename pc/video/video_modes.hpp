#pragma once
// The video BIOS's modes, and what setting one loads into each adapter's hardware (IBM
// Technical References; Ralf Brown's interrupt list, INT 10h AH=00h).
//
//   mode  kind      cells  memory  CGA  MDA  EGA  VGA  MCGA
//   00h   text      40x25  B800h   x         x    x    x
//   01h   text      40x25  B800h   x         x    x    x
//   02h   text      80x25  B800h   x         x    x    x
//   03h   text      80x25  B800h   x         x    x    x
//   04h   graphics  320x200 B800h  x         x    x    x
//   05h   graphics  320x200 B800h  x         x    x    x
//   06h   graphics  640x200 B800h  x         x    x    x
//   07h   text      80x25  B000h        x    mono x
//   0Dh   graphics  320x200 A000h            x    x
//   0Eh   graphics  640x200 A000h            x    x
//   0Fh   graphics  640x350 A000h            mono x
//   10h   graphics  640x350 A000h            x    x
//   11h   graphics  640x480 A000h                 x    x
//   12h   graphics  640x480 A000h                 x
//   13h   graphics  320x200 A000h                 x    x
//
// Text cells: 8x8 on the CGA, 9x14 on the MDA, 8x14 on the EGA (350 lines), 8x16 on the MCGA;
// on the VGA 9x16 with 400 scan lines, 9x14 with 350 and 8x8 doubled with 200 (selected with
// function 12h BL=30h before the mode set; mode 7 has no 200-line form and takes 350).
#include "pc/video/adapter_traits.hpp"
#include "pc/video/character_generator.hpp"
#include "pc/video/video_adapter.hpp"

#include <cstdint>

namespace pc {

struct BiosMode {
    std::uint8_t number;
    bool graphics;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint16_t pixel_lines;  // graphics modes: 200, 350 or 480
    std::uint16_t segment;      // of video memory
    bool monochrome;            // controller at 3B4h
    std::uint16_t regen_bytes;  // 0040:004C
    std::uint8_t mode_control;  // the CGA mode register, kept at 0040:0065
    std::uint8_t colour_select; // 0040:0066
    std::uint16_t cursor_shape; // 0040:0060
};

// Null when no adapter has the mode.
const BiosMode* find_bios_mode(std::uint8_t number);

enum class ScanLines { lines_200, lines_350, lines_400 };

// The hardware programming of a mode on the adapter.
DisplaySetup display_setup(const AdapterTraits& traits, const BiosMode& mode, ScanLines scan_lines);

// The ROM font that gives cells of that height, and the height of a ROM font's cells.
RomFont rom_font_for_height(int height);
int rom_font_height(RomFont font);

struct CursorShape {
    std::uint8_t start; // with the option bits 5 and 6
    std::uint8_t end;
};

// A shape given for an 8-line cell, moved into a taller cell: lines near the top keep their
// place, a cursor that reaches the lower half ends on the underline (the cell's last line but
// one), a thin cursor keeps its thickness and a tall one keeps its share of the cell. Shapes
// that do not fit an 8-line cell, that are switched off or that wrap are left as they are.
CursorShape emulate_cursor(CursorShape requested, int cell_height);

} // namespace pc
