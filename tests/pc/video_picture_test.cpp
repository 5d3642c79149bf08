// The screen as the adapter draws it: glyph pixels from the character generator at the
// adapter's own geometry, the ninth column, the cursor and blinking at pinned emulated moments.
#include "pc/video/rom_fonts.hpp"
#include "pc/video/screen_picture.hpp"
#include "video_machine.hpp"

#include <gtest/gtest.h>

namespace pc::test {
namespace {

// Paints the screen of an emulated adapter and compares single pixels with what the ROM font, the
// attribute and the geometry call for. A test puts characters straight into text memory, hands the
// machine's adapter to a ScreenPainter and takes the expected dots from rom_line and lit. Cursor
// and blinking follow the adapter's frame number, so tests of them first move the emulated clock
// with run_to_frame, in rising frame order because that helper cannot go back.
constexpr std::uint16_t colour_text = 0xB800;
constexpr std::uint16_t monochrome_text = 0xB000;

const Pixel blue = palette_colour(1);
const Pixel light_grey = palette_colour(7);
const Pixel light_blue = palette_colour(9);
const Pixel yellow = palette_colour(14);
const Pixel black = palette_colour(0);

std::uint8_t rom_line(RomFont font, int character, int line) {
    const int height = int(rom_font_bitmaps(font).size() / 256);
    return rom_font_bitmaps(font)[std::size_t(character * height + line)];
}

// Bit 7 is the leftmost dot. Only dots 0 to 7 are valid: the ninth would shift by a negative
// count, so callers rule it out first.
bool lit(std::uint8_t bits, int dot) {
    return (bits >> (7 - dot) & 1) != 0;
}

// Moves emulated time on to the middle of the adapter's frame `frame`.
void run_to_frame(VideoMachine& machine, std::uint64_t frame) {
    while (machine.adapter.frame() < frame) {
        machine.clock.advance(1000);
    }
    const std::uint64_t frame_cycles = machine.clock.cycles_for_seconds(0.014) / 2;
    // A quarter of 14 ms, 3.5 ms, takes the picture away from the frame change. The assertion
    // catches a step into the next frame, or a requested frame that had already passed.
    machine.clock.advance(frame_cycles / 2);
    ASSERT_EQ(machine.adapter.frame(), frame);
}

// Frames whose phases differ: cursor on / off (16-frame period), characters shown / hidden
// (32-frame period).
constexpr std::uint64_t cursor_on_characters_shown = 64 + 2;
// Frame 74 is 10 in both periods: past the 8 frames with the cursor on, still within the 16 with
// characters shown.
constexpr std::uint64_t cursor_off_characters_shown = 64 + 10;
// Frame 82 is 2 in the cursor's period but 18 in the characters', so the cursor is on again while
// they are hidden.
constexpr std::uint64_t cursor_on_characters_hidden = 64 + 18;

TEST(ScreenPicture, DrawsAGlyphOfTheRomFontInItsCellWithItsColours) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.put_text(colour_text, 2, 3, "A", 0x1E);
    const Picture picture = ScreenPainter{}.paint(machine.adapter);
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    for (int line = 0; line < 16; ++line) {
        const std::uint8_t bits = rom_line(RomFont::font_8x16, 'A', line);
        for (int dot = 0; dot < 9; ++dot) {
            const Pixel expected = dot < 8 && lit(bits, dot) ? yellow : blue;
            ASSERT_EQ(picture.at(3 * 9 + dot, 2 * 16 + line), expected) << line << "," << dot;
        }
    }
    EXPECT_EQ(picture.at(3 * 9 - 1, 2 * 16), black) << "the cell before is blank";
}

// The VGA copies dot 7 into the ninth column for codes C0h to DFh. The cases lie inside that range
// and on both sides of it, where the ninth dot must stay background.
TEST(ScreenPicture, RepeatsTheEighthColumnIntoTheNinthOnlyForLineDrawing) {
    struct Case {
        std::uint8_t character;
        bool repeats;
    };
    for (const Case test : {Case{0xC4, true}, Case{0xDB, true}, Case{0xDF, true}, Case{0xB1, false},
                            Case{0xB3, false}, Case{0xE0 + 0x1E, false}}) {
        SCOPED_TRACE(int(test.character));
        VideoMachine machine(display_config(Adapter::vga));
        machine.put_text(colour_text, 1, 0, std::string(1, char(test.character)), 0x1E);
        const Picture picture = ScreenPainter{}.paint(machine.adapter);
        for (int line = 0; line < 16; ++line) {
            const bool eighth = lit(rom_line(RomFont::font_8x16, test.character, line), 7);
            EXPECT_EQ(picture.at(8, 16 + line), test.repeats && eighth ? yellow : blue) << line;
        }
    }
}

TEST(ScreenPicture, TakesTheGlyphFromTheBlockTheIntensityBitSelects) {
    VideoMachine machine(display_config(Adapter::vga));
    constexpr std::uint16_t table = 0x2000;
    for (int line = 0; line < 16; ++line) {
        machine.memory.write8(FarPtr{table, std::uint16_t(line)}, 0xF0);
    }
    // Function 1100h takes the bytes per character in BH, the block in BL, the count in CX, the
    // first code in DX and the bitmap at ES:BP. BP is left as Registers starts it.
    Registers load;
    load.ax = 0x1100;
    load.bx = 16 << 8 | 1; // block 1
    load.cx = 1;
    load.dx = 'A';
    load.es = table;
    machine.cpu.interrupt(video_interrupt, load);
    // Bits 2-3 of BL name the block for attributes with bit 3 set, here 1; bits 0-1 name the one
    // for the others, here 0.
    machine.video(0x1103, 0x04); // intensity set: block 1
    machine.put_text(colour_text, 1, 0, "A", 0x0F);
    machine.put_text(colour_text, 1, 1, "A", 0x07);
    const Picture picture = ScreenPainter{}.paint(machine.adapter);
    const Pixel white = palette_colour(15);
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(picture.at(0, 16 + line), white);
        EXPECT_EQ(picture.at(4, 16 + line), black);
        const bool rom = lit(rom_line(RomFont::font_8x16, 'A', line), 1);
        EXPECT_EQ(picture.at(9 + 1, 16 + line), rom ? light_grey : black);
    }
}

TEST(ScreenPicture, ShowsTheCursorLinesOnlyInTheCursorPhase) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.put_text(colour_text, 1, 4, " ", 0x1E);
    machine.set_cursor(1, 4);
    const int start = machine.adapter.crtc().reg(crtc_register::cursor_start) & 0x1F;
    const int end = machine.adapter.crtc().reg(crtc_register::cursor_end) & 0x1F;
    // With start past end no line would count as a cursor line, and a cursor that is missing
    // altogether would pass.
    ASSERT_LE(start, end);
    ScreenPainter painter;
    run_to_frame(machine, cursor_on_characters_shown);
    const Picture on = painter.paint(machine.adapter);
    run_to_frame(machine, cursor_off_characters_shown);
    const Picture off = painter.paint(machine.adapter);
    for (int line = 0; line < 16; ++line) {
        const bool cursor_line = line >= start && line <= end;
        for (const int dot : {0, 8}) {
            EXPECT_EQ(on.at(4 * 9 + dot, 16 + line), cursor_line ? yellow : blue) << line;
            EXPECT_EQ(off.at(4 * 9 + dot, 16 + line), blue) << line;
        }
    }
}

TEST(ScreenPicture, BlinksCharactersWithBit7OrShowsABrightBackground) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.put_text(colour_text, 0, 0, "\xDB", 0x9E);
    ScreenPainter painter;
    run_to_frame(machine, cursor_on_characters_shown);
    EXPECT_EQ(painter.paint(machine.adapter).at(2, 5), yellow);
    run_to_frame(machine, cursor_on_characters_hidden);
    EXPECT_EQ(painter.paint(machine.adapter).at(2, 5), blue) << "hidden: the background only";

    machine.video(0x1003, 0x0000); // attribute bit 7: bright background
    machine.put_text(colour_text, 0, 1, " ", 0x9E);
    // Painted right after the hidden phase, so a yellow block proves that bit 7 no longer blinks;
    // the blank beside it shows background 9 instead of 1.
    const Picture bright = painter.paint(machine.adapter);
    EXPECT_EQ(bright.at(2, 5), yellow) << "shown in every phase";
    EXPECT_EQ(bright.at(9 + 2, 5), light_blue);
}

TEST(ScreenPicture, SamePictureAtTheSameEmulatedMoment) {
    VideoMachine first(display_config(Adapter::vga));
    VideoMachine second(display_config(Adapter::vga));
    for (VideoMachine* machine : {&first, &second}) {
        machine->put_text(colour_text, 0, 0, "\xDB", 0x9E);
        machine->clock.advance(12'345'678);
    }
    EXPECT_EQ(ScreenPainter{}.paint(first.adapter).pixels,
              ScreenPainter{}.paint(second.adapter).pixels);
}

struct GeometryCase {
    const char* what;
    Adapter adapter;
    bool monochrome;
    std::uint16_t scan_lines; // AX of function 12h BL=30h before the mode set; 0: none
    std::uint8_t mode;
    int width;
    int height;
    int cell_width; // of one glyph dot column doubled in 40-column modes
    int cell_height;
    RomFont font;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GeometryCase; otherwise a failing parameter prints as raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.what;
}

class PictureGeometry : public ::testing::TestWithParam<GeometryCase> {};

// A full block in the second cell of the second row starts where the adapter's cells do.
TEST_P(PictureGeometry, FollowsTheAdaptersRasterAndCells) {
    const GeometryCase& c = GetParam();
    VideoMachine machine(display_config(c.adapter, c.monochrome));
    // The choice of scan lines takes effect at the next mode set, so it must come before set_mode.
    if (c.scan_lines != 0) {
        machine.video(c.scan_lines, 0x30);
    }
    machine.set_mode(c.mode);
    const bool monochrome = c.mode == 7;
    // Row 1 begins at byte 160 with 80 columns but at byte 80 with 40, so put_text needs the real
    // row length.
    const int columns = machine.adapter.crtc().columns();
    machine.put_text(monochrome ? monochrome_text : colour_text, 1, 1, "A", 0x0F, columns);
    const Picture picture = ScreenPainter{}.paint(machine.adapter);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    // Pixels per glyph dot: 9 / 9 and 8 / 8 give 1, while the doubled cells give 18 / 9 = 2 and 16
    // / 8 = 2.
    const int dot_width = c.cell_width / (c.cell_width % 9 == 0 ? 9 : 8);
    for (int line = 0; line < c.cell_height; ++line) {
        const std::uint8_t bits = rom_line(c.font, 'A', line);
        for (int dot = 0; dot < 8; ++dot) {
            const int x = c.cell_width + dot * dot_width;
            const bool bright = picture.at(x, c.cell_height + line) != black;
            ASSERT_EQ(bright, lit(bits, dot)) << line << "," << dot;
            ASSERT_EQ(picture.at(x + dot_width - 1, c.cell_height + line),
                      picture.at(x, c.cell_height + line));
        }
    }
}

// Each case shows 25 rows (400 / 16, 350 / 14 or 200 / 8) and 80 or 40 columns, so raster and cell
// size must be changed together.
INSTANTIATE_TEST_SUITE_P(
    Adapters, PictureGeometry,
    ::testing::Values(
        GeometryCase{"VGA 400 lines", Adapter::vga, false, 0, 3, 720, 400, 9, 16,
                     RomFont::font_8x16},
        GeometryCase{"VGA 350 lines", Adapter::vga, false, 0x1201, 3, 720, 350, 9, 14,
                     RomFont::font_8x14},
        GeometryCase{"VGA 40 columns", Adapter::vga, false, 0, 1, 720, 400, 18, 16,
                     RomFont::font_8x16},
        GeometryCase{"EGA", Adapter::ega, false, 0, 3, 640, 350, 8, 14, RomFont::font_8x14},
        GeometryCase{"CGA", Adapter::cga, false, 0, 3, 640, 200, 8, 8, RomFont::font_8x8},
        GeometryCase{"CGA 40 columns", Adapter::cga, false, 0, 1, 640, 200, 16, 8,
                     RomFont::font_8x8},
        GeometryCase{"MCGA", Adapter::mcga, false, 0, 3, 640, 400, 8, 16, RomFont::font_8x16},
        GeometryCase{"MDA", Adapter::mda, true, 0, 7, 720, 350, 9, 14, RomFont::font_8x14}));

TEST(ScreenPicture, UnderlinesTheMdasUnderlineAttribute) {
    VideoMachine machine(display_config(Adapter::mda, true));
    machine.put_text(monochrome_text, 1, 0, " ", 0x01);
    machine.put_text(monochrome_text, 1, 1, " ", 0x07);
    const Picture picture = ScreenPainter{}.paint(machine.adapter);
    for (int dot = 0; dot < 9; ++dot) {
        EXPECT_EQ(picture.at(dot, 14 + 13), light_grey);
        EXPECT_EQ(picture.at(9 + dot, 14 + 13), black);
    }
    EXPECT_EQ(picture.at(0, 14 + 12), black);
}

} // namespace
} // namespace pc::test
