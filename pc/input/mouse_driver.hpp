#pragma once
// A resident mouse driver (Microsoft mouse driver interface, INT 33h; Microsoft Mouse
// Programmer's Reference), loaded at segment 80h with INT 33h pointing at its entry, and the
// mouse hardware behind it, whose movements and button changes arrive through IRQ 12
// (INT 74h) in order with the machine's other hardware interrupts.
//
// Functions (AX): 00h reset, 01h show and 02h hide the pointer (a counter: shown at 0, hidden
// below), 03h position and buttons, 04h set the position, 05h/06h a button's presses and
// releases since last asked, 07h/08h horizontal and vertical limits, 0Ah text pointer, 0Bh
// motion counters, 0Ch event handler, 0Fh mickeys per 8 pixels, 14h exchange the event handler,
// 1Ah/1Bh sensitivity (kept, not applied), 21h software reset, 24h version (6.26, a PS/2
// mouse). Other functions change nothing.
//
// Coordinates are the driver's virtual screen in pixels: in text modes 8 per column (16 on a
// 40-column screen) and 8 per row, the position reported in whole cells (the low bits clear).
// Reset: pointer hidden and centred, limits the whole screen, 8 mickeys per 8 pixels
// horizontally and 16 vertically, software text pointer with screen mask 77FFh and pointer mask
// 7700h, no event handler. The text pointer is drawn into video memory as (cell AND screen mask)
// XOR pointer mask, the cell's own word being put back when the pointer moves or is hidden. The
// hardware text pointer (BX = 1) is accepted but not drawn. The driver takes the screen's mode,
// size and page from the BIOS data area, as real drivers do.
//
// The event handler (function 0Ch) is called, as from the driver's interrupt, with AX = the
// events of this report (all of them, also those outside the call mask), BX = buttons, CX/DX =
// position, DI/SI = the horizontal and vertical mickey counts, DS = the driver's segment.
#include "guest/mouse.hpp"
#include "pc/board/board.hpp"

#include <array>
#include <deque>
#include <optional>

namespace pc {

class VideoAdapter;

inline constexpr std::uint8_t mouse_interrupt = 0x33;
inline constexpr std::uint8_t mouse_hardware_interrupt = 0x74;

// The functions and event bits by the names programs know them.
namespace mouse_service = guest::mouse_function;
namespace mouse_event = guest::mouse_event;

class MouseDriver {
  public:
    enum class Button : std::uint8_t { left, right, middle };

    // What function 00h answers: installed, two buttons.
    static constexpr std::uint16_t installed = 0xFFFF;
    static constexpr std::uint16_t button_count = 2;

    MouseDriver(Board& board, VideoAdapter& adapter);

    // The mouse hardware. Each call is one report, delivered through IRQ 12.
    void move_to_pixel(int x, int y);
    // To the top-left pixel of a text cell, as the screen's cells are wide now.
    void move_to_cell(int column, int row);
    void move_by_mickeys(int dx, int dy);
    void set_button(Button button, bool pressed);

    // A program has reset the driver (function 00h), as one does that means to use the mouse.
    bool has_been_reset() const { return reset_by_program_; }

  private:
    struct Report {
        enum class Kind { to_pixel, by_mickeys, button } kind;
        int first = 0;
        int second = 0;
        Button button = Button::left;
        bool pressed = false;
    };
    struct Axis {
        int position = 0;
        int minimum = 0;
        int maximum = 0;
        int mickeys_per_8_pixels = 0;
        int remainder = 0;           // mickeys x 8 not yet a whole pixel
        std::int16_t motion = 0;     // mickeys since function 0Bh last read them
        std::uint16_t raw_count = 0; // mickeys since the driver loaded, wrapping

        void clamp();
        // Moves by mickeys; true when the mouse moved at all.
        bool move_by(int mickeys);
        bool move_to(int pixel);
        void place(int pixel);
    };
    struct Screen {
        std::uint16_t segment;
        std::uint16_t page_offset;
        int columns;
        int rows;
        int cell_width;
        bool text;
    };
    // What functions 05h and 06h report of one button.
    struct ButtonCount {
        std::uint16_t count = 0;
        std::uint16_t x = 0; // where it last happened
        std::uint16_t y = 0;
    };
    struct ButtonHistory {
        ButtonCount presses;
        ButtonCount releases;
    };
    struct DrawnPointer {
        FarPtr cell;
        std::uint16_t saved;
    };

    void service(Registers& registers);
    void reset(Registers& registers);
    void show_pointer(Registers& registers);
    void hide_pointer(Registers& registers);
    void position(Registers& registers);
    void horizontal_limits(Registers& registers);
    void vertical_limits(Registers& registers);
    void text_pointer(Registers& registers);
    void motion_counters(Registers& registers);
    void event_handler(Registers& registers);
    void mickey_ratio(Registers& registers);
    void set_position(Registers& registers);
    void press_data(Registers& registers);
    void release_data(Registers& registers);
    void button_data(Registers& registers, ButtonCount ButtonHistory::*which);
    void swap_handler(Registers& registers);
    void set_sensitivity(Registers& registers);
    void get_sensitivity(Registers& registers);
    void software_reset(Registers& registers);
    void version(Registers& registers);

    void reset_state();
    void set_limits(Axis& axis, std::int16_t first, std::int16_t second);
    void hardware_interrupt(Registers& registers);
    void queue(const Report& report);
    std::uint16_t apply(const Report& report);
    std::uint16_t change_button(Button button, bool pressed);
    void call_event_handler(std::uint16_t events);

    Screen screen() const;
    std::uint16_t reported_x() const;
    std::uint16_t reported_y() const;
    void draw_pointer();
    void erase_pointer();
    void redraw_pointer();

    Board& board_;
    Axis horizontal_;
    Axis vertical_;
    std::uint8_t buttons_ = 0;
    int visibility_ = -1;
    bool software_pointer_ = true;
    std::uint16_t screen_mask_ = 0;
    std::uint16_t pointer_mask_ = 0;
    std::uint16_t call_mask_ = 0;
    FarPtr handler_;
    std::optional<DrawnPointer> drawn_;
    std::deque<Report> reports_;
    std::array<ButtonHistory, 3> history_{};
    std::array<std::uint16_t, 3> sensitivity_{};
    bool reset_by_program_ = false;
};

} // namespace pc
