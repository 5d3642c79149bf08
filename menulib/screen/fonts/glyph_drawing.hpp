#pragma once
// Glyph tables kept as drawings that a person can read and mend: each glyph is a label line
// with its character code in two hex digits, then one line of 8 dots or hashes per scan line,
// top first, `#` a lit pixel. glyph_table turns a drawing into the table's bytes (bit 7 the
// leftmost pixel) at compile time; a drawing whose labels are out of order, whose lines are not
// 8 pixels or whose glyphs are not all there does not compile.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace menulib::fonts {

inline constexpr std::size_t glyph_rows = 14;
inline constexpr std::size_t glyph_columns = 8;

template <std::size_t glyphs> using GlyphTable = std::array<std::uint8_t, glyphs * glyph_rows>;

namespace drawing_detail {

constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::invalid_argument("a glyph label starts with two upper-case hex digits");
}

constexpr bool is_pixel_row(std::string_view line) {
    return !line.empty() && line.find_first_not_of("#.") == std::string_view::npos;
}

constexpr std::uint8_t pixel_row(std::string_view line) {
    if (line.size() != glyph_columns) {
        throw std::invalid_argument("a glyph row has 8 pixels");
    }
    std::uint8_t bits = 0;
    for (const char pixel : line) {
        bits = std::uint8_t(bits << 1 | (pixel == '#' ? 1 : 0));
    }
    return bits;
}

constexpr int label_code(std::string_view line) {
    if (line.size() < 2) {
        throw std::invalid_argument("a glyph label starts with two upper-case hex digits");
    }
    return hex_digit(line[0]) * 16 + hex_digit(line[1]);
}

} // namespace drawing_detail

// The glyphs for characters first_code, first_code + 1, ... in that order.
template <std::size_t glyphs>
constexpr GlyphTable<glyphs> glyph_table(std::string_view drawing, int first_code) {
    GlyphTable<glyphs> table{};
    std::size_t glyph = 0;
    std::size_t row = glyph_rows; // no glyph open yet
    while (!drawing.empty()) {
        const std::size_t end = drawing.find('\n');
        const std::string_view line = drawing.substr(0, end);
        drawing = end == std::string_view::npos ? std::string_view{} : drawing.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        if (drawing_detail::is_pixel_row(line)) {
            if (row == glyph_rows) {
                throw std::invalid_argument("a glyph has 14 rows after its label");
            }
            table[(glyph - 1) * glyph_rows + row++] = drawing_detail::pixel_row(line);
            continue;
        }
        if (row != glyph_rows || glyph == glyphs ||
            drawing_detail::label_code(line) != first_code + int(glyph)) {
            throw std::invalid_argument(
                "glyphs follow one another in character order, 14 rows each");
        }
        ++glyph;
        row = 0;
    }
    if (glyph != glyphs || row != glyph_rows) {
        throw std::invalid_argument("the drawing holds every glyph of the table");
    }
    return table;
}

} // namespace menulib::fonts
