#pragma once
// The screen fonts: the 17 display fonts, each loaded into a character generator block over the
// characters from the space to z, and FLRESET, which puts the adapter's own font back. The
// library keeps no record of the font loaded: the adapter holds it until the next load or mode
// set.
#include "guest/bios_calls.hpp"
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/video_functions.hpp"

#include <cstdint>
#include <span>

namespace menulib {

struct DisplayFont {
    std::span<const std::uint8_t> glyphs; // 14 bytes a glyph, from the space on
    std::uint16_t glyph_count;
};

class FontFunctions {
  public:
    FontFunctions(guest::Processor& cpu, VideoFunctions& video) : video_(video), video_bios_(cpu) {}
    FontFunctions(const FontFunctions&) = delete;
    FontFunctions& operator=(const FontFunctions&) = delete;

    void bind(runtime::SymbolTable& symbols);

    // FLBROADWAY ... FLDIGITAL: the font at `index` of the library's list.
    template <std::size_t index> void load_font(runtime::CallContext& call);
    void flreset(runtime::CallContext& call);

    // The fonts in the order the library holds them, with their function names.
    static std::span<const DisplayFont> fonts();

  private:
    bool load(runtime::CallContext& call, const DisplayFont& font);
    bool takes_fonts() const;
    void switch_to_25_rows_of_14_lines();
    void load_glyphs(runtime::CallContext& call, const DisplayFont& font, std::uint8_t block);

    VideoFunctions& video_;
    guest::VideoBios video_bios_;
};

} // namespace menulib
