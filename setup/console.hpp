#pragma once
// The console model all installer output follows: the 80 by 25 text screen written straight into
// video memory, rows and columns from 1, colours in force until changed, and the wrapping and
// scrolling rules of a compiled BASIC's PRINT.
#include "guest/processor.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

enum class LineEnd { no, yes };

// Code page 437 characters the installer draws with.
namespace cp437 {
inline constexpr char light_shade = char(176);
inline constexpr char single_vertical = char(179);
inline constexpr char double_top_right = char(187);
inline constexpr char double_bottom_right = char(188);
inline constexpr char single_top_right = char(191);
inline constexpr char single_bottom_left = char(192);
inline constexpr char single_horizontal = char(196);
inline constexpr char double_vertical = char(186);
inline constexpr char double_bottom_left = char(200);
inline constexpr char double_top_left = char(201);
inline constexpr char double_horizontal = char(205);
inline constexpr char double_horizontal_single_down = char(209);
inline constexpr char single_horizontal_double_down = char(210);
inline constexpr char single_bottom_right = char(217);
inline constexpr char single_top_left = char(218);
inline constexpr char full_block = char(219);
inline constexpr char lower_half_block = char(220);
inline constexpr char upper_half_block = char(223);
inline constexpr char small_square = char(254);
} // namespace cp437

inline std::string repeated(char character, std::size_t count) {
    return std::string(count, character);
}

class Console {
  public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int scrolling_rows = 24; // rows 1 to 24 scroll; row 25 stays

    explicit Console(guest::Processor& cpu);

    void set_colours(int foreground, int background);
    void set_foreground(int foreground);
    void locate(int row, int column);
    void write(std::string_view text, LineEnd line_end);
    void write_at(int row, int column, std::string_view text, LineEnd line_end);
    void clear();
    // Backspace of the line prompt: one cell back, blanked.
    void erase_previous();

    int row() const { return row_; }
    int column() const { return column_; }
    std::uint8_t attribute() const;

    // The hardware cursor, for a child program to start from and to take over from again.
    void place_hardware_cursor();
    void take_hardware_cursor();

  private:
    void put(char character);
    void end_line();
    void scroll_up();
    void poke_cell(int row, int column, char character);

    guest::Processor& cpu_;
    std::uint16_t video_segment_;
    int foreground_ = 7;
    int background_ = 0;
    int row_ = 1;
    // Past column 80 after the last cell of a row: the next character goes to the next row.
    int column_ = 1;
};

} // namespace setup
