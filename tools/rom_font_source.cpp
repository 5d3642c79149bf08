// Writes the C++ source of the adapters' ROM fonts at build time, from the console fonts of
// Debian's console-data (PSF version 1, gzip-compressed): default8x16 is code page 437 as it
// is; the 8 x 14 and 8 x 8 fonts are the code page 865 ones, which differ from 437 only at
// 9Bh, 9Dh and AFh, drawn here as 437 has them.
//
//   rom-font-source FONT_8x16 FONT_8x14 FONT_8x8 OUTPUT
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

constexpr int glyph_count = 256;
constexpr std::uint8_t psf1_magic_0 = 0x36;
constexpr std::uint8_t psf1_magic_1 = 0x04;
constexpr std::size_t psf1_header_bytes = 4;
// Index of the header byte that holds the bytes per glyph, which at 8 dots a line is the height.
constexpr std::size_t psf1_height_byte = 3;

// One whole glyph to put in place of the font's own. `rows` must have exactly as many bytes as the
// font has lines, top line first, because apply() copies all of them without checking.
struct Override {
    std::uint8_t character;
    std::vector<std::uint8_t> rows;
};

// Cent, yen and the right guillemet of code page 437.
const std::vector<Override> overrides_8x14{
    {0x9B, {0x00, 0x18, 0x18, 0x7E, 0xC3, 0xC0, 0xC0, 0xC3, 0x7E, 0x18, 0x18, 0x00, 0x00, 0x00}},
    {0x9D, {0x00, 0x00, 0xC3, 0x66, 0x3C, 0x18, 0xFF, 0x18, 0xFF, 0x18, 0x18, 0x00, 0x00, 0x00}},
    {0xAF, {0x00, 0x00, 0x00, 0x00, 0xD8, 0x6C, 0x36, 0x6C, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
const std::vector<Override> overrides_8x8{
    {0x9B, {0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}},
    {0x9D, {0xC3, 0x66, 0x3C, 0xFF, 0x18, 0xFF, 0x18, 0x18}},
    {0xAF, {0x00, 0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00}},
};

// Returns the whole unpacked file. gzread() gives the byte count, 0 at the end and -1 on error; it
// also passes a file that isn't compressed through unchanged.
std::vector<std::uint8_t> read_gzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error(path + ": cannot open (install console-data)");
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    int read = 0;
    while ((read = gzread(file, chunk.data(), unsigned(chunk.size()))) > 0) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
    }
    // The result is kept so that the file is closed before the exception leaves the function.
    const bool failed = read < 0;
    gzclose(file);
    if (failed) {
        throw std::runtime_error(path + ": not a readable gzip file");
    }
    return bytes;
}

// Returns only the bitmaps, `height` bytes for each of the 256 characters in code order, so that a
// glyph starts at character * height.
std::vector<std::uint8_t> read_font(const std::string& path, std::size_t height) {
    const std::vector<std::uint8_t> file = read_gzip(path);
    // The size is tested first, as the tests after it index into the header.
    if (file.size() < psf1_header_bytes || file[0] != psf1_magic_0 || file[1] != psf1_magic_1) {
        throw std::runtime_error(path + ": not a PSF 1 font");
    }
    // A file may be longer than needed: for height 16 it must have 4 + 4096 bytes, and what
    // follows them, such as a Unicode table, is dropped by the return below.
    if (file[psf1_height_byte] != height ||
        file.size() < psf1_header_bytes + glyph_count * height) {
        throw std::runtime_error(path + ": not a font of 256 glyphs " + std::to_string(height) +
                                 " lines high");
    }
    return {file.begin() + psf1_header_bytes,
            file.begin() + std::ptrdiff_t(psf1_header_bytes + glyph_count * height)};
}

// Overwrites glyphs in place and leaves the font's size as it was. In the 8 x 14 font, character
// 9Bh (155) takes bytes 2170 to 2183. `height` must be the one the font was read with, or the rows
// land across other glyphs.
void apply(std::vector<std::uint8_t>& font, std::size_t height,
           const std::vector<Override>& overrides) {
    for (const Override& glyph : overrides) {
        std::copy(glyph.rows.begin(), glyph.rows.end(),
                  font.begin() + std::ptrdiff_t(glyph.character * height));
    }
}

// Writes a complete array definition, 16 bytes to a line. The size in its type comes from the
// data: 256 * 14 = 3584 for the 8 x 14 font. The comma after the last byte is valid in an
// initializer.
void write_array(std::ostream& out, std::string_view name, const std::vector<std::uint8_t>& font) {
    out << "const std::array<std::uint8_t, " << font.size() << "> " << name << "{";
    for (std::size_t index = 0; index < font.size(); ++index) {
        // "0xFF," and its terminating zero take 6 of the 8 characters.
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X,", font[index]);
        out << (index % 16 == 0 ? "\n    " : " ") << byte;
    }
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: rom-font-source FONT_8x16 FONT_8x14 FONT_8x8 OUTPUT\n";
        return 64;
    }
    try {
        // All three fonts are read and patched before the output is opened, so a missing or wrong
        // font leaves an earlier output file untouched.
        const std::vector<std::uint8_t> font_8x16 = read_font(argv[1], 16);
        std::vector<std::uint8_t> font_8x14 = read_font(argv[2], 14);
        std::vector<std::uint8_t> font_8x8 = read_font(argv[3], 8);
        apply(font_8x14, 14, overrides_8x14);
        apply(font_8x8, 8, overrides_8x8);
        std::ofstream out(argv[4], std::ios::trunc);
        out << "// Generated at build time by rom-font-source from console-data's fonts.\n"
               "#include \"pc/video/rom_fonts.hpp\"\n\nnamespace pc::rom_font_data {\n\n";
        write_array(out, "font_8x8", font_8x8);
        write_array(out, "font_8x14", font_8x14);
        write_array(out, "font_8x16", font_8x16);
        out << "} // namespace pc::rom_font_data\n";
        if (!out) {
            throw std::runtime_error(std::string(argv[4]) + ": cannot write");
        }
    } catch (const std::exception& error) {
        std::cerr << "rom-font-source: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
