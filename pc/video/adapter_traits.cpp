/*
 * Builds each display adapter's row of capabilities, often by copying another row and changing the
 * fields that differ. The CGA starts from the MDA, the VGA from the EGA, and the MCGA and the
 * unrecognised adapter from the VGA. A change to a base row therefore reaches the rows derived
 * from it unless they set that field themselves. adapter_traits picks the row from the machine's
 * configuration and returns it by value.
 */
#include "pc/video/adapter_traits.hpp"

namespace pc {

namespace {

// Both ends are included, so 00h to 06h gives 7Fh. Mode numbers must stay below 32, the width of
// the mask, as a wider shift is undefined.
constexpr std::uint32_t mode_bits(std::uint8_t first, std::uint8_t last) {
    std::uint32_t bits = 0;
    for (unsigned mode = first; mode <= last; ++mode) {
        bits |= 1u << mode;
    }
    return bits;
}

// Mode sets by adapter (IBM Technical References; Ralf Brown's interrupt list, INT 10h AH=00h).
constexpr std::uint32_t cga_modes = mode_bits(0x00, 0x06);
constexpr std::uint32_t mda_modes = mode_bits(0x07, 0x07);
// The EGA has a set for each kind of display: mode 10h is in this one and modes 07h and 0Fh are in
// the other, so the display decides which modes can be set.
constexpr std::uint32_t ega_colour_modes =
    cga_modes | mode_bits(0x0D, 0x0E) | mode_bits(0x10, 0x10);
constexpr std::uint32_t ega_monochrome_modes = mda_modes | mode_bits(0x0F, 0x0F);
constexpr std::uint32_t vga_modes = mode_bits(0x00, 0x07) | mode_bits(0x0D, 0x13);
constexpr std::uint32_t mcga_modes = cga_modes | mode_bits(0x11, 0x11) | mode_bits(0x13, 0x13);

// 4 KB holds one page of 80 by 25 characters at two bytes each; the CGA's 16 KB holds four.
constexpr std::uint32_t mda_memory = 0x1000;
constexpr std::uint32_t cga_memory = 0x4000;
constexpr std::uint32_t text_window = 0x8000;

// Display combination codes (interrupt 10h function 1A00h).
constexpr std::uint8_t vga_monochrome_code = 0x07;
constexpr std::uint8_t vga_colour_code = 0x08;
constexpr std::uint8_t mcga_monochrome_code = 0x0B;
constexpr std::uint8_t mcga_colour_code = 0x0C;
constexpr std::uint8_t unknown_display_code = 0xFF;

// Character map select: two bits a map on the EGA and MCGA, three on the VGA.
constexpr std::uint8_t four_block_select = 0x0F;
// Eight blocks need a 3-bit number in each of the two fields, 6 bits in all; four blocks need 2
// bits each.
constexpr std::uint8_t eight_block_select = 0x3F;

AdapterTraits mda() {
    return {.adapter = Adapter::mda,
            .monochrome_display = true,
            .starts_in_monochrome_mode = true,
            .crtc_family = CrtcFamily::motorola_6845,
            .reads_every_crtc_register = false,
            .cga_mode_registers = true,
            .follows_mode_io_address = false,
            .character_blocks = 0,
            .block_select_mask = 0,
            .rom_fonts = 0,
            .display_code = std::nullopt,
            .enhanced_bios = false,
            .ega_configuration = false,
            .selects_scan_lines = false,
            .cursor_emulation = CursorEmulation::none,
            .modes = mda_modes,
            .text_memory_bytes = mda_memory};
}

AdapterTraits cga(bool monochrome) {
    AdapterTraits traits = mda();
    traits.adapter = Adapter::cga;
    traits.monochrome_display = monochrome;
    // This stays false even with a monochrome display, because the CGA's modes do not include mode
    // 7.
    traits.starts_in_monochrome_mode = false;
    traits.modes = cga_modes;
    traits.text_memory_bytes = cga_memory;
    return traits;
}

AdapterTraits ega(bool monochrome) {
    return {.adapter = Adapter::ega,
            .monochrome_display = monochrome,
            .starts_in_monochrome_mode = monochrome,
            .crtc_family = CrtcFamily::ega_vga,
            .reads_every_crtc_register = false,
            .cga_mode_registers = false,
            .follows_mode_io_address = true,
            .character_blocks = 4,
            .block_select_mask = four_block_select,
            .rom_fonts = rom_font_bit::font_8x8 | rom_font_bit::font_8x14,
            .display_code = std::nullopt,
            .enhanced_bios = true,
            .ega_configuration = true,
            .selects_scan_lines = false,
            .cursor_emulation = CursorEmulation::mode_cell_height,
            .modes = monochrome ? ega_monochrome_modes : ega_colour_modes,
            .text_memory_bytes = text_window};
}

AdapterTraits vga(bool monochrome) {
    AdapterTraits traits = ega(monochrome);
    traits.adapter = Adapter::vga;
    traits.reads_every_crtc_register = true;
    traits.character_blocks = 8;
    traits.block_select_mask = eight_block_select;
    // Added to the two inherited fonts, making 07h; the MCGA assigns the field afresh, which drops
    // the 8x14 font.
    traits.rom_fonts |= rom_font_bit::font_8x16;
    traits.display_code = monochrome ? vga_monochrome_code : vga_colour_code;
    traits.selects_scan_lines = true;
    traits.cursor_emulation = CursorEmulation::font_cell_height;
    traits.modes = vga_modes;
    return traits;
}

// The MCGA keeps the CGA's registers and, of the EGA's services, the character generator.
AdapterTraits mcga(bool monochrome) {
    // Asking for the colour VGA keeps starts_in_monochrome_mode false, as the MCGA's set has no
    // mode 7; monochrome then affects just monochrome_display and the display code.
    AdapterTraits traits = vga(false);
    traits.adapter = Adapter::mcga;
    traits.monochrome_display = monochrome;
    traits.cga_mode_registers = true;
    traits.follows_mode_io_address = false;
    traits.character_blocks = 4;
    traits.block_select_mask = four_block_select;
    traits.rom_fonts = rom_font_bit::font_8x8 | rom_font_bit::font_8x16;
    traits.display_code = monochrome ? mcga_monochrome_code : mcga_colour_code;
    traits.ega_configuration = false;
    traits.selects_scan_lines = false;
    traits.modes = mcga_modes;
    return traits;
}

// A VGA-class adapter whose BIOS reports a display it does not know, on colour text memory.
AdapterTraits unrecognised(bool monochrome) {
    AdapterTraits traits = vga(false);
    traits.adapter = Adapter::none;
    traits.monochrome_display = monochrome;
    traits.display_code = unknown_display_code;
    return traits;
}

} // namespace

AdapterTraits adapter_traits(const MachineConfig& config) {
    switch (config.adapter) {
    // config.monochrome has no effect here, since the MDA row is always monochrome.
    case Adapter::mda: return mda();
    case Adapter::cga: return cga(config.monochrome);
    case Adapter::ega: return ega(config.monochrome);
    case Adapter::vga: return vga(config.monochrome);
    case Adapter::mcga: return mcga(config.monochrome);
    case Adapter::none: return unrecognised(config.monochrome);
    }
    // Reached when the configuration holds a value that none of the cases names.
    return unrecognised(config.monochrome);
}

} // namespace pc
