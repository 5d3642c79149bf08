// The services that came with the EGA and the PS/2: blink or intensity, the character
// generator, alternate select and the display combination.
#include "pc/video/rom_fonts.hpp"
#include "pc/video/video_adapter.hpp"
#include "pc/video/video_bios.hpp"
#include "pc/video/video_bios_data.hpp"
#include "pc/video/video_ports.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace pc {

namespace {

constexpr std::uint8_t intensity_choice = 0;
constexpr std::uint8_t blink_choice = 1;
constexpr int glyphs_per_block = FontBlock::glyph_count;
// Function 1130h, BH: the two font vectors, then the ROM's fonts.
namespace font_pointer {
inline constexpr std::uint8_t graphics_font_vector = 0x00; // interrupt 1Fh, characters 80h-FFh
inline constexpr std::uint8_t font_vector = 0x01;          // interrupt 43h
inline constexpr std::uint8_t first_rom_font = 0x02;
} // namespace font_pointer
constexpr std::uint8_t graphics_font_interrupt = 0x1F;
constexpr std::uint8_t font_interrupt = 0x43;
constexpr std::array rom_font_offsets{
    video_rom::font_8x14,           video_rom::font_8x8,
    video_rom::font_8x8_upper_half, video_rom::font_9x14_alternates,
    video_rom::font_8x16,           video_rom::font_9x16_alternates};
// What function 12h leaves in AL when it has done its work.
constexpr std::uint8_t alternate_select_done = 0x12;
constexpr std::uint8_t no_alternate_display = 0x00;
constexpr std::uint8_t two_bits = 0x03;
constexpr int nibble = 4;
constexpr std::uint8_t low_nibble = 0x0F;

namespace scan_line_choice {
inline constexpr std::uint8_t lines_200 = 0;
inline constexpr std::uint8_t lines_350 = 1;
inline constexpr std::uint8_t lines_400 = 2;
} // namespace scan_line_choice

std::uint8_t rom_font_bit_of(RomFont font) {
    switch (font) {
    case RomFont::font_8x8: return rom_font_bit::font_8x8;
    case RomFont::font_8x14: return rom_font_bit::font_8x14;
    case RomFont::font_8x16: return rom_font_bit::font_8x16;
    case RomFont::none: return 0;
    }
    return 0;
}

std::optional<FarPtr> font_address(const Board& board, std::uint8_t specifier) {
    switch (specifier) {
    case font_pointer::graphics_font_vector: return board.vector(graphics_font_interrupt);
    case font_pointer::font_vector: return board.vector(font_interrupt);
    default: break;
    }
    const std::size_t rom_font = std::size_t(specifier - font_pointer::first_rom_font);
    if (specifier < font_pointer::first_rom_font || rom_font >= rom_font_offsets.size()) {
        return std::nullopt;
    }
    return FarPtr{video_rom::segment, rom_font_offsets[rom_font]};
}

} // namespace

void VideoBios::palette(Registers& registers) {
    if (traits_.enhanced_bios && registers.al() == video_subfunction::toggle_blink) {
        set_blink(registers.bl());
    }
}

void VideoBios::set_blink(std::uint8_t choice) {
    if (choice != intensity_choice && choice != blink_choice) {
        return;
    }
    const bool blink = choice == blink_choice;
    const std::uint8_t kept = data8(bda::crt_mode_register) & ~mode_control_bit::blink;
    const auto mode_control = std::uint8_t(kept | (blink ? mode_control_bit::blink : 0));
    set_data8(bda::crt_mode_register, mode_control);
    if (traits_.cga_mode_registers) {
        adapter_.write_mode_control(mode_control);
    } else {
        adapter_.set_attribute_blink(blink);
    }
}

void VideoBios::character_generator(Registers& registers) {
    if (!traits_.enhanced_bios) {
        return;
    }
    namespace sub = video_subfunction;
    const Recalculation recalculation = (registers.al() & sub::recalculating) != 0
                                            ? Recalculation::fit_rows
                                            : Recalculation::keep_rows;
    switch (registers.al()) {
    case sub::load_user_font:
    case sub::load_user_font | sub::recalculating: return load_user_font(registers, recalculation);
    case sub::load_rom_8x14:
    case sub::load_rom_8x14 | sub::recalculating:
        return load_rom_font(registers, RomFont::font_8x14, recalculation);
    case sub::load_rom_8x8:
    case sub::load_rom_8x8 | sub::recalculating:
        return load_rom_font(registers, RomFont::font_8x8, recalculation);
    case sub::load_rom_8x16:
    case sub::load_rom_8x16 | sub::recalculating:
        return load_rom_font(registers, RomFont::font_8x16, recalculation);
    case sub::select_blocks: return adapter_.character_generator().select(registers.bl());
    case sub::font_information: return report_font(registers);
    default: return;
    }
}

// ES:BP glyph table, CX glyphs of BH bytes, DX first character, BL block.
void VideoBios::load_user_font(const Registers& registers, Recalculation recalculation) {
    const int bytes_per_glyph = registers.bh();
    const int first = registers.dx;
    if (bytes_per_glyph == 0 || first >= glyphs_per_block) {
        return;
    }
    const int glyphs = std::min<int>(registers.cx, glyphs_per_block - first);
    std::vector<std::uint8_t> table(std::size_t(glyphs) * std::size_t(bytes_per_glyph));
    board_.memory.read_block(FarPtr{registers.es, registers.bp}, table);
    adapter_.character_generator().load_glyphs(registers.bl(), first, bytes_per_glyph, table);
    if (recalculation == Recalculation::fit_rows) {
        fit_rows_to(std::min(bytes_per_glyph, FontBlock::glyph_bytes));
    }
}

void VideoBios::load_rom_font(const Registers& registers, RomFont font,
                              Recalculation recalculation) {
    if ((traits_.rom_fonts & rom_font_bit_of(font)) == 0) {
        return;
    }
    adapter_.character_generator().load_rom_font(registers.bl(), font);
    if (recalculation == Recalculation::fit_rows) {
        fit_rows_to(rom_font_height(font));
    }
}

// As many rows of the new cells as the mode's scan lines hold: 350 lines give 25 rows of 14
// and 43 of 8, 400 lines 25 of 16 and 50 of 8. Meant for right after a text mode set.
void VideoBios::fit_rows_to(int character_height) {
    if (adapter_.graphics()) {
        return;
    }
    CrtController& crtc = adapter_.crtc();
    const int line_height = character_height * (crtc.double_scan() ? 2 : 1);
    const int fitted = std::max(adapter_.timing().displayed_lines / line_height, 1);
    crtc.set_character_height(character_height, fitted);
    set_data8(bda::video_rows_minus_one, std::uint8_t(fitted - 1));
    set_data16(bda::character_height, std::uint16_t(character_height));
    set_data16(bda::video_regen_size, std::uint16_t(fitted * columns() * 2));
    program_cursor_shape();
}

// CX the cell height, DL the last row, ES:BP the font that BH names.
void VideoBios::report_font(Registers& registers) {
    registers.cx = data16(bda::character_height);
    const std::uint8_t last_row = data8(bda::video_rows_minus_one);
    // The IBM EGA BIOS gives the number of rows here instead.
    registers.set_dl(traits_.adapter == Adapter::ega ? std::uint8_t(last_row + 1) : last_row);
    const std::optional<FarPtr> font = font_address(board_, registers.bh());
    if (font) {
        registers.es = font->segment;
        registers.bp = font->offset;
    }
}

// The 8 x 8 font's upper half follows its lower half, where function 1130h BH=04h points. The
// lists of 9-dot alternates are empty: a zero where each begins.
void VideoBios::place_rom_fonts() {
    struct Placed {
        RomFont font;
        std::uint16_t offset;
        std::uint16_t alternates;
    };
    constexpr std::uint16_t no_alternates = 0;
    for (const Placed placed :
         {Placed{RomFont::font_8x8, video_rom::font_8x8, no_alternates},
          Placed{RomFont::font_8x14, video_rom::font_8x14, video_rom::font_9x14_alternates},
          Placed{RomFont::font_8x16, video_rom::font_8x16, video_rom::font_9x16_alternates}}) {
        if ((traits_.rom_fonts & rom_font_bit_of(placed.font)) == 0) {
            continue;
        }
        board_.memory.write_block(FarPtr{video_rom::segment, placed.offset},
                                  rom_font_bitmaps(placed.font));
        if (placed.alternates != no_alternates) {
            board_.memory.write8(FarPtr{video_rom::segment, placed.alternates}, 0);
        }
    }
}

// BL=20h (the print-screen routine for more than 25 rows) changes nothing here: the machine
// has no print-screen routine to replace.
void VideoBios::alternate_select(Registers& registers) {
    if (!traits_.ega_configuration) {
        return;
    }
    switch (registers.bl()) {
    case video_subfunction::ega_information: return report_configuration(registers);
    case video_subfunction::select_scan_lines: return select_scan_lines(registers);
    default: return;
    }
}

void VideoBios::report_configuration(Registers& registers) {
    const bool monochrome = data16(bda::crtc_port) == video_port::monochrome_crtc_index;
    const std::uint8_t switches = data8(bda::ega_switches);
    registers.set_bh(monochrome ? 1 : 0);
    registers.set_bl(
        std::uint8_t(data8(bda::ega_information) >> ega_information_bit::memory_shift & two_bits));
    registers.set_ch(std::uint8_t(switches >> nibble));
    registers.set_cl(switches & low_nibble);
}

// Takes effect at the next mode set.
void VideoBios::select_scan_lines(Registers& registers) {
    if (!traits_.selects_scan_lines) {
        return;
    }
    std::uint8_t selected = 0;
    switch (registers.al()) {
    case scan_line_choice::lines_200: selected = vga_flag_bit::lines_200; break;
    case scan_line_choice::lines_350: selected = 0; break;
    case scan_line_choice::lines_400: selected = vga_flag_bit::lines_400; break;
    default: return;
    }
    const std::uint8_t kept =
        data8(bda::vga_flags) & ~(vga_flag_bit::lines_200 | vga_flag_bit::lines_400);
    set_data8(bda::vga_flags, std::uint8_t(kept | selected));
    registers.set_al(alternate_select_done);
}

void VideoBios::display_combination(Registers& registers) {
    if (registers.al() != video_subfunction::get_display_combination || !traits_.display_code) {
        return;
    }
    registers.set_al(video_function::display_combination);
    registers.set_bl(*traits_.display_code);
    registers.set_bh(no_alternate_display);
}

} // namespace pc
