// Mode sets and font loads of interrupt 10h, and the BIOS data and screen they leave.
#include "pc/video/rom_fonts.hpp"
#include "video_machine.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace pc::test {
namespace {

struct PowerOnCase {
    const char* name;
    Adapter adapter;
    bool monochrome;
    std::uint8_t mode;
    std::uint16_t crtc_port;
    std::uint16_t segment;
    std::uint16_t equipment_video_bits;
    std::optional<std::uint8_t> character_height; // kept in the BIOS data from the EGA on
};

TEST(VideoPowerOn, EachAdapterStartsInItsOwnClearedTextMode) {
    // The monochrome flag changes the starting mode of the EGA and VGA, which come up in 07h at
    // B000h, but not of the CGA, which stays in 03h at B800h.
    const PowerOnCase cases[] = {
        {"MDA", Adapter::mda, false, 0x07, 0x3B4, monochrome_text, 0x30, std::nullopt},
        {"CGA", Adapter::cga, false, 0x03, 0x3D4, colour_text, 0x20, std::nullopt},
        {"CGA, monochrome display", Adapter::cga, true, 0x03, 0x3D4, colour_text, 0x20,
         std::nullopt},
        {"EGA", Adapter::ega, false, 0x03, 0x3D4, colour_text, 0x20, 14},
        {"EGA, monochrome display", Adapter::ega, true, 0x07, 0x3B4, monochrome_text, 0x30, 14},
        {"VGA", Adapter::vga, false, 0x03, 0x3D4, colour_text, 0x20, 16},
        {"VGA, monochrome display", Adapter::vga, true, 0x07, 0x3B4, monochrome_text, 0x30, 16},
        {"MCGA", Adapter::mcga, false, 0x03, 0x3D4, colour_text, 0x20, 16},
        {"not recognised", Adapter::none, false, 0x03, 0x3D4, colour_text, 0x20, 16},
    };
    for (const PowerOnCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter, test.monochrome));
        const Registers mode = machine.video(0x0F00);
        EXPECT_EQ(mode.al(), test.mode);
        EXPECT_EQ(mode.ah(), 80);
        EXPECT_EQ(mode.bh(), 0);
        EXPECT_EQ(machine.data16(bda::crtc_port), test.crtc_port);
        // Bits 4 and 5 hold the initial video mode: 30h for monochrome, 20h for colour with 80
        // columns.
        EXPECT_EQ(machine.data16(bda::equipment_word) & 0x30, test.equipment_video_bits);
        if (test.character_height) {
            EXPECT_EQ(machine.data8(bda::video_rows_minus_one), 24);
            EXPECT_EQ(machine.data16(bda::character_height), *test.character_height);
        }
        const TextScreen screen = machine.adapter.snapshot();
        EXPECT_EQ(screen.rows, 25);
        EXPECT_EQ(screen.columns, 80);
        EXPECT_TRUE(screen.text_mode);
        // An MDA is monochrome whatever the flag says; a CGA with a monochrome display counts as
        // monochrome though its mode is a colour one.
        EXPECT_EQ(screen.monochrome, test.adapter == Adapter::mda || test.monochrome);
        // The last cell shows that the clear reached the end of the screen. It is read once from
        // memory and once from the snapshot, so both views must agree.
        EXPECT_EQ(machine.cell_at(test.segment, 24, 79), (TextCell{' ', 0x07}));
        EXPECT_EQ(screen.cells.back(), (TextCell{' ', 0x07}));
    }
}

struct Call {
    std::uint16_t ax;
    std::uint16_t bx;
};

struct RowsCase {
    const char* name;
    Adapter adapter;
    // AX and BX of interrupt 10h, made in this order. A scan line choice (12h, BL=30h) takes
    // effect at the next mode set, and a font load has to follow the mode set, which would
    // otherwise put the default font back.
    std::vector<Call> calls;
    int rows;
    int character_height;
};

TEST(VideoModes, RowsFollowTheScanLinesAndTheFontHeight) {
    // Rows are scan lines over font height, rounded down: 350 / 8 is 43, 400 / 8 is 50, 400 / 14
    // is 28. The loads 1111h, 1112h and 1114h recompute the rows, while 1102h replaces the glyphs
    // and leaves 25 rows of 16 lines.
    const RowsCase cases[] = {
        // 43 rows the way a program asks a VGA for them: 350 lines, mode 3, the 8x8 font.
        {"VGA 350 lines, 8x8", Adapter::vga, {{0x1201, 0x30}, {0x0003, 0}, {0x1112, 0}}, 43, 8},
        {"VGA 400 lines, 8x8", Adapter::vga, {{0x1202, 0x30}, {0x0003, 0}, {0x1112, 0}}, 50, 8},
        {"VGA 350 lines", Adapter::vga, {{0x1201, 0x30}, {0x0003, 0}}, 25, 14},
        {"VGA 200 lines, doubled", Adapter::vga, {{0x1200, 0x30}, {0x0003, 0}}, 25, 8},
        {"VGA 400 lines, 8x14", Adapter::vga, {{0x0003, 0}, {0x1111, 0}}, 28, 14},
        {"VGA back from 50 rows",
         Adapter::vga,
         {{0x1202, 0x30}, {0x0003, 0}, {0x1112, 0}, {0x0003, 0}, {0x1114, 0}},
         25,
         16},
        {"VGA font load without recalculation", Adapter::vga, {{0x0003, 0}, {0x1102, 0}}, 25, 16},
        {"EGA 8x8", Adapter::ega, {{0x0003, 0}, {0x1112, 0}}, 43, 8},
        // The EGA has neither the scan line selection nor an 8x16 font.
        {"EGA ignores 400 lines", Adapter::ega, {{0x1202, 0x30}, {0x0003, 0}}, 25, 14},
        {"EGA without 8x16", Adapter::ega, {{0x0003, 0}, {0x1114, 0}}, 25, 14},
        {"MCGA 8x8", Adapter::mcga, {{0x0003, 0}, {0x1112, 0}}, 50, 8},
    };
    for (const RowsCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter));
        for (const Call& call : test.calls) {
            machine.video(call.ax, call.bx);
        }
        // The BIOS data holds the number of the last row, so 43 rows are stored as 42.
        EXPECT_EQ(machine.data8(bda::video_rows_minus_one) + 1, test.rows);
        EXPECT_EQ(machine.data16(bda::character_height), test.character_height);
        // How programs size the screen from the BIOS data: buffer bytes over columns, halved.
        EXPECT_EQ(machine.data16(bda::video_regen_size) / machine.data16(bda::video_columns) / 2,
                  test.rows);
        const TextScreen screen = machine.adapter.snapshot();
        EXPECT_EQ(screen.rows, test.rows);
        EXPECT_EQ(screen.columns, 80);
        EXPECT_EQ(screen.cells.size(), std::size_t(test.rows) * 80);
    }
}

TEST(VideoModes, SelectingScanLinesAnswersOnlyOnTheVga) {
    for (const Adapter adapter : {Adapter::vga, Adapter::ega, Adapter::cga}) {
        VideoMachine machine(display_config(adapter));
        // AL=12h reports that the function exists; elsewhere AL keeps the 01h it was called with.
        EXPECT_EQ(machine.video(0x1201, 0x30).al(), adapter == Adapter::vga ? 0x12 : 0x01);
    }
}

TEST(VideoModes, ModeNumberWithBit7KeepsVideoMemoryAndIsReportedBack) {
    for (const Adapter adapter : {Adapter::ega, Adapter::vga, Adapter::mcga, Adapter::none}) {
        SCOPED_TRACE(int(adapter));
        VideoMachine machine(display_config(adapter));
        machine.put_text(colour_text, 3, 10, "kept", 0x1E);

        machine.set_mode(0x83);
        // Function 0Fh reports bit 7 back, while the mode byte in the BIOS data holds the number
        // without it.
        EXPECT_EQ(machine.video(0x0F00).al(), 0x83);
        EXPECT_EQ(machine.data8(bda::video_mode), 0x03);
        EXPECT_EQ(machine.adapter.snapshot().cells[3 * 80 + 10], (TextCell{'k', 0x1E}));

        // The same mode without bit 7 clears the buffer, so the text seen above survived because
        // of the bit and not because mode sets leave memory alone.
        machine.set_mode(0x03);
        EXPECT_EQ(machine.video(0x0F00).al(), 0x03);
        EXPECT_EQ(machine.adapter.snapshot().cells[3 * 80 + 10], (TextCell{' ', 0x07}));
    }
}

struct MissingModeCase {
    const char* name;
    Adapter adapter;
    bool monochrome;
    std::uint8_t mode;
};

TEST(VideoModes, AModeTheAdapterLacksChangesNothing) {
    const MissingModeCase cases[] = {
        {"MDA, colour text", Adapter::mda, false, 0x03},
        {"CGA, monochrome text", Adapter::cga, false, 0x07},
        // Bit 7 is no flag to the CGA's BIOS: mode 83h is simply not one of its modes.
        {"CGA, 83h", Adapter::cga, false, 0x83},
        {"EGA, 256 colours", Adapter::ega, false, 0x13},
        {"EGA with monochrome display, colour text", Adapter::ega, true, 0x03},
        {"MCGA, monochrome text", Adapter::mcga, false, 0x07},
        {"MCGA, 16 colours at 640 x 480", Adapter::mcga, false, 0x12},
        {"VGA, a reserved number", Adapter::vga, false, 0x0B},
        {"VGA, beyond the modes", Adapter::vga, false, 0x14},
    };
    for (const MissingModeCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter, test.monochrome));
        // The buffer is at B000h or B800h depending on adapter and display, so the segment comes
        // from the adapter.
        const std::uint16_t segment = machine.adapter.memory_window().segment;
        // Has to come before the snapshot: with text on the screen, a mode set that cleared it
        // would make the two snapshots differ.
        machine.put_text(segment, 0, 0, "still here");
        const std::uint8_t mode_before = machine.data8(bda::video_mode);
        const TextScreen before = machine.adapter.snapshot();

        machine.set_mode(test.mode);

        EXPECT_EQ(machine.data8(bda::video_mode), mode_before);
        EXPECT_EQ(machine.adapter.snapshot(), before);
    }
}

struct GraphicsCase {
    Adapter adapter;
    std::uint8_t mode;
    int rows;
    int columns;
};

TEST(VideoModes, GraphicsModesAreShownAsNoText) {
    // Rows and columns are still counted in characters: 480 lines / 16 give 30 rows in modes 11h
    // and 12h, 350 / 14 give 25 in 10h, and 320 pixels / 8 give 40 columns in 13h.
    const GraphicsCase cases[] = {
        {Adapter::cga, 0x06, 25, 80}, {Adapter::ega, 0x10, 25, 80},  {Adapter::vga, 0x12, 30, 80},
        {Adapter::vga, 0x13, 25, 40}, {Adapter::mcga, 0x11, 30, 80},
    };
    for (const GraphicsCase& test : cases) {
        SCOPED_TRACE(int(test.mode));
        VideoMachine machine(display_config(test.adapter));
        machine.set_mode(test.mode);
        const TextScreen screen = machine.adapter.snapshot();
        EXPECT_FALSE(screen.text_mode);
        EXPECT_FALSE(screen.cursor_visible);
        EXPECT_EQ(screen.rows, test.rows);
        EXPECT_EQ(screen.columns, test.columns);
        EXPECT_EQ(machine.video(0x0F00).al(), test.mode);
    }
}

// A 14-line font loaded the way the menu program loads one: 350 lines, mode 3 kept, then the
// glyphs for the blank up to lower-case z.
TEST(VideoFonts, UserGlyphsGoOverTheRomFontOfTheBlockWithoutRecalculation) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.put_text(colour_text, 0, 0, "HELLO");
    // The blank is character 32 and z is 122, so 122 - 32 + 1 = 91 glyphs.
    constexpr int glyphs = 91;
    constexpr int bytes = 14;
    constexpr std::uint16_t table_segment = 0x2000;
    // Each byte of the table is the low byte of its own offset, so the contents of a glyph tell
    // which part of the table it came from.
    for (int index = 0; index < glyphs * bytes; ++index) {
        machine.memory.write8(FarPtr{table_segment, std::uint16_t(index)}, std::uint8_t(index));
    }

    // Has to precede the mode set, which applies it; bit 7 in 83h then keeps HELLO in the buffer.
    machine.video(0x1201, 0x30);
    machine.set_mode(0x83);
    Registers load;
    // Function 1100h takes CX glyphs of BH bytes each from the table at ES:BP and puts them into
    // block BL, starting at character DX. 14 << 8 is 0E00h: 14 lines, block 0.
    load.ax = 0x1100;
    load.bx = bytes << 8; // block 0
    load.cx = glyphs;
    load.dx = ' ';
    load.es = table_segment;
    load.bp = 0;
    // Raised directly because video() has no way to pass ES and BP.
    machine.cpu.interrupt(video_interrupt, load);

    const TextScreen screen = machine.adapter.snapshot();
    EXPECT_EQ(screen.cells[0], (TextCell{'H', 0x07}));
    EXPECT_EQ(screen.rows, 25);
    EXPECT_EQ(machine.data16(bda::character_height), 14);
    const FontBlock& block = machine.adapter.character_generator().block(0);
    // The user glyphs lie over the ROM font: rom_font still names the one below, and loaded marks
    // the replaced characters, here 32 to 122 with the neighbours 31 and 123 left out.
    EXPECT_EQ(block.rom_font, RomFont::font_8x14);
    EXPECT_TRUE(block.loaded[' ']);
    EXPECT_TRUE(block.loaded['z']);
    EXPECT_FALSE(block.loaded[' ' - 1]);
    EXPECT_FALSE(block.loaded['z' + 1]);
    const auto glyph_a = block.glyph('A');
    // A is glyph 33 of the table and starts at byte 33 × 14 = 462, whose low byte is 206, so its
    // lines hold 206 to 219.
    const int a_index = 'A' - ' ';
    for (int line = 0; line < bytes; ++line) {
        EXPECT_EQ(glyph_a[line], std::uint8_t(a_index * bytes + line));
    }
    // A glyph in the block has room for more lines than the table supplies; the first one beyond
    // them must be zero.
    EXPECT_EQ(glyph_a[bytes], 0);

    // Every mode set puts the adapter's own font back and shows block 0; the 350 lines chosen
    // before stay chosen.
    machine.video(0x1103, 0x12);
    // The call before pointed intensity clear at block 6; this mode set has to bring it back to 0.
    machine.set_mode(0x03);
    const CharacterGenerator& fonts = machine.adapter.character_generator();
    EXPECT_EQ(fonts.block(0).rom_font, RomFont::font_8x14);
    EXPECT_TRUE(fonts.block(0).loaded.none());
    EXPECT_EQ(fonts.block_for_intensity_clear(), 0);
    EXPECT_EQ(fonts.block_for_intensity_set(), 0);
}

// The blocks hold the ROM fonts' bitmaps: the one a text mode's cells ask for after every mode
// set, and the one a ROM font load names, in the block it names.
TEST(VideoFonts, ModeSetsAndRomLoadsPutTheRomBitmapsIntoTheBlocks) {
    VideoMachine machine(display_config(Adapter::vga));
    // True if the block's A matches the one in the ROM font. A ROM font holds 256 glyphs, so its
    // size gives the height: 4096 / 256 = 16, and A, character 65, then takes bytes 1040 to 1055.
    const auto glyph_of = [&](int block, RomFont font) {
        const auto bytes = machine.adapter.character_generator().block(block).glyph('A');
        const auto rom = rom_font_bitmaps(font);
        const std::size_t height = rom.size() / 256;
        return std::equal(rom.begin() + std::ptrdiff_t('A' * height),
                          rom.begin() + std::ptrdiff_t(('A' + 1) * height), bytes.begin());
    };
    EXPECT_TRUE(glyph_of(0, RomFont::font_8x16));
    machine.video(0x1201, 0x30);
    machine.set_mode(0x03);
    EXPECT_TRUE(glyph_of(0, RomFont::font_8x14));
    // Loads the 8x16 font into block 2, named in BL, without a mode set, so block 0 should still
    // have the 8x14 font of the 350-line mode.
    machine.video(0x1104, 0x0002);
    EXPECT_TRUE(glyph_of(2, RomFont::font_8x16));
    EXPECT_TRUE(glyph_of(0, RomFont::font_8x14)) << "the other blocks keep theirs";
}

// A program that copies a ROM font finds its bitmaps where function 1130h points.
TEST(VideoFonts, RomFontsLieWhereFunction1130hPoints) {
    struct Case {
        Adapter adapter;
        std::uint8_t specifier;
        RomFont font;
    };
    for (const Case test :
         {Case{Adapter::vga, 0x06, RomFont::font_8x16},
          Case{Adapter::vga, 0x02, RomFont::font_8x14}, Case{Adapter::vga, 0x03, RomFont::font_8x8},
          Case{Adapter::ega, 0x02, RomFont::font_8x14}}) {
        SCOPED_TRACE(int(test.specifier));
        VideoMachine machine(display_config(test.adapter));
        const Registers info = machine.video(0x1130, std::uint16_t(test.specifier << 8));
        const auto rom = rom_font_bitmaps(test.font);
        // Sized to the ROM font beforehand, as the read fills the range it is given.
        std::vector<std::uint8_t> copied(rom.size());
        machine.memory.read_block(FarPtr{info.es, info.bp}, copied);
        EXPECT_TRUE(std::equal(rom.begin(), rom.end(), copied.begin()));
    }
}

struct BlockSelectCase {
    Adapter adapter;
    std::uint8_t specifier;
    int intensity_clear;
    int intensity_set;
};

TEST(VideoFonts, BlockSpecifierPicksABlockForEachIntensity) {
    // On the VGA bits 0, 1 and 4 pick the block for intensity clear, and bits 2, 3 and 5 the one
    // for intensity set. 12h has bits 1 and 4, giving 2 + 4 = 6 and 0; 2Dh has bits 0, 2, 3 and 5,
    // giving 1 and 1 + 2 + 4 = 7. Without bits 4 and 5 the same values give the EGA 2 and 0, then
    // 1 and 3.
    const BlockSelectCase cases[] = {
        {Adapter::vga, 0x00, 0, 0},
        {Adapter::vga, 0x04, 0, 1},
        {Adapter::vga, 0x12, 6, 0},
        {Adapter::vga, 0x2D, 1, 7},
        // The EGA has four blocks and no third bit in either field.
        {Adapter::ega, 0x12, 2, 0},
        {Adapter::ega, 0x2D, 1, 3},
    };
    for (const BlockSelectCase& test : cases) {
        SCOPED_TRACE(int(test.specifier));
        VideoMachine machine(display_config(test.adapter));
        machine.video(0x1103, test.specifier);
        const CharacterGenerator& fonts = machine.adapter.character_generator();
        EXPECT_EQ(fonts.block_for_intensity_clear(), test.intensity_clear);
        EXPECT_EQ(fonts.block_for_intensity_set(), test.intensity_set);
    }
}

TEST(VideoFonts, FontInformationGivesCellHeightAndRows) {
    struct Case {
        Adapter adapter;
        std::uint8_t rows_register;
    };
    // The IBM EGA BIOS reports the number of rows where the VGA reports the last row.
    for (const Case test : {Case{Adapter::vga, 24}, Case{Adapter::ega, 25}}) {
        VideoMachine machine(display_config(test.adapter));
        const Registers info = machine.video(0x1130, 0x0600);
        // CX gives the height of the font in use, not of the one BH asks for: the EGA answers 14
        // although 06h names the 8x16 font.
        EXPECT_EQ(info.cx, test.adapter == Adapter::vga ? 16 : 14);
        EXPECT_EQ(info.dl(), test.rows_register);
    }
}

} // namespace
} // namespace pc::test
