/*
 * Loads display fonts into the adapter's character generator and puts the adapter's own font back,
 * through the video BIOS. Each font's bound name reaches load_font, which picks the font from one
 * table and passes it to load; flreset goes the other way. Both ask takes_fonts first and answer
 * .F. on an adapter that cannot load fonts, leaving the screen as it was. On success both end in
 * video_.reinitialise, after the BIOS has changed the font and perhaps the mode.
 */
#include "menulib/screen/font_functions.hpp"

#include "guest/bios.hpp"
#include "menulib/screen/fonts/font_tables.hpp"
#include "runtime/runtime.hpp"

#include <array>

namespace menulib {

namespace {

namespace generator = guest::character_generator;

constexpr std::uint8_t bytes_per_glyph = fonts::glyph_rows;
constexpr std::uint8_t default_block = 1;
constexpr std::uint8_t last_block = 4;
constexpr std::uint16_t font_rows = 25;
constexpr std::uint16_t font_columns = 80;
constexpr std::uint16_t font_character_height = 14;
// The block named in the call, 1 to 4, is the generator's block number plus one.
constexpr std::uint8_t first_block = 0;
// The character map select that shows the first block for both character sets.
constexpr std::uint8_t first_block_select = 0;

template <std::size_t bytes>
constexpr DisplayFont font_of(const std::array<std::uint8_t, bytes>& table) {
    // A table holds glyph_rows bytes for each character, one byte a row, so its size gives the
    // glyph count.
    return {table, std::uint16_t(bytes / fonts::glyph_rows)};
}

// The place in this list is the index of load_font: entry 0 is what FLBROADWAY loads, entry 16
// what FLDIGITAL loads. An entry moved here without its row in font_functions makes a function
// load another font.
const std::array<DisplayFont, 17> display_fonts{
    font_of(fonts::broadway),    font_of(fonts::avant_garde), font_of(fonts::bauhaus),
    font_of(fonts::bodoni),      font_of(fonts::script1),     font_of(fonts::script2),
    font_of(fonts::calligraphy), font_of(fonts::garamond),    font_of(fonts::legend),
    font_of(fonts::percy),       font_of(fonts::romany),      font_of(fonts::computer),
    font_of(fonts::old_english), font_of(fonts::italic1),     font_of(fonts::italic2),
    font_of(fonts::park_avenue), font_of(fonts::digital)};

constexpr std::array<host::NamedFunction<FontFunctions>, 18> font_functions{{
    {"FLBROADWAY", &FontFunctions::load_font<0>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLAVANTGRD", &FontFunctions::load_font<1>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLBAUHAUS", &FontFunctions::load_font<2>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLBODONI", &FontFunctions::load_font<3>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLSCRIPT1", &FontFunctions::load_font<4>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLSCRIPT2", &FontFunctions::load_font<5>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLCALLIGRA", &FontFunctions::load_font<6>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLGARAMOND", &FontFunctions::load_font<7>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLLEGEND", &FontFunctions::load_font<8>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLPERCY", &FontFunctions::load_font<9>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLROMANY", &FontFunctions::load_font<10>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLCOMPUTER", &FontFunctions::load_font<11>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLOLDENG", &FontFunctions::load_font<12>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLITALIC1", &FontFunctions::load_font<13>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLITALIC2", &FontFunctions::load_font<14>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLPARKAVE", &FontFunctions::load_font<15>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLDIGITAL", &FontFunctions::load_font<16>, "[nBlock]",
     "loads its display font (into block 1 unless nBlock); .T. when it could"},
    {"FLRESET", &FontFunctions::flreset, "",
     "puts the adapter's own font back (and clears the screen); .T. when it could"},
}};
// Stops the build on a name over the run time's ten significant characters; FLCALLIGRA uses all
// ten. A row left out of the 18 would have an empty name and fail here too.
static_assert(host::all_library_names(font_functions));

} // namespace

std::span<const DisplayFont> FontFunctions::fonts() {
    return display_fonts;
}

// The bound calls hold a reference to this object, so it must outlive their use through the symbol
// table.
void FontFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the font functions", *this, font_functions);
}

// The font is a template argument because a table row holds a plain member function that takes the
// call and nothing else.
template <std::size_t index> void FontFunctions::load_font(runtime::CallContext& call) {
    call._retl(load(call, display_fonts[index]) ? 1 : 0);
}

// Fonts need the EGA's, VGA's or MCGA's loadable character generator.
bool FontFunctions::takes_fonts() const {
    // A range test that leans on the order of the adapter codes: ega itself passes, pga does not.
    const std::uint16_t adapter = video_.state().adapter;
    return adapter >= adapter_code::ega && adapter < adapter_code::pga;
}

bool FontFunctions::load(runtime::CallContext& call, const DisplayFont& font) {
    const std::uint8_t block =
        host::argument_count(call) == 0 ? default_block : std::uint8_t(call._parni(1));
    // Tested before the adapter is touched: blocks 0 and 5 are refused, 1 to 4 pass.
    if (!takes_fonts() || block == 0 || block > last_block || font.glyph_count == 0) {
        return false;
    }
    const VideoState& state = video_.state();
    // One difference is enough: 80 by 25 with 16-line cells changes the mode, with 14-line cells
    // it does not.
    if (state.rows != font_rows || state.columns != font_columns ||
        state.character_height != font_character_height) {
        switch_to_25_rows_of_14_lines();
    }
    video_.wait_for_vertical_retrace();
    load_glyphs(call, font, std::uint8_t(block - 1));
    video_.reinitialise();
    return true;
}

// 350 scan lines give 25 rows of 14-line cells; the mode set keeps the text on the screen.
void FontFunctions::switch_to_25_rows_of_14_lines() {
    video_.wait_for_vertical_retrace();
    // The BIOS applies the scan line choice at the next mode set, so this call must come first.
    video_bios_.select_scan_lines(guest::alternate_select::scan_lines_350);
    video_bios_.set_mode(guest::video_mode::colour_text_80 | guest::video_mode::keep_memory);
}

// The table goes to the BIOS in the program's own memory, as ES:BP, and is given back after.
void FontFunctions::load_glyphs(runtime::CallContext& call, const DisplayFont& font,
                                std::uint8_t block) {
    runtime::Runtime& runtime = call.runtime();
    const guest::FarPtr table = runtime.allocator().allocate(std::uint32_t(font.glyphs.size()));
    runtime.cpu().write_block(table, font.glyphs);
    video_bios_.load_user_font(table, font.glyph_count, fonts::first_character, bytes_per_glyph,
                               block);
    // The BIOS has copied the glyphs into the generator's memory by now, so the buffer is no
    // longer needed.
    runtime.allocator().release(table);
}

// The EGA's own font is 8 x 14 on 350 lines; the VGA's and MCGA's 8 x 16 on 400. Mode 3 clears
// the screen.
void FontFunctions::flreset(runtime::CallContext& call) {
    if (!takes_fonts()) {
        call._retl(0);
        return;
    }
    // One test decides both the scan lines and the ROM font, which must agree to give 25 rows: 350
    // / 14 or 400 / 16.
    const bool ega = video_.state().adapter == adapter_code::ega;
    video_.wait_for_vertical_retrace();
    video_bios_.select_scan_lines(ega ? guest::alternate_select::scan_lines_350
                                      : guest::alternate_select::scan_lines_400);
    video_bios_.set_mode(guest::video_mode::colour_text_80);
    // The mode set sets the display timing anew, so the font load waits for a retrace of its own.
    video_.wait_for_vertical_retrace();
    video_bios_.character_generator(
        ega ? generator::load_rom_8x14_font : generator::load_rom_8x16_font, first_block);
    // The load above fills a block, while this call chooses the block shown; both name the
    // generator's block 0.
    video_bios_.character_generator(generator::select_blocks, first_block_select);
    video_.reinitialise();
    call._retl(1);
}

} // namespace menulib
