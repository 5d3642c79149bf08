#pragma once
// What sets the display adapters apart, as their hardware and their BIOS show it to programs.
// One table row per adapter, chosen from the machine's description.
#include "pc/board/machine_config.hpp"

#include <cstdint>
#include <optional>

namespace pc {

enum class CrtcFamily {
    motorola_6845, // MDA, CGA: columns and rows counted in characters
    ega_vga,       // EGA, VGA, MCGA: display ends counted in pixels and scan lines
};

// How the BIOS fits a cursor shape given for an 8-line cell to a taller cell (interrupt 10h
// function 01h, unless bit 0 of 0040:0087 is set).
enum class CursorEmulation {
    none,
    // Scaled for the cell height of the mode, whatever font is loaded: the IBM EGA BIOS, which
    // is why a 43-line EGA screen loses its cursor unless emulation is switched off.
    mode_cell_height,
    // Scaled for the cell height of the loaded font (0040:0085): VGA and MCGA.
    font_cell_height,
};

// Read-only fonts of the adapter's ROM, one bit each.
namespace rom_font_bit {
inline constexpr std::uint8_t font_8x8 = 0x01;
inline constexpr std::uint8_t font_8x14 = 0x02;
inline constexpr std::uint8_t font_8x16 = 0x04;
} // namespace rom_font_bit

struct AdapterTraits {
    Adapter adapter;
    bool monochrome_display;        // shows shades of one colour
    bool starts_in_monochrome_mode; // mode 7 at B000h and port 3B4h after power-on
    CrtcFamily crtc_family;
    bool reads_every_crtc_register; // otherwise only the cursor location reads back
    bool cga_mode_registers;        // mode control at 3x8h (MDA, CGA, MCGA)
    bool follows_mode_io_address;   // controller at 3B4h or 3D4h as the mode asks (EGA, VGA)
    std::uint8_t character_blocks;  // loadable font blocks; 0: ROM font only
    std::uint8_t block_select_mask; // bits of the character map select that exist
    std::uint8_t rom_fonts;         // rom_font_bit
    std::optional<std::uint8_t> display_code; // interrupt 10h function 1A00h
    bool enhanced_bios;      // functions 10h and 11h, BIOS data 0084h-0087h, mode bit 7
    bool ega_configuration;  // function 12h; switch settings at 0040:0088
    bool selects_scan_lines; // function 12h BL=30h; flags at 0040:0089
    CursorEmulation cursor_emulation;
    std::uint32_t modes;             // bit n: mode n can be set
    std::uint32_t text_memory_bytes; // size of the text window at B000h or B800h
};

AdapterTraits adapter_traits(const MachineConfig& config);

constexpr bool has_mode(const AdapterTraits& traits, std::uint8_t mode) {
    return mode < 32 && (traits.modes >> mode & 1u) != 0;
}

} // namespace pc
