/*
 * Sets video modes and maintains the VideoState that describes the screen. Most of the work meets
 * in reinitialise, which detects the adapter, reads the geometry from the BIOS, derives sizes from
 * it, hands them to the terminal and the settings store, and then resets mouse and cursor. A
 * successful mode change ends there, and __VINIT runs it without setting a mode. The order
 * matters, because each stage reads fields that an earlier one filled.
 */
#include "menulib/screen/video_functions.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "menulib/screen/adapter_detection.hpp"
#include "menulib/terminal/colour_words.hpp"

#include <array>

namespace menulib {

namespace {
constexpr std::uint16_t bda = guest::memory_map::bios_data_segment;

constexpr std::uint8_t colour_text_mode = 3;
constexpr std::uint8_t rows_43_request = 43;
constexpr std::uint8_t rows_50_request = 50;
constexpr std::uint16_t rows_43 = 43;
constexpr std::uint16_t standard_rows = 25;
constexpr std::uint16_t standard_last_row = standard_rows - 1;
constexpr std::uint16_t mda_character_height = 14;
constexpr std::uint16_t cga_character_height = 8;
constexpr std::uint16_t bytes_per_cell = 2;

// The mouse driver counts 8 pixels a column, 16 on 40-column and very large screens.
constexpr std::uint16_t narrow_mouse_cell = 8;
constexpr std::uint16_t wide_mouse_cell = 16;
constexpr std::uint16_t forty_columns = 40;
constexpr std::uint16_t wide_screen_columns = 81;
constexpr std::uint16_t tall_screen_rows = 51;

// Cursor shapes: start line high, end line low. An MDA gets lines 18 and 19, below its 14-line
// cell, so its cursor does not show.
constexpr std::uint16_t mda_cursor_shape = 0x1213;
constexpr std::uint16_t ega_tall_screen_cursor_shape = 0x0600;
constexpr std::uint16_t standard_cursor_shape = 0x0607;
constexpr std::uint8_t cursor_emulation_off = 0x01; // bit 0 of 0040:0087

// The enhanced-keyboard test: a marker key stored with function 05h and read back with 10h.
constexpr std::uint16_t marker_key = 0xFFFF;
constexpr int marker_reads = 16;
constexpr std::uint8_t store_refused = 0x01; // AL when function 05h found the buffer full

// Display codes that MONTYPE reports for the adapters that have no function 1A00h.
constexpr std::int16_t mda_display = 1;
constexpr std::int16_t cga_display = 2;
constexpr std::int16_t pga_display = 6;
constexpr std::int16_t no_display = -1;

constexpr std::array<host::NamedFunction<VideoFunctions>, 9> video_functions{{
    {"SETMODE", &VideoFunctions::setmode, "nMode",
     "sets a text mode (43 and 50: those rows) and starts the video state again"},
    {"GETMODE", &VideoFunctions::getmode, "", "the video mode (43 on a screen of 43 rows)"},
    {"__VINIT", &VideoFunctions::vinit, "", "starts the video state again from the adapter"},
    {"MONTYPE", &VideoFunctions::montype, "",
     "the display: 1 MDA, 2 CGA, 4 or 5 EGA, 7 or 8 VGA, 10 to 12 MCGA, -1 none"},
    {"MAXROW", &VideoFunctions::maxrow, "", "the last row of the screen"},
    {"MAXCOL", &VideoFunctions::maxcol, "", "the last column of the screen"},
    {"CSROFF", &VideoFunctions::csroff, "", "hides the cursor"},
    {"CSRON", &VideoFunctions::csron, "", "shows the cursor"},
    {"ENHANCED", &VideoFunctions::enhanced, "[nAttr]",
     "the attribute of the enhanced colour, set to nAttr when given"},
}};
static_assert(host::all_library_names(video_functions));
} // namespace

// Shape changes made by the screen output come back through set_cursor_shape and so get its EGA
// handling. The setter captures this object, which must stay in place for as long as the setter
// can be called.
VideoFunctions::VideoFunctions(guest::Processor& cpu, TerminalDriver& terminal, VideoState& state,
                               FamilySteps steps)
    : cpu_(cpu), terminal_(terminal), steps_(steps), video_bios_(cpu), state_(state) {
    terminal_.screen().set_cursor_shape_setter(
        [this](std::uint16_t shape) { set_cursor_shape(shape); });
}

void VideoFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the video functions", *this, video_functions);
}

// Puts a marker key into the keyboard buffer and tries to read it back through the extended read
// function; 1 means that both functions work. The read waits when the buffer is empty, so it is
// tried only after the store reported success, and it stops as soon as the marker appears.
std::uint16_t VideoFunctions::test_enhanced_keyboard() {
    guest::Registers store;
    store.set_ah(keyboard_function::store_key);
    store.set_al(store_refused); // a BIOS without the function leaves it so
    store.cx = marker_key;
    cpu_.interrupt(interrupt_number::keyboard, store);
    if (store.al() != 0) {
        return 0;
    }
    // Keys typed ahead of the marker come out first and are lost.
    for (int read = 0; read < marker_reads; ++read) {
        guest::Registers key;
        key.set_ah(keyboard_function::read_extended);
        cpu_.interrupt(interrupt_number::keyboard, key);
        if (key.ax == marker_key) {
            return 1;
        }
    }
    return 0;
}

// Needs the adapter to be known already. Below the EGA code the screen is taken to have 25 rows,
// and the character height set by initialise_video_state stays.
void VideoFunctions::read_geometry() {
    const ModeInfo mode = video_bios_.get_mode();
    state_.columns = mode.columns;
    state_.active_page = mode.page;
    state_.page_offset = cpu_.peek16(bda, guest::bda::video_page_offset);
    terminal_.screen().reset_position();
    state_.rows = standard_rows;
    if (state_.adapter >= adapter_code::ega) {
        // The BIOS keeps the number of the last row here, so 42 means 43 rows.
        state_.rows = std::uint16_t(cpu_.peek8(bda, guest::bda::video_rows_minus_one) + 1);
        state_.columns = cpu_.peek16(bda, guest::bda::video_columns);
        state_.character_height = cpu_.peek16(bda, guest::bda::character_height);
    }
}

// For 80 by 25 this gives last row 24, last column 79, 160 bytes a row and 4000 bytes a screen; 43
// rows give 6880 bytes.
void VideoFunctions::derive_sizes() {
    state_.last_row = std::uint16_t(state_.rows - 1);
    state_.last_column = std::uint16_t(state_.columns - 1);
    state_.row_bytes = std::uint16_t(state_.columns * bytes_per_cell);
    state_.screen_bytes = std::uint16_t(state_.rows * state_.row_bytes);
    state_.video_segment = state_.colour != colour_flag::monochrome
                               ? guest::memory_map::colour_video_segment
                               : guest::memory_map::monochrome_video_segment;
    // The two limits are the first sizes that count as large: 80 by 50 keeps the narrow cell,
    // while 132 columns or 60 rows take the wide one.
    const bool wide_cells = state_.columns >= wide_screen_columns ||
                            state_.rows >= tall_screen_rows || state_.columns == forty_columns;
    state_.mouse_cell_width = wide_cells ? wide_mouse_cell : narrow_mouse_cell;
}

// The terminal works on copies of these fields, and MAXROW and MAXCOL answer from them. A change
// to the video state reaches them only when this runs again.
void VideoFunctions::hand_over_to_terminal() {
    TerminalState& terminal = terminal_.state();
    terminal.last_row = state_.last_row;
    terminal.last_column = state_.last_column;
    terminal.colour_flag = state_.colour;
    terminal.video_segment = state_.video_segment;
    terminal.page_offset = state_.page_offset;
    terminal.active_page = std::uint8_t(state_.active_page);
    terminal.screen_bytes = state_.screen_bytes;
    steps_.settings.set_screen_extent(state_.last_row, state_.last_column);
    terminal_.screen().take_geometry({state_.row_bytes, state_.rows, state_.columns});
}

void VideoFunctions::initialise_video_state() {
    state_.enhanced_keyboard = test_enhanced_keyboard();
    terminal_.key_state().enhanced_keyboard = state_.enhanced_keyboard != 0;
    steps_.field_input.set_evaluation_hook();
    const DetectedAdapter detected = detect_adapter(cpu_);
    state_.adapter = detected.adapter;
    state_.colour = detected.colour;
    // Only these two adapters get a fixed height; from the EGA code upwards read_geometry fetches
    // it from the BIOS data area. An adapter covered by neither keeps the height it had.
    if (state_.adapter == adapter_code::mda) {
        state_.character_height = mda_character_height;
    } else if (state_.adapter == adapter_code::cga) {
        state_.character_height = cga_character_height;
    }
    read_geometry();
    derive_sizes();
    hand_over_to_terminal();
}

std::uint16_t VideoFunctions::initial_cursor_shape() const {
    if (state_.adapter == adapter_code::mda) {
        return mda_cursor_shape;
    }
    // Only an EGA with a row count other than 25 gets the special shape; a VGA with 50 rows takes
    // the standard one.
    if (state_.adapter == adapter_code::ega && state_.rows != standard_rows) {
        return ega_tall_screen_cursor_shape;
    }
    return standard_cursor_shape;
}

// The video state comes first because the choice of cursor shape and the way it is set both depend
// on the adapter and the row count. Afterwards the cursor is on at the top-left corner and the
// mouse pointer is hidden.
void VideoFunctions::reinitialise() {
    initialise_video_state();
    steps_.mouse.set_limits();
    set_cursor_shape(initial_cursor_shape());
    terminal_.screen().set_cursor(0, 0);
    terminal_.screen().cursor_on_off(1);
    steps_.mouse.hide_pointer();
}

void VideoFunctions::set_cursor_shape(std::uint16_t shape) {
    // Recorded before either path, so the terminal state holds the requested shape even when the
    // BIOS is called with emulation off.
    terminal_.state().cursor_shape = shape;
    // The EGA BIOS would rescale the shape for its 8-line cells of 43 rows; switch that off.
    if (state_.adapter != adapter_code::ega || state_.last_row == standard_last_row) {
        video_bios_.set_cursor_shape(shape);
        return;
    }
    // The whole byte is saved and put back, so emulation is off just for this one BIOS call and
    // the other bits survive: 0x60 becomes 0x61 and then 0x60 again.
    const std::uint8_t saved = cpu_.peek8(bda, guest::bda::ega_information);
    cpu_.poke8(bda, guest::bda::ega_information, std::uint8_t(saved | cursor_emulation_off));
    video_bios_.set_cursor_shape(shape);
    cpu_.poke8(bda, guest::bda::ega_information, saved);
}

// The status port is found from the CRTC port in the BIOS data area, so it fits colour and
// monochrome addresses alike. It returns at once if a retrace is already under way. The poll count
// is limited, so a bit that never comes on cannot hang the program; callers carry on in either
// case.
void VideoFunctions::wait_for_vertical_retrace() {
    const auto status_port =
        std::uint16_t(cpu_.peek16(bda, guest::bda::crtc_port) + port::input_status_from_crtc);
    for (std::uint32_t poll = 0; poll < status_poll_limit; ++poll) {
        if ((cpu_.in8(status_port) & input_status::vertical_retrace) != 0) {
            return;
        }
    }
}

// The standard BIOS print-screen routine assumes 25 rows; the alternate one goes by the actual row
// count.
void VideoFunctions::select_alternate_print_screen() {
    guest::Registers registers;
    registers.set_ah(video_function::alternate_select);
    registers.set_bl(alternate_select::alternate_print_screen);
    video_bios_.call(registers);
}

// 350 scan lines divided by 8-line characters give 43 full rows. The scan line choice takes effect
// at the next mode set, so it has to come before it. The font must come after, because setting the
// mode loads the mode's own font and row count.
void VideoFunctions::select_rows_43() {
    if (state_.adapter >= adapter_code::vga) {
        wait_for_vertical_retrace();
        video_bios_.select_scan_lines(alternate_select::scan_lines_350);
    }
    video_bios_.set_mode(colour_text_mode);
    wait_for_vertical_retrace();
    video_bios_.character_generator(character_generator::load_rom_8x8_font, 0);
    select_alternate_print_screen();
}

// The same sequence with 400 scan lines: 400 / 8 = 50 rows. Only set_mode's VGA branch may lead
// here, since the scan line choice needs a VGA BIOS.
void VideoFunctions::select_rows_50() {
    wait_for_vertical_retrace();
    video_bios_.select_scan_lines(alternate_select::scan_lines_400);
    video_bios_.set_mode(colour_text_mode);
    wait_for_vertical_retrace();
    video_bios_.character_generator(character_generator::load_rom_8x8_font, 0);
}

// The tests rely on the adapter codes rising with ability: 43 rows need at least the EGA code, 50
// rows at least the VGA code. A refused request returns early and leaves mode, video state and
// cursor alone, as does any request on an MDA. Other numbers go to the BIOS unchecked.
void VideoFunctions::set_mode(std::uint8_t mode) {
    if (state_.adapter == adapter_code::mda) {
        return;
    }
    if (mode == rows_43_request) {
        if (state_.adapter < adapter_code::ega) {
            return;
        }
        select_rows_43();
    } else if (mode == rows_50_request) {
        if (state_.adapter < adapter_code::vga) {
            return;
        }
        select_rows_50();
    } else {
        video_bios_.set_mode(mode);
    }
    // The mode set has changed the geometry behind the stored state, so everything derived from it
    // is built again.
    reinitialise();
}

void VideoFunctions::setmode(runtime::CallContext& call) {
    set_mode(std::uint8_t(call._parni(1)));
}

void VideoFunctions::getmode(runtime::CallContext& call) {
    const ModeInfo mode = video_bios_.get_mode();
    // The BIOS mode number does not tell the row count, so 43 rows are recognised from the video
    // state. A 50-row screen set by SETMODE reports 3, and passing that back to SETMODE does not
    // ask for 50 rows again.
    call._retni(state_.rows == rows_43 ? rows_43 : mode.mode);
}

void VideoFunctions::vinit(runtime::CallContext&) {
    reinitialise();
}

void VideoFunctions::montype(runtime::CallContext& call) {
    switch (state_.adapter) {
    case adapter_code::mda: call._retni(mda_display); break;
    case adapter_code::cga: call._retni(cga_display); break;
    case adapter_code::pga: call._retni(pga_display); break;
    case adapter_code::ega:
    case adapter_code::vga:
    // These adapters can drive different displays, so the code is looked up at each call instead
    // of being fixed.
    case adapter_code::mcga: call._retni(active_display_code(cpu_)); break;
    default: call._retni(no_display); break;
    }
}

void VideoFunctions::maxrow(runtime::CallContext& call) {
    call._retni(terminal_.state().last_row);
}

void VideoFunctions::maxcol(runtime::CallContext& call) {
    call._retni(terminal_.state().last_column);
}

void VideoFunctions::csroff(runtime::CallContext&) {
    terminal_.screen().cursor_on_off(0);
}

void VideoFunctions::csron(runtime::CallContext&) {
    terminal_.screen().cursor_on_off(1);
}

void VideoFunctions::enhanced(runtime::CallContext& call) {
    ScreenOutput& screen = terminal_.screen();
    // The colour changes only with exactly one argument; any other count just reads it.
    if (host::argument_count(call) == 1) {
        terminal_.state().enhanced = raw_pair_of(std::uint8_t(call._parni(1)));
    }
    // The attribute is obtained by selecting the enhanced colour and reading the current
    // attribute. The standard colour is selected afterwards, so that is the current one on return,
    // whichever was in use before.
    screen.select_enhanced();
    const std::uint8_t attribute = terminal_.state().attribute;
    screen.select_standard();
    call._retni(attribute);
}

} // namespace menulib
