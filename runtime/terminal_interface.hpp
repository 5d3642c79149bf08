#pragma once
// The terminal driver's entry points as the run time calls them: all of its screen output and
// keyboard input go through here. Texts, frames, blocks and the type-ahead ring are far pointers
// into emulated memory, because the driver reaches them there at segment:offset. Positions are
// relative to the window, counted from 0.
#include "guest/far_pointer.hpp"
#include "runtime/colour.hpp"

#include <cstdint>

namespace runtime {

class Terminal {
  public:
    virtual ~Terminal() = default;

    // Start-up: initialise terminal, install the Ctrl-C handler, open the standard printer.
    virtual void initialise() = 0;
    virtual void install_ctrl_c_handler() = 0;
    virtual void open_standard_printer() = 0;
    // The three entry points without arguments that the run time calls at start-up and at exit.
    virtual void start_up_notice() = 0;
    virtual void exit_notice() = 0;
    virtual void final_notice() = 0;

    // Screen.
    virtual void write_text(guest::FarPtr text, std::uint16_t count) = 0;
    virtual void write_raw(guest::FarPtr text, std::uint16_t count) = 0;
    virtual void set_cursor(std::uint16_t row, std::uint16_t column) = 0;
    // Row in the high byte, column in the low byte.
    virtual std::uint16_t get_cursor() = 0;
    virtual void cursor_on_off(std::uint16_t flag) = 0;
    virtual bool cursor_visible() = 0;
    // count > 0 scrolls up, < 0 down, 0 clears the region.
    virtual void scroll_region(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                               std::uint16_t right, std::int16_t count) = 0;
    // frame: a NUL-terminated frame string of up to 9 characters.
    virtual void draw_box(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                          std::uint16_t right, guest::FarPtr frame) = 0;
    virtual void select_standard() = 0;
    virtual void select_enhanced() = 0;
    virtual void select_unselected() = 0;
    virtual void set_colours(const ColourSetting& colours) = 0;
    virtual void clear_to_end_of_line() = 0;
    virtual void clear_to_bottom_right() = 0;
    virtual void clear_window() = 0;
    virtual void save_window(guest::FarPtr block) = 0;
    virtual void restore_window(guest::FarPtr block) = 0;

    // Keyboard. Classes are unsigned (0: no key); key codes are signed (F2 is -1).
    virtual void set_type_ahead(guest::FarPtr buffer, std::uint16_t size) = 0;
    virtual void clear_type_ahead() = 0;
    virtual void set_stuffed_text(guest::FarPtr text, std::uint16_t count) = 0;
    virtual std::uint16_t peek_key() = 0;
    virtual std::uint16_t get_key() = 0;
    virtual std::uint16_t peek_key_when_typed() = 0;
    virtual std::int16_t current_key_code() = 0;
    virtual std::int16_t last_key_code() = 0;
    virtual std::uint8_t key_mode() = 0;
    virtual void set_key_mode(std::uint8_t mode) = 0;

    // Printer channel: bytes written.
    virtual std::uint16_t write_printer(guest::FarPtr text, std::uint16_t count) = 0;
};

} // namespace runtime
