/*
 * Drives the mouse through its driver's interrupt along two paths that share one MouseState. The
 * pointer functions first ask mouse_present, whose cached answer MOUSE can change, then read the
 * position from the driver and turn its pixels into text cells. The keyboard emulation goes by the
 * interrupt vector instead: M_SET_ON resets the driver, sets the motion ratio and registers
 * on_event, which the driver then calls from its interrupt and which puts key words into the BIOS
 * keyboard buffer. M_SET_OFF and the shutdown end those calls.
 */
#include "menulib/screen/mouse_services.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/interrupts.hpp"
#include "guest/memory_map.hpp"
#include "guest/mouse.hpp"

#include <cstdlib>

namespace menulib {

namespace {
// A vector that leads straight to this instruction returns at once, so no driver is behind it.
constexpr std::uint8_t iret_opcode = 0xCF;
constexpr std::uint16_t bda = guest::memory_map::bios_data_segment;

// The keyboard emulation's handler is called for motion and for the three buttons' presses.
constexpr std::uint16_t emulation_call_mask =
    guest::mouse_event::moved | guest::mouse_event::left_pressed |
    guest::mouse_event::right_pressed | guest::mouse_event::middle_pressed;
constexpr std::uint16_t no_events = 0;
// Mickeys per 8 pixels: slow enough that ten motion events make one arrow key feel right.
constexpr std::uint16_t emulation_horizontal_mickeys = 400;
constexpr std::uint16_t emulation_vertical_mickeys = 800;

// The text pointer: the cell's own character with blink and intensity cleared and the colours
// inverted.
constexpr std::uint16_t text_pointer_screen_mask = 0x77FF;
// The driver ANDs the cell with the screen mask, then XORs it with this one: 0x1F41 becomes
// 0x1741, then 0x6041, the character 0x41 unchanged.
constexpr std::uint16_t text_pointer_mask = 0x7700;

constexpr std::uint16_t pixels_per_row = 8;
// Outside the range of real rows and columns, so a caller can tell it from the top left cell, 0.
constexpr std::int16_t no_mouse_position = -1;

// BIOS key words: scan code high, character low.
constexpr std::uint16_t enter_key = 0x1C0D;
constexpr std::uint16_t escape_key = 0x011B;
constexpr std::uint16_t f1_key = 0x3B00;
constexpr std::uint16_t right_key = 0x4D00;
constexpr std::uint16_t left_key = 0x4B00;
constexpr std::uint16_t down_key = 0x5000;
constexpr std::uint16_t up_key = 0x4800;
constexpr std::uint16_t key_word_size = 2;

// _ISBUTTON's number 0 left, 1 right, 2 middle: the mask is the number plus one, 3 taken as the
// middle button's 4.
constexpr std::uint16_t ambiguous_mask = 3;

constexpr std::array<host::NamedFunction<MouseServices>, 10> mouse_functions{{
    {"M_SET_ON", &MouseServices::m_set_on, "",
     "switches the mouse's keyboard emulation on; .T. when it could"},
    {"M_SET_OFF", &MouseServices::m_set_off, "",
     "switches the mouse's keyboard emulation off; .T."},
    {"MOUSE", &MouseServices::mouse, "lOn", "switches the mouse on or off"},
    {"M_ROW", &MouseServices::m_row, "", "the pointer's row, -1 without a mouse"},
    {"M_COL", &MouseServices::m_col, "", "the pointer's column, -1 without a mouse"},
    {"M_CSRON", &MouseServices::m_csron, "", "shows the mouse pointer"},
    {"M_CSROFF", &MouseServices::m_csroff, "", "hides the mouse pointer"},
    {"M_REGION", &MouseServices::m_region, "nTop, nLeft, nBottom, nRight",
     ".T. when the pointer is in the region"},
    {"M_AREGION", &MouseServices::m_aregion, "aTop, aLeft, aBottom, aRight",
     "the number of the first region holding the pointer, 0 for none"},
    {"_ISBUTTON", &MouseServices::is_button, "nButton",
     ".T. while the button (0 left, 1 right, 2 middle) is down"},
}};
static_assert(host::all_library_names(mouse_functions));

// Number 2 gives 3 and so the middle button; 3 gives 4, the middle button again. -1 gives an empty
// mask, which matches no button.
std::uint16_t button_mask(std::int16_t button) {
    const auto mask = std::uint16_t(button + 1);
    return mask == ambiguous_mask ? guest::mouse_button::middle : mask;
}
} // namespace

void MouseServices::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the mouse", *this, mouse_functions);
}

// Looks at the vector itself on each call, whatever MOUSE has put into the cached presence. The
// null test comes first, so the opcode is read only through a vector that leads somewhere.
bool MouseServices::driver_installed() {
    const guest::FarPtr vector = cpu_.peek_far(
        {guest::memory_map::vector_table_segment,
         std::uint16_t(guest::memory_map::vector_address(guest::interrupt_number::mouse))});
    return !vector.is_null() && cpu_.peek8(vector.segment, vector.offset) != iret_opcode;
}

// Only the untested state probes the vector. After that the answer stands until MOUSE changes it,
// so MOUSE(.F.) makes the functions that ask here behave as if there were no mouse.
bool MouseServices::mouse_present() {
    if (state_.presence == mouse_presence::untested) {
        state_.presence = driver_installed() ? mouse_presence::present : mouse_presence::absent;
    }
    return state_.presence == mouse_presence::present;
}

// The registers are passed by value: the caller's set stays as it was, and the driver's answers
// come back in the returned copy.
guest::Registers MouseServices::call_driver(std::uint16_t function, guest::Registers registers) {
    registers.ax = function;
    cpu_.interrupt(guest::interrupt_number::mouse, registers);
    return registers;
}

bool MouseServices::reset() {
    return call_driver(guest::mouse_function::reset).ax != guest::mouse_value::not_installed;
}

void MouseServices::reset_driver() {
    reset();
}

// The limits are the pixel positions of the last row and column: last_row 24 gives 192, and
// last_column 79 with cells 8 wide gives 632. The settings receive the screen extent even when no
// mouse is there.
void MouseServices::set_limits() {
    const VideoState& video = video_;
    if (mouse_present()) {
        guest::Registers vertical;
        vertical.dx = std::uint16_t(video.last_row * pixels_per_row);
        call_driver(guest::mouse_function::vertical_limits, vertical);
        guest::Registers horizontal;
        horizontal.dx = std::uint16_t(video.last_column * video.mouse_cell_width);
        call_driver(guest::mouse_function::horizontal_limits, horizontal);
    }
    settings_.set_screen_extent(video.last_row, video.last_column);
}

// The driver counts hide calls, and a pointer hidden twice needs two shows to come back. Skipping
// a request for the state already recorded keeps that count even. Without a mouse the record does
// not change.
void MouseServices::show_or_hide_pointer(std::uint8_t shown, std::uint16_t function) {
    if (state_.pointer_shown == shown || !mouse_present()) {
        return;
    }
    guest::Registers pointer;
    pointer.bx = guest::mouse_value::software_text_pointer;
    pointer.cx = text_pointer_screen_mask;
    pointer.dx = text_pointer_mask;
    call_driver(guest::mouse_function::text_pointer, pointer);
    state_.pointer_shown = shown;
    call_driver(function);
}

void MouseServices::hide_pointer() {
    show_or_hide_pointer(0, guest::mouse_function::hide_pointer);
}

void MouseServices::shut_down() {
    // Whatever MOUSE(.F.) said: the handler must not be called once the program is gone.
    if (driver_installed()) {
        // With an empty event mask the driver has nothing left to call the handler for, so the
        // handler's address no longer matters.
        guest::Registers events_off;
        events_off.cx = no_events;
        call_driver(guest::mouse_function::event_handler, events_off);
        call_driver(guest::mouse_function::hide_pointer);
    }
    hide_pointer();
}

void MouseServices::m_set_on(runtime::CallContext& call) {
    // The reset must come before the ratio and the handler are set, since it would undo both.
    if (!driver_installed() || !reset()) {
        call._retl(0);
        return;
    }
    guest::Registers ratio;
    ratio.cx = emulation_horizontal_mickeys;
    ratio.dx = emulation_vertical_mickeys;
    call_driver(guest::mouse_function::mickey_ratio, ratio);
    // The installed address is kept and registered again by later calls, so switching the
    // emulation off and on does not install a second handler.
    if (state_.event_handler.is_null()) {
        state_.event_handler =
            program_.install_handler([this](guest::Registers& registers) { on_event(registers); });
    }
    guest::Registers handler;
    handler.cx = emulation_call_mask;
    handler.es = state_.event_handler.segment;
    handler.dx = state_.event_handler.offset;
    call_driver(guest::mouse_function::event_handler, handler);
    call._retl(1);
}

void MouseServices::m_set_off(runtime::CallContext& call) {
    // The reset takes the handler away and gives back the driver's own ratio and limits.
    if (driver_installed()) {
        reset();
    }
    call._retl(1);
}

void MouseServices::mouse(runtime::CallContext& call) {
    if (call.raw_argument(1).first_word != 0) {
        // Forgetting the old answer makes the next line probe the vector again, so a driver loaded
        // since the last probe is found. MOUSE(.F.) changes only the flag: it neither hides the
        // pointer nor stops the emulation.
        state_.presence = mouse_presence::untested;
        mouse_present();
    } else {
        state_.presence = mouse_presence::absent;
    }
}

// Divides the driver's pixel position down to cells: with cells 8 wide, x 300 and y 100 give
// column 37 and row 12. Callers make sure of a mouse first.
PointerCell MouseServices::pointer_cell() {
    const guest::Registers pointer = call_driver(guest::mouse_function::position);
    // The width is 0 only before the library start-up has read the screen.
    const std::uint16_t cell_width = video_.mouse_cell_width;
    return {std::uint16_t(pointer.dx / pixels_per_row),
            cell_width == 0 ? std::uint16_t(0) : std::uint16_t(pointer.cx / cell_width)};
}

void MouseServices::m_row(runtime::CallContext& call) {
    call._retni(mouse_present() ? pointer_cell().row : no_mouse_position);
}

void MouseServices::m_col(runtime::CallContext& call) {
    call._retni(mouse_present() ? pointer_cell().column : no_mouse_position);
}

void MouseServices::m_csron(runtime::CallContext&) {
    show_or_hide_pointer(1, guest::mouse_function::show_pointer);
}

void MouseServices::m_csroff(runtime::CallContext&) {
    hide_pointer();
}

// All four edges belong to the region, so top equal to bottom is one row; a top below the bottom
// holds nothing. The position is read from the driver anew on each call.
bool MouseServices::pointer_in(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                               std::uint16_t right) {
    const PointerCell cell = pointer_cell();
    return top <= cell.row && cell.row <= bottom && left <= cell.column && cell.column <= right;
}

// As an unsigned word, -1 is 65535: as top or left it shuts every cell out, as bottom or right it
// sets no limit.
void MouseServices::m_region(runtime::CallContext& call) {
    // Unsigned bounds: a negative one never holds the pointer from below, always from above.
    call._retl(mouse_present() &&
               pointer_in(std::uint16_t(call._parni(1)), std::uint16_t(call._parni(2)),
                          std::uint16_t(call._parni(3)), std::uint16_t(call._parni(4))));
}

// The four arrays run in parallel, element i of each giving one edge of region i. The length of
// the first decides how many regions are tried, and where regions overlap the lowest number wins.
void MouseServices::m_aregion(runtime::CallContext& call) {
    if (!mouse_present()) {
        call._retni(0);
        return;
    }
    // An element an array lacks reads as 0, as the extend interface reads it.
    const int regions = call._parinfa(1, 0);
    for (int i = 1; i <= regions; ++i) {
        if (pointer_in(std::uint16_t(call._parni(1, i)), std::uint16_t(call._parni(2, i)),
                       std::uint16_t(call._parni(3, i)), std::uint16_t(call._parni(4, i)))) {
            call._retni(i);
            return;
        }
    }
    call._retni(0);
}

void MouseServices::is_button(runtime::CallContext& call) {
    if (!mouse_present()) {
        call._retl(0);
        return;
    }
    // The position call also returns the buttons held at this moment, one bit each, in BX.
    const guest::Registers state = call_driver(guest::mouse_function::position);
    call._retl((state.bx & button_mask(call._parni(1))) != 0);
}

// One call yields at most one key: left goes before right and right before middle, and motion
// reported together with a press is not counted.
void MouseServices::on_event(guest::Registers& registers) {
    if ((registers.ax & guest::mouse_event::left_pressed) != 0) {
        put_key(enter_key);
    } else if ((registers.ax & guest::mouse_event::right_pressed) != 0) {
        put_key(escape_key);
    } else if ((registers.ax & guest::mouse_event::middle_pressed) != 0) {
        put_key(f1_key);
    } else {
        count_motion();
    }
}

// The driver's counters hold the motion since they were last read, so each call sees just the new
// movement. The larger direction gets the event, a tie going to the horizontal. Only events count,
// not distance: nine across and nine down give no key, and the next one either way gives an arrow
// by its own sign and restarts both countdowns.
void MouseServices::count_motion() {
    const guest::Registers motion = call_driver(guest::mouse_function::motion_counters);
    const auto horizontal = std::int16_t(motion.cx);
    const auto vertical = std::int16_t(motion.dx);
    // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
    const bool across = std::abs(int(horizontal)) >= std::abs(int(vertical));
    std::uint8_t& countdown = across ? state_.horizontal_countdown : state_.vertical_countdown;
    if (--countdown != 0) {
        return;
    }
    state_.horizontal_countdown = MouseState::motion_events_per_key;
    state_.vertical_countdown = MouseState::motion_events_per_key;
    if (across) {
        put_key(horizontal >= 0 ? right_key : left_key);
    } else {
        put_key(vertical >= 0 ? down_key : up_key);
    }
}

// The buffer is a ring whose bounds are read from the BIOS data area. With the usual bounds 0x1E
// and 0x3E, a tail of 0x3C steps to 0x3E and wraps to 0x1E.
void MouseServices::put_key(std::uint16_t key) {
    // Disabled rather than enabled afterwards: inside the driver's interrupt they stay off.
    const bool were_enabled = cpu_.interrupts_enabled();
    cpu_.cli();
    const std::uint16_t tail = cpu_.peek16(bda, guest::bda::keyboard_buffer_tail);
    auto next_tail = std::uint16_t(tail + key_word_size);
    if (next_tail == cpu_.peek16(bda, guest::bda::keyboard_buffer_end)) {
        next_tail = cpu_.peek16(bda, guest::bda::keyboard_buffer_start);
    }
    // Equal head and tail mean an empty buffer, so a tail about to meet the head means a full one,
    // and one slot stays unused. The key is stored before the tail moves past it.
    if (next_tail != cpu_.peek16(bda, guest::bda::keyboard_buffer_head)) {
        cpu_.poke16(bda, tail, key);
        cpu_.poke16(bda, guest::bda::keyboard_buffer_tail, next_tail);
    }
    if (were_enabled) {
        cpu_.sti();
    }
}

} // namespace menulib
