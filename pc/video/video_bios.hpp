#pragma once
// The video BIOS: interrupt 10h, answering as the BIOS of each adapter does (the system BIOS's
// video routines for the MDA and CGA, the EGA's and the PS/2's video BIOS for the others), and
// the power-on set-up of the display. Its state is the BIOS data area, as on the real machine;
// the hardware it programs is the VideoAdapter. (IBM PC/AT and PS/2 Technical References;
// Ralf Brown's interrupt list, INT 10h.)
//
//   00h set mode (AL bit 7 keeps video memory, EGA and later)   01h cursor shape
//   02h/03h cursor position (per page)    05h display page     06h/07h scroll window up/down
//   08h read cell    09h write cells      0Ah write characters 0Eh teletype
//   0Fh get mode     10h/AL=03h blink or intensity             11h character generator
//   13h write string
//   12h alternate select (BL=10h information, 20h print screen, 30h scan lines)
//   1Ah/AL=00h display combination
// Functions an adapter's BIOS lacks, and unknown functions, change nothing.
#include "pc/board/board.hpp"
#include "pc/video/video_modes.hpp"

#include <cstdint>
#include <optional>

namespace pc {

namespace video_function {
inline constexpr std::uint8_t set_mode = 0x00;
inline constexpr std::uint8_t set_cursor_shape = 0x01;
inline constexpr std::uint8_t set_cursor_position = 0x02;
inline constexpr std::uint8_t get_cursor_position = 0x03;
inline constexpr std::uint8_t select_page = 0x05;
inline constexpr std::uint8_t scroll_up = 0x06;
inline constexpr std::uint8_t scroll_down = 0x07;
inline constexpr std::uint8_t read_cell = 0x08;
inline constexpr std::uint8_t write_cells = 0x09;
inline constexpr std::uint8_t write_characters = 0x0A;
inline constexpr std::uint8_t teletype = 0x0E;
inline constexpr std::uint8_t get_mode = 0x0F;
inline constexpr std::uint8_t write_string = 0x13;
inline constexpr std::uint8_t palette = 0x10;
inline constexpr std::uint8_t character_generator = 0x11;
inline constexpr std::uint8_t alternate_select = 0x12;
inline constexpr std::uint8_t display_combination = 0x1A;
} // namespace video_function

// Subfunctions, in AL (BL for function 12h).
namespace video_subfunction {
inline constexpr std::uint8_t toggle_blink = 0x03;   // 10h; BL 0 intensity, 1 blink
inline constexpr std::uint8_t load_user_font = 0x00; // 11h, and the rest of 11h below
inline constexpr std::uint8_t load_rom_8x14 = 0x01;
inline constexpr std::uint8_t load_rom_8x8 = 0x02;
inline constexpr std::uint8_t select_blocks = 0x03;
inline constexpr std::uint8_t load_rom_8x16 = 0x04;
inline constexpr std::uint8_t recalculating = 0x10; // added to 00h-04h: fit the rows to the font
inline constexpr std::uint8_t font_information = 0x30;
inline constexpr std::uint8_t ega_information = 0x10;         // 12h, in BL
inline constexpr std::uint8_t alternate_print_screen = 0x20;  // 12h, in BL
inline constexpr std::uint8_t select_scan_lines = 0x30;       // 12h, in BL; AL 0, 1, 2
inline constexpr std::uint8_t get_display_combination = 0x00; // 1Ah
} // namespace video_subfunction

// Where the handler stub lies in the BIOS ROM (F000:E000-E0FF belong to the video BIOS).
inline constexpr FarPtr video_bios_entry{0xF000, 0xE000};
inline constexpr std::uint8_t video_interrupt = 0x10;

// The fonts' addresses in the adapter's ROM, as function 1130h and vector 43h give them; the
// bitmaps lie there, so that a program can copy a ROM font as on the real adapter.
namespace video_rom {
inline constexpr std::uint16_t segment = 0xC000;
inline constexpr std::uint16_t font_8x8 = 0x1000;
inline constexpr std::uint16_t font_8x8_upper_half = 0x1400;
inline constexpr std::uint16_t font_8x14 = 0x1800;
inline constexpr std::uint16_t font_9x14_alternates = 0x2600;
inline constexpr std::uint16_t font_8x16 = 0x2800;
inline constexpr std::uint16_t font_9x16_alternates = 0x3800;
} // namespace video_rom

class VideoBios {
  public:
    VideoBios(Board& board, VideoAdapter& adapter);
    VideoBios(const VideoBios&) = delete;
    VideoBios& operator=(const VideoBios&) = delete;

  private:
    enum class Recalculation { keep_rows, fit_rows };
    enum class Direction { up, down };
    struct Window {
        int top, left, bottom, right;
    };

    void dispatch(Registers& registers);

    // Modes and the cursor.
    void set_mode(Registers& registers);
    void set_cursor_shape(Registers& registers);
    void set_cursor_position(Registers& registers);
    void get_cursor_position(Registers& registers);
    void select_page(Registers& registers);
    void get_mode(Registers& registers);
    void apply_mode(const BiosMode& mode, bool keep_memory);
    void record_mode(const BiosMode& mode, const DisplaySetup& setup, bool keep_memory);
    void clear_memory(const MemoryWindow& window, bool graphics);
    void program_cursor_shape();
    void program_cursor_location();
    void move_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    ScanLines scan_lines() const;
    int emulation_cell_height() const;
    int page_count() const;

    // Text.
    void scroll_up(Registers& registers) { scroll(registers, Direction::up); }
    void scroll_down(Registers& registers) { scroll(registers, Direction::down); }
    void scroll(Registers& registers, Direction direction);
    void scroll_window(const Window& window, int lines, Direction direction,
                       std::uint8_t attribute);
    void read_cell(Registers& registers);
    void write_cells(Registers& registers);
    void write_characters(Registers& registers);
    void write_repeated(const Registers& registers, bool with_attribute);
    void teletype(Registers& registers);
    void write_string(Registers& registers);
    void teletype_character(std::uint8_t page, std::uint8_t character,
                            std::optional<std::uint8_t> attribute);
    void ring_bell();
    int rows() const;
    int columns() const;
    // Cells are addressed by their offset in the adapter's memory window; what lies beyond the
    // window reads as zero and takes no writes, as no memory answers there.
    std::uint32_t cell_offset(std::uint8_t page, int row, int column) const;
    std::uint16_t read_cell_word(std::uint32_t offset) const;
    void write_cell_word(std::uint32_t offset, std::uint16_t value);
    // A row of cells moved or filled, as the BIOS does it a word at a time; a row that lies
    // within the window, apart from where it goes, moves in one copy.
    void move_cells(std::uint32_t from, std::uint32_t to, std::uint32_t bytes);
    void fill_cells(std::uint32_t to, std::uint32_t bytes, std::uint16_t cell);
    void write_character(std::uint32_t offset, std::uint8_t character);
    std::uint32_t linear(std::uint32_t offset) const;

    // EGA and later.
    void palette(Registers& registers);
    void set_blink(std::uint8_t choice);
    void character_generator(Registers& registers);
    void load_user_font(const Registers& registers, Recalculation recalculation);
    void load_rom_font(const Registers& registers, RomFont font, Recalculation recalculation);
    void fit_rows_to(int character_height);
    void report_font(Registers& registers);
    void place_rom_fonts();
    void alternate_select(Registers& registers);
    void report_configuration(Registers& registers);
    void select_scan_lines(Registers& registers);
    void display_combination(Registers& registers);

    void initialise_data();
    std::uint8_t data8(std::uint16_t offset) const;
    std::uint16_t data16(std::uint16_t offset) const;
    void set_data8(std::uint16_t offset, std::uint8_t value);
    void set_data16(std::uint16_t offset, std::uint16_t value);

    Board& board_;
    VideoAdapter& adapter_;
    const AdapterTraits& traits_;
};

} // namespace pc
