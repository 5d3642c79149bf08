/*
 * Handles interrupt 10h for modes, the cursor and display pages, and sets the display up at
 * power-on. A call arrives in dispatch, which picks a handler by AH; the handler takes its
 * arguments from the registers, records the result in the BIOS data area and then programs the
 * adapter from what it recorded. No mode or cursor state is kept in the object, so a program that
 * writes the data area directly changes what later calls do. A mode set runs in a fixed order:
 * adapter, memory, font, data area, and last the cursor shape, which is worked out from the data
 * area.
 */
#include "pc/video/video_bios.hpp"

#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"
#include "pc/video/video_adapter.hpp"
#include "pc/video/video_bios_data.hpp"
#include "pc/video/video_ports.hpp"

#include <algorithm>

namespace pc {

namespace {

constexpr std::uint8_t power_on_colour_mode = 0x03;
constexpr std::uint8_t power_on_monochrome_mode = 0x07;
constexpr std::uint8_t mode_number_mask = 0x7F;
constexpr std::uint16_t blank_text_cell = 0x0720; // a space, light grey on black
constexpr std::uint32_t paragraph_bytes = 16;
constexpr std::uint8_t font_interrupt = 0x43; // the font of graphics modes

// Initial video mode, bits 4 and 5 of the equipment word.
namespace equipment_video {
inline constexpr std::uint16_t mask = 0x0030;
inline constexpr std::uint16_t colour_80_columns = 0x0020;
inline constexpr std::uint16_t monochrome = 0x0030;
} // namespace equipment_video

// Switch settings and feature bits at 0040:0088: an enhanced colour display, or a monochrome
// display, as the primary one.
constexpr std::uint8_t colour_display_switches = 0xF9;
constexpr std::uint8_t monochrome_display_switches = 0xFB;

} // namespace

// The handler captures this object and the members are references, so the board and the adapter
// must outlive it, and it must stay in place while interrupts can arrive.
VideoBios::VideoBios(Board& board, VideoAdapter& adapter)
    : board_(board), adapter_(adapter), traits_(adapter.traits()) {
    board.set_vector_handler(video_interrupt, video_bios_entry,
                             [this](Registers& registers) { dispatch(registers); });
    // Must come before the first mode set: apply_mode reads the scan line flags and the cursor
    // emulation bit that are written here.
    initialise_data();
    const std::uint8_t mode =
        traits_.starts_in_monochrome_mode ? power_on_monochrome_mode : power_on_colour_mode;
    apply_mode(*find_bios_mode(mode), false);
}

void VideoBios::dispatch(Registers& registers) {
    switch (registers.ah()) {
    case video_function::set_mode: return set_mode(registers);
    case video_function::set_cursor_shape: return set_cursor_shape(registers);
    case video_function::set_cursor_position: return set_cursor_position(registers);
    case video_function::get_cursor_position: return get_cursor_position(registers);
    case video_function::select_page: return select_page(registers);
    case video_function::scroll_up: return scroll_up(registers);
    case video_function::scroll_down: return scroll_down(registers);
    case video_function::read_cell: return read_cell(registers);
    case video_function::write_cells: return write_cells(registers);
    case video_function::write_characters: return write_characters(registers);
    case video_function::teletype: return teletype(registers);
    case video_function::get_mode: return get_mode(registers);
    case video_function::write_string: return write_string(registers);
    case video_function::palette: return palette(registers);
    case video_function::character_generator: return character_generator(registers);
    case video_function::alternate_select: return alternate_select(registers);
    case video_function::display_combination: return display_combination(registers);
    default: return;
    }
}

void VideoBios::initialise_data() {
    // Only the two video bits are replaced; the rest of the word describes other equipment. For
    // example 0031h becomes 0021h on a colour adapter.
    const std::uint16_t equipment = data16(bda::equipment_word) & ~equipment_video::mask;
    set_data16(bda::equipment_word,
               std::uint16_t(equipment | (traits_.starts_in_monochrome_mode
                                              ? equipment_video::monochrome
                                              : equipment_video::colour_80_columns)));
    if (!traits_.enhanced_bios) {
        return;
    }
    std::uint8_t information = traits_.ega_configuration ? ega_information_bit::memory_256k : 0;
    if (traits_.monochrome_display) {
        information |= ega_information_bit::monochrome_display;
    }
    set_data8(bda::ega_information, information);
    place_rom_fonts();
    board_.set_vector(font_interrupt, {video_rom::segment, video_rom::font_8x8});
    if (traits_.ega_configuration) {
        set_data8(bda::ega_switches, traits_.monochrome_display ? monochrome_display_switches
                                                                : colour_display_switches);
    }
    if (traits_.selects_scan_lines) {
        // With the 400-line flag set from the start, scan_lines() gives 400 lines to the power-on
        // mode.
        std::uint8_t flags = vga_flag_bit::vga_active | vga_flag_bit::lines_400;
        if (traits_.monochrome_display) {
            flags |= vga_flag_bit::monochrome_display;
        }
        set_data8(bda::vga_flags, flags);
    }
}

void VideoBios::set_mode(Registers& registers) {
    const std::uint8_t requested = registers.al();
    // Before the EGA, bit 7 was part of the mode number (and no mode has it).
    const bool keep_memory =
        traits_.enhanced_bios && (requested & ega_information_bit::memory_kept) != 0;
    // With AL = 83h an enhanced BIOS sets mode 3 and keeps memory, while an older one looks for a
    // mode 83h.
    const std::uint8_t number =
        traits_.enhanced_bios ? std::uint8_t(requested & mode_number_mask) : requested;
    // A mode the adapter lacks leaves screen and data area as they were. The check also guards the
    // unchecked dereference of the table entry.
    if (has_mode(traits_, number)) {
        apply_mode(*find_bios_mode(number), keep_memory);
    }
}

// The adapter is loaded first because record_mode asks it for its controller port. The cursor
// shape comes last because it depends on the shape, mode number and character height that
// record_mode stores.
void VideoBios::apply_mode(const BiosMode& mode, bool keep_memory) {
    const DisplaySetup setup = display_setup(traits_, mode, scan_lines());
    adapter_.load(setup);
    if (!keep_memory) {
        clear_memory(setup.memory, mode.graphics);
    }
    if (!mode.graphics && traits_.enhanced_bios) {
        CharacterGenerator& fonts = adapter_.character_generator();
        // Every text mode set puts the ROM font of the mode's cell height back into block 0,
        // replacing a font that a program loaded there.
        fonts.load_rom_font(0, rom_font_for_height(setup.cells.character_height));
        fonts.select(0);
    }
    record_mode(mode, setup, keep_memory);
    program_cursor_shape();
}

void VideoBios::record_mode(const BiosMode& mode, const DisplaySetup& setup, bool keep_memory) {
    set_data8(bda::video_mode, mode.number);
    set_data16(bda::video_columns, mode.columns);
    set_data16(bda::video_regen_size, mode.regen_bytes);
    set_data16(bda::video_page_offset, 0);
    for (std::uint16_t page = 0; page < video_pages; ++page) {
        set_data16(cursor_slot(page), 0);
    }
    set_data16(bda::cursor_shape, mode.cursor_shape);
    set_data8(bda::active_page, 0);
    set_data16(bda::crtc_port, adapter_.crtc_port());
    set_data8(bda::crt_mode_register, mode.mode_control);
    set_data8(bda::crt_palette_register, mode.colour_select);
    if (traits_.enhanced_bios) {
        set_data8(bda::video_rows_minus_one, std::uint8_t(setup.cells.rows - 1));
        set_data16(bda::character_height, std::uint16_t(setup.cells.character_height));
        // The old bit is cleared first, so that a mode set without bit 7 does not inherit it from
        // an earlier one; get_mode reports it.
        const std::uint8_t information =
            data8(bda::ega_information) & ~ega_information_bit::memory_kept;
        set_data8(bda::ega_information,
                  std::uint8_t(information | (keep_memory ? ega_information_bit::memory_kept : 0)));
    }
}

// Covers the adapter's whole window, so every page is blanked and not just the first. Text is
// filled by words, since a zero byte pair would be black on black rather than a grey blank.
void VideoBios::clear_memory(const MemoryWindow& window, bool graphics) {
    const std::uint32_t base = std::uint32_t(window.segment) * paragraph_bytes;
    if (graphics) {
        board_.memory.fill(FarPtr{window.segment, 0}, 0, window.bytes);
        return;
    }
    for (std::uint32_t offset = 0; offset < window.bytes; offset += 2) {
        board_.memory.write16(base + offset, blank_text_cell);
    }
}

ScanLines VideoBios::scan_lines() const {
    const std::uint8_t flags = data8(bda::vga_flags);
    // The 400-line flag wins if both flags are set; with neither set the answer is 350 lines.
    if (!traits_.selects_scan_lines || (flags & vga_flag_bit::lines_400) != 0) {
        return ScanLines::lines_400;
    }
    return (flags & vga_flag_bit::lines_200) != 0 ? ScanLines::lines_200 : ScanLines::lines_350;
}

void VideoBios::set_cursor_shape(Registers& registers) {
    // The shape is stored as the program gave it. Any scaling goes to the controller alone, so
    // get_cursor_position returns the caller's own value.
    set_data16(bda::cursor_shape, registers.cx);
    program_cursor_shape();
}

void VideoBios::program_cursor_shape() {
    const std::uint16_t shape = data16(bda::cursor_shape);
    CursorShape hardware{std::uint8_t(shape >> 8), std::uint8_t(shape)};
    const bool emulating =
        traits_.cursor_emulation != CursorEmulation::none && !adapter_.graphics() &&
        (data8(bda::ega_information) & ega_information_bit::cursor_emulation_off) == 0;
    if (emulating) {
        hardware = emulate_cursor(hardware, emulation_cell_height());
    }
    adapter_.crtc().set_cursor_shape(hardware.start, hardware.end);
}

// The cell height to which an emulated cursor is fitted: that of the current font, or that of the
// mode, which a font loaded later does not alter. The font height also serves when the mode byte
// in the data area names no known mode.
int VideoBios::emulation_cell_height() const {
    const int font_height = data16(bda::character_height);
    if (traits_.cursor_emulation == CursorEmulation::font_cell_height) {
        return font_height;
    }
    const BiosMode* mode = find_bios_mode(data8(bda::video_mode));
    return mode != nullptr ? display_setup(traits_, *mode, scan_lines()).cells.character_height
                           : font_height;
}

void VideoBios::set_cursor_position(Registers& registers) {
    move_cursor(registers.bh(), registers.dh(), registers.dl());
}

void VideoBios::move_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    // The BIOS keeps eight cursors; a page number beyond them would index other data.
    if (page >= video_pages) {
        return;
    }
    // Row in the high byte, column in the low: row 5, column 10 is stored as 050Ah. For a page not
    // on display only this slot changes; select_page brings the hardware cursor there later.
    set_data16(cursor_slot(page), std::uint16_t(row << 8 | column));
    if (page == data8(bda::active_page)) {
        program_cursor_location();
    }
}

void VideoBios::program_cursor_location() {
    const std::uint8_t page = data8(bda::active_page);
    // The page number comes from memory that programs can write, so it is checked again before it
    // selects a slot.
    if (page >= video_pages) {
        return;
    }
    const std::uint16_t position = data16(cursor_slot(page));
    const auto row = std::uint16_t(position >> 8);
    const auto column = std::uint16_t(position & 0xFF);
    // The controller counts cells while the page offset is in bytes, hence the halving. With an
    // offset of 4096 and 80 columns, row 2, column 5 is cell 2048 + 160 + 5 = 2213.
    const auto cell = std::uint16_t(data16(bda::video_page_offset) / 2 +
                                    row * data16(bda::video_columns) + column);
    adapter_.crtc().set_cursor_location(cell);
}

void VideoBios::get_cursor_position(Registers& registers) {
    const std::uint8_t page = registers.bh();
    if (page < video_pages) { // beyond the eighth there is no cursor to report
        registers.dx = data16(cursor_slot(page));
    }
    // One shape serves all pages, so CX is filled in even when the page number is out of range and
    // DX is left alone.
    registers.cx = data16(bda::cursor_shape);
}

void VideoBios::select_page(Registers& registers) {
    const std::uint8_t page = registers.al();
    if (page >= page_count()) {
        return;
    }
    const auto offset = std::uint16_t(page * data16(bda::video_regen_size));
    // The page and its offset are stored before program_cursor_location runs, because it reads
    // both. With pages of 4096 bytes, page 2 starts at byte 8192, which the controller takes as
    // cell 4096.
    set_data8(bda::active_page, page);
    set_data16(bda::video_page_offset, offset);
    adapter_.crtc().set_start_address(std::uint16_t(offset / 2));
    program_cursor_location();
}

int VideoBios::page_count() const {
    // A page size of zero in the data area counts as 1, to avoid a division by zero. The result is
    // held between 1 and the number of cursor slots: a 32 KB window with 4096-byte pages gives 8,
    // and a page larger than the window still gives 1.
    const std::uint32_t page_bytes = std::max<std::uint32_t>(data16(bda::video_regen_size), 1);
    return int(
        std::clamp<std::uint32_t>(adapter_.memory_window().bytes / page_bytes, 1, video_pages));
}

void VideoBios::get_mode(Registers& registers) {
    std::uint8_t mode = data8(bda::video_mode);
    if (traits_.enhanced_bios) {
        // The kept-memory bit has the same position here as in the mode request, so it can be
        // merged directly: mode 3 set with AL = 83h reads back as 83h.
        mode =
            std::uint8_t(mode | (data8(bda::ega_information) & ega_information_bit::memory_kept));
    }
    registers.set_al(mode);
    registers.set_ah(std::uint8_t(data16(bda::video_columns)));
    registers.set_bh(data8(bda::active_page));
}

// These four accessors go to emulated memory on each call, so values that a program has poked into
// the data area are seen at once.
std::uint8_t VideoBios::data8(std::uint16_t offset) const {
    return board_.memory.read8(FarPtr{memory_map::bios_data_segment, offset});
}

std::uint16_t VideoBios::data16(std::uint16_t offset) const {
    return board_.memory.read16(FarPtr{memory_map::bios_data_segment, offset});
}

void VideoBios::set_data8(std::uint16_t offset, std::uint8_t value) {
    board_.memory.write8(FarPtr{memory_map::bios_data_segment, offset}, value);
}

void VideoBios::set_data16(std::uint16_t offset, std::uint16_t value) {
    board_.memory.write16(FarPtr{memory_map::bios_data_segment, offset}, value);
}

} // namespace pc
