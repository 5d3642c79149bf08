// The screen fonts: what the loaders refuse, how they bring the screen to 25 rows of 14-line
// cells, which glyphs they replace, and FLRESET on each adapter.
#include "library_fixture.hpp"
#include "menulib/screen/font_functions.hpp"
#include "pc/video/rom_fonts.hpp"
#include "pc/video/video_adapter.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::integer;
using testing_support::InterruptSpy;
using testing_support::LibraryOnMachine;
using testing_support::machine_with;

// The tests call the FL functions by name on an emulated machine and check three things: the
// logical result, the video BIOS calls recorded by an InterruptSpy on interrupt 10h, and the
// glyphs that end up in the character generator. Expected shapes come from the library's own
// tables through table_glyph and from the ROM font through rom_glyph_8x14. A spy is set up after
// the FontLibrary and any preparing call, so that call 0 is the first one made by the function
// under test.
constexpr const char* font_names[] = {
    "FLBROADWAY", "FLAVANTGRD", "FLBAUHAUS", "FLBODONI",  "FLSCRIPT1", "FLSCRIPT2",
    "FLCALLIGRA", "FLGARAMOND", "FLLEGEND",  "FLPERCY",   "FLROMANY",  "FLCOMPUTER",
    "FLOLDENG",   "FLITALIC1",  "FLITALIC2", "FLPARKAVE", "FLDIGITAL"};
// Index of FLBODONI in font_names. The names must stand in the order of FontFunctions::fonts(),
// because one number picks both the function to call and the table to compare with.
constexpr int bodoni = 3;
constexpr std::size_t glyph_rows = 14;
constexpr std::uint16_t heap_segment = 0x5000;
// Counted in paragraphs of 16 bytes, so the heap is 0x1000 * 16 = 65536 bytes from 5000:0000.
constexpr std::uint16_t heap_paragraphs = 0x1000;

// The library with the run time's heap, which the loaders take their table's copy from.
class FontLibrary : public LibraryOnMachine {
  public:
    explicit FontLibrary(pc::Adapter adapter)
        : LibraryOnMachine(machine_with(adapter, adapter == pc::Adapter::mda)) {
        // The heap is assigned before start(), so it is in place for every call a test makes.
        runtime.allocator().assign(heap_segment, heap_paragraphs);
        start();
    }
    // Calls a function that must return a logical. The expectation does not stop the test, so the
    // type is asked again before as_logical(); another type yields false and is still reported as
    // a failure.
    bool logical(std::string_view name, std::vector<runtime::Value> arguments = {}) {
        const runtime::Value result = call_function(name, std::move(arguments));
        EXPECT_TRUE(result.is_logical()) << name;
        return result.is_logical() && result.as_logical();
    }
    const pc::CharacterGenerator& generator() { return machine.video().character_generator(); }
    // The block counts from 0 here but from 1 in the FL functions' argument, so block 3 of a call
    // is glyph(2, ...). The result is cut to 14 rows to compare directly with the table glyphs.
    std::vector<std::uint8_t> glyph(int block, int character) {
        const auto bytes = generator().block(block).glyph(character);
        return {bytes.begin(), bytes.begin() + glyph_rows};
    }
    // The BIOS data area keeps the height of a character cell in scan lines at 0040:0085.
    std::uint8_t character_height() { return memory().read8(pc::FarPtr{0x40, 0x85}); }
};

// The tables begin at the space, so 'A' starts at byte (65 - 32) * 14 = 462. The character must
// lie within the font's table: 'z' is past the end for font 1, which has 90 glyphs.
std::vector<std::uint8_t> table_glyph(int font, int character) {
    const DisplayFont& table = FontFunctions::fonts()[std::size_t(font)];
    const auto first = table.glyphs.begin() + std::ptrdiff_t((character - ' ') * glyph_rows);
    return {first, first + glyph_rows};
}

// The ROM font begins at character 0, so no space is subtracted: 'A' starts at byte 65 * 14 = 910.
std::vector<std::uint8_t> rom_glyph_8x14(int character) {
    const auto first = pc::rom_font_bitmaps(pc::RomFont::font_8x14).begin() +
                       std::ptrdiff_t(character * glyph_rows);
    return {first, first + glyph_rows};
}

TEST(FontTables, HoldTheSpaceToZAndTheBroadwayA) {
    // This must stop the test when it fails, because the loop uses the same index for font_names.
    ASSERT_EQ(FontFunctions::fonts().size(), std::size(font_names));
    for (std::size_t font = 0; font < FontFunctions::fonts().size(); ++font) {
        const DisplayFont& table = FontFunctions::fonts()[font];
        SCOPED_TRACE(font_names[font]);
        // Space to z is 122 - 32 + 1 = 91 glyphs. Font 1, FLAVANTGRD, ends one earlier, at y.
        EXPECT_EQ(table.glyph_count, font == 1 ? 90 : 91);
        EXPECT_EQ(table.glyphs.size(), table.glyph_count * glyph_rows);
        EXPECT_EQ(table_glyph(int(font), ' '), std::vector<std::uint8_t>(glyph_rows, 0));
    }
    EXPECT_EQ(table_glyph(0, 'A'),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x10, 0x38, 0x6C, 0xCE, 0x8E, 0xFE, 0x8E, 0x8E,
                                         0x8E, 0x00, 0x00, 0x00}));
}

struct RefusalCase {
    const char* what;
    pc::Adapter adapter;
    std::vector<runtime::Value> arguments;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

class FontRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(FontRefusal, ReturnsFalseAndCallsNoBios) {
    const RefusalCase& c = GetParam();
    FontLibrary library(c.adapter);
    InterruptSpy video(library, 0x10);
    EXPECT_FALSE(library.logical("FLBODONI", c.arguments));
    // The result alone would not show a loader that changes the mode first and refuses afterwards;
    // an empty call list does.
    EXPECT_TRUE(video.calls.empty()) << "nothing changed";
}

// The adapter cases pass no block, and the same call succeeds on a VGA, so the adapter alone
// causes the refusal. The block cases use a VGA, so there the argument alone causes it.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FontRefusal,
    testing::Values(RefusalCase{"CGA", pc::Adapter::cga, {}},
                    RefusalCase{"MDA", pc::Adapter::mda, {}},
                    RefusalCase{"no adapter recognised", pc::Adapter::none, {}},
                    RefusalCase{"block 0", pc::Adapter::vga, {integer(0)}},
                    RefusalCase{"block 5", pc::Adapter::vga, {integer(5)}},
                    RefusalCase{"NIL reads as block 0", pc::Adapter::vga, {runtime::Value{}}}));

TEST(FontLoad, OnA400LineVgaSwitchesTo350LinesKeepingTheText) {
    FontLibrary library(pc::Adapter::vga);
    library.machine.video().set_cell(3, 5, {'W', 0x1E});
    InterruptSpy video(library, 0x10);
    EXPECT_TRUE(library.logical("FLBODONI"));
    // Stops the test before the indexing below. Further calls may follow these three, and their
    // number is left open.
    ASSERT_GE(video.calls.size(), 3u);
    // Function 12h with BL 30h selects 350 scan lines, which take effect at the next mode set, so
    // this call has to come before the mode. 350 lines divided by 14 give the 25 rows.
    EXPECT_EQ(video.calls[0].registers.ax, 0x1201);
    EXPECT_EQ(video.calls[0].registers.bl(), 0x30);
    // Bit 7 of the mode number keeps the video memory, hence 0x83 for mode 3. The cell written
    // before the load depends on it.
    EXPECT_EQ(video.calls[1].registers.ax, 0x0083) << "mode 3 without clearing";
    const pc::Registers& load = video.calls[2].registers;
    EXPECT_EQ(load.ax, 0x1100);
    // BH holds the bytes per glyph, 0Eh = 14, and BL the block counted from 0. With CX = 91 and DX
    // = 32 the load covers characters 32 to 122.
    EXPECT_EQ(load.bx, 0x0E00) << "14 bytes a glyph into block 1";
    EXPECT_EQ(load.cx, 91);
    EXPECT_EQ(load.dx, 32);

    EXPECT_EQ(library.machine.video().cell(3, 5), (pc::TextCell{'W', 0x1E}));
    EXPECT_EQ(library.character_height(), 14);
    EXPECT_EQ(library.number("MAXROW"), 24);
    EXPECT_EQ(library.library.video().state().mouse_cell_width, 8);
    EXPECT_EQ(library.glyph(0, 'W'), table_glyph(bodoni, 'W'));
}

// The character is written after SETMODE, so only the font load stands between it and the last
// check. Row 0 is on the screen both with 50 rows and with 25.
TEST(FontLoad, From50RowsComesBackTo25RowsKeepingTheTopOfTheText) {
    FontLibrary library(pc::Adapter::vga);
    library.call_function("SETMODE", {integer(50)});
    library.machine.video().set_cell(0, 0, {'K', 0x07});
    EXPECT_TRUE(library.logical("FLBODONI"));
    EXPECT_EQ(library.number("MAXROW"), 24);
    EXPECT_EQ(library.library.video().state().rows, 25);
    EXPECT_EQ(library.machine.video().cell(0, 0), (pc::TextCell{'K', 0x07}));
}

TEST(FontLoad, OnAScreenAlready25RowsOf14LinesLoadsAtOnce) {
    FontLibrary library(pc::Adapter::ega);
    InterruptSpy video(library, 0x10);
    EXPECT_TRUE(library.logical("FLBROADWAY"));
    ASSERT_FALSE(video.calls.empty());
    // The glyph load is the very first call: no scan line selection or mode set comes before it,
    // unlike on the VGA.
    EXPECT_EQ(video.calls[0].registers.ax, 0x1100);
    EXPECT_EQ(library.glyph(0, 'A'), table_glyph(0, 'A'));
}

TEST(FontLoad, TakesTheLowByteOfTheBlock) {
    FontLibrary library(pc::Adapter::vga);
    // 257 is 0x101, whose low byte is 1. A range check on the whole number would refuse it.
    EXPECT_TRUE(library.logical("FLBODONI", {integer(257)}));
    EXPECT_EQ(library.glyph(0, 'A'), table_glyph(bodoni, 'A')) << "257 is block 1";

    EXPECT_TRUE(library.logical("FLBROADWAY", {integer(3)}));
    EXPECT_EQ(library.glyph(2, 'A'), table_glyph(0, 'A')) << "block 3";
    // Loading into block 3 must leave the generator's block 0 alone, so Bodoni from the first call
    // is still there.
    EXPECT_EQ(library.glyph(0, 'A'), table_glyph(bodoni, 'A')) << "the shown block kept";
}

// Every font replaces exactly its own characters: the control characters, the braces, the bar,
// the tilde and the upper half (the frame characters) keep the shapes loaded before.
TEST(FontLoad, ReplacesOnlyTheSpaceToZ) {
    // One machine serves all the fonts, so each load lands on top of the one before, and a
    // character overwritten by any font would show in the later rounds too.
    FontLibrary library(pc::Adapter::ega);
    for (int font = 0; font < int(std::size(font_names)); ++font) {
        SCOPED_TRACE(font_names[font]);
        EXPECT_TRUE(library.logical(font_names[font]));
        // FLAVANTGRD's z meets neither branch below: it is outside that font's table, yet no
        // longer the ROM's shape, because FLBROADWAY has already replaced it.
        const int last = font == 1 ? 'y' : 'z';
        for (int character = 0; character < 256; ++character) {
            if (character >= ' ' && character <= last) {
                ASSERT_EQ(library.glyph(0, character), table_glyph(font, character)) << character;
            } else if (character != 'z') {
                ASSERT_EQ(library.glyph(0, character), rom_glyph_8x14(character)) << character;
            }
        }
    }
    // FLAVANTGRD leaves z as the font before it drew it.
    EXPECT_TRUE(library.logical("FLBROADWAY"));
    EXPECT_TRUE(library.logical("FLAVANTGRD"));
    // Table 0 is FLBROADWAY and table 1 FLAVANTGRD: z comes from the earlier load, y from the
    // later one.
    EXPECT_EQ(library.glyph(0, 'z'), table_glyph(0, 'z'));
    EXPECT_EQ(library.glyph(0, 'y'), table_glyph(1, 'y'));
}

TEST(FontLoad, GivesItsTableBackToTheHeap) {
    FontLibrary library(pc::Adapter::vga);
    // Read after the heap is assigned, so only the load lies between the two readings. A table
    // copy of 91 * 14 = 1274 bytes left allocated would make the second one smaller.
    const std::uint32_t free_before = library.runtime.allocator().free_bytes();
    EXPECT_TRUE(library.logical("FLDIGITAL"));
    EXPECT_EQ(library.runtime.allocator().free_bytes(), free_before);
}

// The two AX values are those expected in the first and third BIOS calls of FLRESET; the font and
// height are the state expected afterwards.
struct ResetCase {
    const char* what;
    pc::Adapter adapter;
    std::uint16_t scan_lines_ax;
    std::uint16_t font_ax;
    pc::RomFont font;
    int height;
};

void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << c.what;
}

class FontReset : public testing::TestWithParam<ResetCase> {};

TEST_P(FontReset, PutsTheRomFontIntoBlock1AndShowsIt) {
    const ResetCase& c = GetParam();
    FontLibrary library(c.adapter);
    // A library font is loaded first, so that the reset has replaced glyphs to undo.
    EXPECT_TRUE(library.logical("FLBODONI"));
    library.machine.video().set_cell(0, 0, {'Q', 0x07});
    InterruptSpy video(library, 0x10);
    EXPECT_TRUE(library.logical("FLRESET"));
    ASSERT_GE(video.calls.size(), 4u);
    EXPECT_EQ(video.calls[0].registers.ax, c.scan_lines_ax);
    // Mode 3 without bit 7 clears the screen, so the Q written above must be gone at the end,
    // unlike with the loaders' mode 0x83.
    EXPECT_EQ(video.calls[1].registers.ax, 0x0003);
    EXPECT_EQ(video.calls[2].registers.ax, c.font_ax);
    EXPECT_EQ(video.calls[2].registers.bl(), 0);
    // Function 1103h chooses the block shown, so it follows the load that fills block 0.
    EXPECT_EQ(video.calls[3].registers.ax, 0x1103);
    EXPECT_EQ(video.calls[3].registers.bl(), 0);

    const pc::CharacterGenerator& generator = library.generator();
    EXPECT_EQ(generator.block(0).rom_font, c.font);
    // No character of the block may still be marked as loaded over the ROM font.
    EXPECT_TRUE(generator.block(0).loaded.none());
    EXPECT_EQ(generator.block_for_intensity_clear(), 0);
    EXPECT_EQ(library.character_height(), c.height);
    EXPECT_EQ(library.machine.video().cell(0, 0).character, ' ') << "mode 3 clears the screen";
    EXPECT_EQ(library.number("MAXROW"), 24);
}

// Both kinds reach 25 rows: the EGA with 350 / 14, the VGA and MCGA with 400 / 16. That is why
// MAXROW is 24 in each case.
INSTANTIATE_TEST_SUITE_P(
    Adapters, FontReset,
    testing::Values(ResetCase{"EGA", pc::Adapter::ega, 0x1201, 0x1101, pc::RomFont::font_8x14, 14},
                    ResetCase{"VGA", pc::Adapter::vga, 0x1202, 0x1104, pc::RomFont::font_8x16, 16},
                    ResetCase{"MCGA", pc::Adapter::mcga, 0x1202, 0x1104, pc::RomFont::font_8x16,
                              16}));

TEST(FontReset, RefusesAdaptersWithoutLoadableFonts) {
    // Every adapter gets a fresh machine and spy, so a call made on one cannot be counted for
    // another.
    for (const pc::Adapter adapter : {pc::Adapter::mda, pc::Adapter::cga, pc::Adapter::none}) {
        FontLibrary library(adapter);
        InterruptSpy video(library, 0x10);
        EXPECT_FALSE(library.logical("FLRESET"));
        EXPECT_TRUE(video.calls.empty());
    }
}

} // namespace
} // namespace menulib
