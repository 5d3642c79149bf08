/*
 * Gives the form engines their screen and keyboard basics. Output sets the cursor, then the look,
 * writes, and goes back to the standard colour, so callers can count on that colour between calls.
 * Key waiting loops until a key comes that no hot key claims.
 */
#include "runtime/forms/form_screen.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "runtime/colour.hpp"
#include "runtime/runtime.hpp"

namespace runtime {

namespace {

// The key mode of the run time's own key waits: the plain class table.
constexpr std::uint8_t plain_key_mode = 0;
constexpr int cursor_row_shift = 8;
constexpr std::uint16_t cursor_column_mask = 0xFF;
constexpr std::int16_t first_typed = ' ';
constexpr std::int16_t last_typed = 0xFF;

void select(Terminal& terminal, Look look) {
    switch (look) {
    case Look::standard: terminal.select_standard(); break;
    case Look::enhanced: terminal.select_enhanced(); break;
    case Look::unselected: terminal.select_unselected(); break;
    }
}

} // namespace

ScreenSize screen_size(Runtime& runtime) {
    guest::Processor& cpu = runtime.cpu();
    // A zero in the BIOS data keeps the struct's 80 or 25. The BIOS stores the last row's number,
    // so 24 means 25 rows.
    const std::uint16_t columns =
        cpu.peek16(guest::memory_map::bios_data_segment, guest::bda::video_columns);
    const std::uint8_t last_row =
        cpu.peek8(guest::memory_map::bios_data_segment, guest::bda::video_rows_minus_one);
    ScreenSize size;
    if (columns != 0) {
        size.columns = columns;
    }
    if (last_row != 0) {
        size.rows = last_row + 1;
    }
    return size;
}

std::int16_t wait_for_form_key(Runtime& runtime) {
    Terminal& terminal = runtime.terminal();
    for (;;) {
        // Set again on each round, so a mode left behind by a hot-key procedure does not carry
        // into the next wait.
        terminal.set_key_mode(plain_key_mode);
        terminal.get_key();
        const std::int16_t key = terminal.last_key_code();
        if (!runtime.hot_keys().bound(key)) {
            return key;
        }
        const std::uint16_t cursor = terminal.get_cursor();
        runtime.hot_keys().run(key);
        // The row is in the high byte and the column in the low: 0x0510 is row 5, column 16.
        terminal.set_cursor(std::uint16_t(cursor >> cursor_row_shift),
                            std::uint16_t(cursor & cursor_column_mask));
    }
}

void show_at(Runtime& runtime, int row, int column, std::string_view text, Look look) {
    Terminal& terminal = runtime.terminal();
    terminal.set_cursor(std::uint16_t(row), std::uint16_t(column));
    select(terminal, look);
    runtime.write_raw(text);
    terminal.select_standard();
}

void show_at(Runtime& runtime, int row, int column, std::string_view text, Look look,
             std::string_view colour) {
    if (colour.empty()) {
        show_at(runtime, row, column, text, look);
        return;
    }
    runtime.terminal().set_colours(applied(runtime.colours(), parse_colour_string(colour)));
    show_at(runtime, row, column, text, look);
    runtime.terminal().set_colours(runtime.colours());
}

char typed_character(std::int16_t key) {
    // Control keys lie below 32 and shift_tab, 271, above 255, so both give 0; the range test
    // guards the cast, which would turn 271 into 15.
    return key >= first_typed && key <= last_typed ? char(std::uint8_t(key)) : '\0';
}

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace runtime
