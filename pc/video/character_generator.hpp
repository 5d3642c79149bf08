#pragma once
// Character generator memory of the EGA, VGA and MCGA: blocks of 256 glyphs, 32 bytes a glyph
// (one byte per scan line, bit 7 the leftmost pixel), and the character map select register
// that picks the block shown for characters whose attribute has bit 3 clear and the one for
// bit 3 set. A block holds the bitmaps that the screen picture is drawn from, and records which
// ROM font was copied into it and which glyphs a program has loaded over it since.
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {

enum class RomFont : std::uint8_t { none, font_8x8, font_8x14, font_8x16 };

struct FontBlock {
    static constexpr int glyph_count = 256;
    static constexpr int glyph_bytes = 32;

    RomFont rom_font = RomFont::none;
    std::bitset<glyph_count> loaded; // glyphs a program loaded over the ROM font
    std::array<std::uint8_t, glyph_count * glyph_bytes> glyphs{};

    std::span<const std::uint8_t> glyph(int character) const {
        return std::span(glyphs).subspan(std::size_t(character) * glyph_bytes, glyph_bytes);
    }
};

class CharacterGenerator {
  public:
    // At least one block: the MDA's and CGA's character ROM is a single fixed block.
    CharacterGenerator(int blocks, std::uint8_t select_mask);

    // Blocks are numbered modulo the blocks the memory holds, as its address lines decode them.
    const FontBlock& block(int number) const { return blocks_[wrapped(number)]; }

    void load_rom_font(int block, RomFont font);
    // Glyphs of bytes_per_glyph bytes each from table, for characters first, first + 1, ...;
    // the characters beyond 255 and the bytes beyond a glyph's 32 are dropped.
    void load_glyphs(int block, int first, int bytes_per_glyph,
                     std::span<const std::uint8_t> table);

    void select(std::uint8_t map_select) { map_select_ = map_select & select_mask_; }
    std::uint8_t map_select() const { return map_select_; }
    int block_for_intensity_clear() const;
    int block_for_intensity_set() const;

  private:
    std::size_t wrapped(int number) const;

    std::vector<FontBlock> blocks_;
    std::uint8_t select_mask_;
    std::uint8_t map_select_ = 0;
};

} // namespace pc
