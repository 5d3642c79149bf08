/*
 * Holds glyph bitmaps in font blocks and works out which block each state of attribute bit 3
 * selects. Both loads fill fixed slots of glyph_bytes a character, whatever the font's height, so
 * a glyph's place depends on its code alone. Block numbers pass through wrapped before they index
 * blocks_.
 */
#include "pc/video/character_generator.hpp"

#include "pc/video/rom_fonts.hpp"

#include <algorithm>

namespace pc {

namespace {
// Map select fields: bits 0, 1 and 4 for attribute bit 3 clear, bits 2, 3 and 5 for it set
// (the third bit of each only on the VGA, which has eight blocks).
constexpr std::uint8_t low_pair = 0x03;
constexpr int high_bit_of_clear = 4;
constexpr int high_bit_of_set = 5;
constexpr int pair_of_set = 2;

int decode_map(std::uint8_t select, int pair_shift, int high_bit) {
    // Select 23h gives 3 for the clear field (pair 3, bit 4 clear) and 4 for the set field (pair
    // 0, bit 5 set).
    return (select >> pair_shift & low_pair) | (select >> high_bit & 1) << 2;
}
} // namespace

// At least one block is kept even when 0 are asked for, because wrapped divides by their number.
CharacterGenerator::CharacterGenerator(int blocks, std::uint8_t select_mask)
    : blocks_(std::size_t(std::max(blocks, 1))), select_mask_(select_mask) {}

void CharacterGenerator::load_rom_font(int block, RomFont font) {
    FontBlock& target = blocks_[wrapped(block)];
    target.rom_font = font;
    target.loaded.reset();
    // Clearing first leaves blank rows below a font shorter than the slot.
    target.glyphs.fill(0);
    const std::span<const std::uint8_t> bitmaps = rom_font_bitmaps(font);
    const std::size_t height = bitmaps.size() / FontBlock::glyph_count;
    for (std::size_t character = 0; character < FontBlock::glyph_count && height > 0; ++character) {
        std::copy_n(bitmaps.begin() + std::ptrdiff_t(character * height), height,
                    target.glyphs.begin() + std::ptrdiff_t(character * FontBlock::glyph_bytes));
    }
}

void CharacterGenerator::load_glyphs(int block, int first, int bytes_per_glyph,
                                     std::span<const std::uint8_t> table) {
    if (bytes_per_glyph <= 0 || first < 0) {
        return;
    }
    FontBlock& target = blocks_[wrapped(block)];
    const std::size_t stride = std::size_t(bytes_per_glyph);
    // Rows beyond the slot are dropped, while stride still steps over them in the table.
    const std::size_t kept = std::min(stride, std::size_t(FontBlock::glyph_bytes));
    // Just whole glyphs are taken: 30 bytes at 14 each load two and leave 2 bytes unused.
    for (std::size_t glyph = 0; (glyph + 1) * stride <= table.size(); ++glyph) {
        const std::size_t character = std::size_t(first) + glyph;
        if (character >= FontBlock::glyph_count) {
            break;
        }
        auto destination =
            target.glyphs.begin() + std::ptrdiff_t(character * FontBlock::glyph_bytes);
        std::fill_n(destination, FontBlock::glyph_bytes, std::uint8_t{0});
        std::copy_n(table.begin() + std::ptrdiff_t(glyph * stride), kept, destination);
        target.loaded.set(character);
    }
}

int CharacterGenerator::block_for_intensity_clear() const {
    return int(wrapped(decode_map(map_select_, 0, high_bit_of_clear)));
}

int CharacterGenerator::block_for_intensity_set() const {
    return int(wrapped(decode_map(map_select_, pair_of_set, high_bit_of_set)));
}

std::size_t CharacterGenerator::wrapped(int number) const {
    return std::size_t(number) % blocks_.size();
}

} // namespace pc
