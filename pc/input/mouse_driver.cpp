/*
 * Plays the part of a mouse and of the resident driver a program calls through INT 33h. Host
 * movements and button changes become reports in a queue, and the hardware interrupt takes them
 * off one at a time, applies them to the two axes or the button state, redraws the pointer and
 * calls the program's event handler if its mask asks for the event. Program calls go through a
 * dispatch on AX and work on the same state. The screen's shape is read afresh from the BIOS data
 * area when needed, so a mode change is followed without notice. The pointer must be erased before
 * it is drawn elsewhere, since the cell beneath it is saved in one place.
 */
#include "pc/input/mouse_driver.hpp"

#include "pc/bios/bios_rom.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace pc {

namespace {

constexpr std::uint16_t service_stub_offset = 0x10;
constexpr std::uint16_t hardware_stub_offset = 0x18;

constexpr int pixels_per_mickey_unit = 8; // ratios are given in mickeys per 8 pixels
constexpr int default_horizontal_mickeys = 8;
constexpr int default_vertical_mickeys = 16;
// The screen mask clears bits 3 and 7 of the attribute and keeps the character; the pointer mask
// then inverts the two colours.
constexpr std::uint16_t default_screen_mask = 0x77FF;
constexpr std::uint16_t default_pointer_mask = 0x7700;
constexpr std::uint16_t software_text_pointer = 0;

constexpr int cell_height = 8;
constexpr int narrow_cell_width = 8;
constexpr int wide_cell_width = 16; // 40-column screens
constexpr int wide_cell_columns = 40;
constexpr int bytes_per_cell = 2;

// The BIOS video modes and what the data area says of them.
constexpr std::uint8_t monochrome_text_mode = 0x07;
constexpr std::uint8_t last_colour_text_mode = 0x03;
constexpr std::uint8_t mode_number_mask = 0x7F; // bit 7: memory kept at the last mode set
constexpr int colour_text_narrow_modes_columns = 40;
constexpr int standard_columns = 80;
constexpr int standard_rows = 25;
constexpr std::uint8_t first_80_column_mode = 0x02;

// The enumerator's value is the bit number: left gives 1, right 2, middle 4. The same value
// indexes button_events and history_, so the order of the enumerators must match both.
constexpr std::uint8_t bit_of(MouseDriver::Button button) {
    return std::uint8_t(1u << unsigned(button));
}

struct ButtonEvents {
    std::uint16_t pressed;
    std::uint16_t released;
};
constexpr std::array<ButtonEvents, 3> button_events{
    ButtonEvents{mouse_event::left_pressed, mouse_event::left_released},
    ButtonEvents{mouse_event::right_pressed, mouse_event::right_released},
    ButtonEvents{mouse_event::middle_pressed, mouse_event::middle_released},
};

FarPtr in_driver(std::uint16_t offset) {
    return {memory_map::mouse_driver_segment, offset};
}

std::uint8_t data_area_byte(const Memory& memory, std::uint16_t offset) {
    return memory.read8(FarPtr{memory_map::bios_data_segment, offset});
}

std::uint16_t data_area_word(const Memory& memory, std::uint16_t offset) {
    return memory.read16(FarPtr{memory_map::bios_data_segment, offset});
}

} // namespace

// std::clamp needs minimum <= maximum, which set_limits ensures by sorting the two values it is
// given.
void MouseDriver::Axis::clamp() {
    position = std::clamp(position, minimum, maximum);
}

bool MouseDriver::Axis::move_by(int mickeys) {
    // One report of the hardware counts at most a 16-bit signed motion.
    mickeys = std::clamp<int>(mickeys, std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max());
    // The counters take the whole movement before the position is clamped, so they run on while
    // the pointer stands at a limit. Both wrap at 16 bits.
    motion = std::int16_t(motion + mickeys);
    raw_count = std::uint16_t(raw_count + mickeys);
    // Movements too small for a pixel add up in the remainder. At 16 mickeys per 8 pixels, 3
    // mickeys give 24 / 16 = 1 pixel and leave 8; 3 more give (8 + 24) / 16 = 2 pixels and leave
    // 0. Division rounds toward zero, so leftward motion leaves a negative remainder. The ratio
    // must not be 0; mickey_ratio keeps a 0 out.
    const int scaled = remainder + mickeys * pixels_per_mickey_unit;
    const int pixels = scaled / mickeys_per_8_pixels;
    remainder = scaled - pixels * mickeys_per_8_pixels;
    position += pixels;
    clamp();
    return mickeys != 0;
}

// Sets the position without touching the motion counters, and drops the part of a pixel left over
// from earlier motion.
void MouseDriver::Axis::place(int pixel) {
    position = std::clamp(pixel, minimum, maximum);
    remainder = 0;
}

// Works backwards from the wanted pixel to the mickeys a real mouse would have counted: from 100
// to 110 at 16 mickeys per 8 pixels is 10 * 16 / 8 = 20. The target is clamped first, so only the
// distance really covered is counted. Unlike move_by, it reports no movement when the position
// stays the same.
bool MouseDriver::Axis::move_to(int pixel) {
    const int target = std::clamp(pixel, minimum, maximum);
    const int mickeys = (target - position) * mickeys_per_8_pixels / pixels_per_mickey_unit;
    motion = std::int16_t(motion + mickeys);
    raw_count = std::uint16_t(raw_count + mickeys);
    remainder = 0;
    const bool moved = target != position;
    position = target;
    return moved;
}

MouseDriver::MouseDriver(Board& board, VideoAdapter&) : board_(board) {
    // The state is set before the vectors are taken over. The handlers capture this, so the driver
    // must stay at one address for as long as the board can call them.
    reset_state();
    board_.set_vector_handler(mouse_interrupt, in_driver(service_stub_offset),
                              [this](Registers& registers) { service(registers); });
    board_.set_vector_handler(mouse_hardware_interrupt, in_driver(hardware_stub_offset),
                              [this](Registers& registers) { hardware_interrupt(registers); });
}

void MouseDriver::move_to_pixel(int x, int y) {
    queue(Report{Report::Kind::to_pixel, x, y});
}

// The cell is turned into pixels when the report is queued, not when it is applied: column 10 is
// pixel 80 on an 80-column screen and 160 on a 40-column one.
void MouseDriver::move_to_cell(int column, int row) {
    move_to_pixel(column * screen().cell_width, row * cell_height);
}

void MouseDriver::move_by_mickeys(int dx, int dy) {
    queue(Report{Report::Kind::by_mickeys, dx, dy});
}

void MouseDriver::set_button(Button button, bool pressed) {
    queue(Report{Report::Kind::button, 0, 0, button, pressed});
}

void MouseDriver::service(Registers& registers) {
    switch (registers.ax) {
    case mouse_service::reset: return reset(registers);
    case mouse_service::show_pointer: return show_pointer(registers);
    case mouse_service::hide_pointer: return hide_pointer(registers);
    case mouse_service::position: return position(registers);
    case mouse_service::horizontal_limits: return horizontal_limits(registers);
    case mouse_service::vertical_limits: return vertical_limits(registers);
    case mouse_service::text_pointer: return text_pointer(registers);
    case mouse_service::motion_counters: return motion_counters(registers);
    case mouse_service::event_handler: return event_handler(registers);
    case mouse_service::mickey_ratio: return mickey_ratio(registers);
    case mouse_service::set_position: return set_position(registers);
    case mouse_service::press_data: return press_data(registers);
    case mouse_service::release_data: return release_data(registers);
    case mouse_service::swap_handler: return swap_handler(registers);
    case mouse_service::set_sensitivity: return set_sensitivity(registers);
    case mouse_service::get_sensitivity: return get_sensitivity(registers);
    case mouse_service::software_reset: return software_reset(registers);
    case mouse_service::version: return version(registers);
    default: return;
    }
}

void MouseDriver::reset(Registers& registers) {
    reset_state();
    // Set here and not in reset_state, which the constructor also calls: the flag is to tell of a
    // program's own reset.
    reset_by_program_ = true;
    registers.ax = installed;
    registers.bx = button_count;
}

void MouseDriver::show_pointer(Registers&) {
    // The counter stops at 0, so extra calls to show the pointer are not saved up, while each call
    // to hide it counts. After a reset (-1) and one hide (-2), two shows are needed before it
    // appears.
    if (visibility_ < 0) {
        ++visibility_;
    }
    draw_pointer();
}

void MouseDriver::hide_pointer(Registers&) {
    erase_pointer();
    --visibility_;
}

void MouseDriver::position(Registers& registers) {
    registers.bx = buttons_;
    registers.cx = reported_x();
    registers.dx = reported_y();
}

void MouseDriver::horizontal_limits(Registers& registers) {
    set_limits(horizontal_, std::int16_t(registers.cx), std::int16_t(registers.dx));
}

void MouseDriver::vertical_limits(Registers& registers) {
    set_limits(vertical_, std::int16_t(registers.cx), std::int16_t(registers.dx));
}

// When the hardware pointer is chosen, CX and DX are not masks and the old masks stay. The redraw
// then takes away a drawn software pointer and puts none in its place.
void MouseDriver::text_pointer(Registers& registers) {
    software_pointer_ = registers.bx == software_text_pointer;
    if (software_pointer_) {
        screen_mask_ = registers.cx;
        pointer_mask_ = registers.dx;
    }
    redraw_pointer();
}

void MouseDriver::motion_counters(Registers& registers) {
    registers.cx = std::uint16_t(horizontal_.motion);
    registers.dx = std::uint16_t(vertical_.motion);
    // Reading clears these counters, so a program gets the motion since its last call. The raw
    // counts given to the event handler are separate and run on.
    horizontal_.motion = 0;
    vertical_.motion = 0;
}

void MouseDriver::event_handler(Registers& registers) {
    call_mask_ = registers.cx;
    handler_ = FarPtr{registers.es, registers.dx};
}

void MouseDriver::mickey_ratio(Registers& registers) {
    // A ratio of 0 would stop the pointer for good; the driver keeps the old one.
    if (registers.cx != 0) {
        horizontal_.mickeys_per_8_pixels = registers.cx;
    }
    if (registers.dx != 0) {
        vertical_.mickeys_per_8_pixels = registers.dx;
    }
}

void MouseDriver::set_position(Registers& registers) {
    // A program's move is no motion of the mouse: the counters stay.
    horizontal_.place(std::int16_t(registers.cx));
    vertical_.place(std::int16_t(registers.dx));
    redraw_pointer();
}

void MouseDriver::press_data(Registers& registers) {
    button_data(registers, &ButtonHistory::presses);
}

void MouseDriver::release_data(Registers& registers) {
    button_data(registers, &ButtonHistory::releases);
}

// AX the buttons held now, BX the count since the last call (which clears it), CX/DX where it
// last happened; BX names the button, 0 left, 1 right, 2 middle.
void MouseDriver::button_data(Registers& registers, ButtonCount ButtonHistory::*which) {
    registers.ax = buttons_;
    // For an unknown button the count is 0 and CX and DX stay as the caller left them; AX still
    // holds the buttons.
    if (registers.bx >= history_.size()) {
        registers.bx = 0;
        return;
    }
    ButtonCount& counted = history_[registers.bx].*which;
    registers.bx = counted.count;
    registers.cx = counted.x;
    registers.dx = counted.y;
    // The place is kept when the count is cleared, so a later call that reports 0 still tells
    // where the last press or release was.
    counted.count = 0;
}

void MouseDriver::swap_handler(Registers& registers) {
    // The old mask and handler are saved first, because event_handler overwrites them and the same
    // registers carry the new values in and the old ones out.
    const std::uint16_t old_mask = call_mask_;
    const FarPtr old_handler = handler_;
    event_handler(registers);
    registers.cx = old_mask;
    registers.es = old_handler.segment;
    registers.dx = old_handler.offset;
}

void MouseDriver::set_sensitivity(Registers& registers) {
    sensitivity_ = {registers.bx, registers.cx, registers.dx};
}

void MouseDriver::get_sensitivity(Registers& registers) {
    registers.bx = sensitivity_[0];
    registers.cx = sensitivity_[1];
    registers.dx = sensitivity_[2];
}

void MouseDriver::software_reset(Registers& registers) {
    reset(registers);
}

void MouseDriver::version(Registers& registers) {
    constexpr std::uint16_t version_6_26 = 0x0626;
    constexpr std::uint8_t ps2_mouse = 4;
    registers.bx = version_6_26;
    registers.set_ch(ps2_mouse);
    registers.set_cl(0); // a PS/2 mouse names no interrupt
}

void MouseDriver::reset_state() {
    // Puts the covered cell back while the old pointer is still known. The buttons held, the raw
    // counts and the reports still queued are left alone, as they belong to the hardware side.
    erase_pointer();
    visibility_ = -1;
    const Screen shown = screen();
    const auto reset_axis = [](Axis& axis, int pixels, int mickeys) {
        axis.minimum = 0;
        axis.maximum = pixels - 1;
        axis.position = pixels / 2;
        axis.mickeys_per_8_pixels = mickeys;
        axis.remainder = 0;
        axis.motion = 0;
    };
    // An 80 by 25 text screen gives 640 by 200 pixels: limits 0 to 639 and 0 to 199, centre 320,
    // 100. A 40-column screen is also 640 wide, its cells being 16 pixels. The limits stay as they
    // are if the mode changes later, until the next reset or limit call.
    reset_axis(horizontal_, shown.columns * shown.cell_width, default_horizontal_mickeys);
    reset_axis(vertical_, shown.rows * cell_height, default_vertical_mickeys);
    software_pointer_ = true;
    screen_mask_ = default_screen_mask;
    pointer_mask_ = default_pointer_mask;
    call_mask_ = 0;
    handler_ = FarPtr{};
    history_ = {};
    constexpr std::uint16_t default_speed = 50;
    constexpr std::uint16_t default_threshold = 50;
    sensitivity_ = {default_speed, default_speed, default_threshold};
}

// The two limits may come in either order: 200 and 100 give the range 100 to 200. A pointer
// outside the new range is pulled to its edge at once, with no motion counted.
void MouseDriver::set_limits(Axis& axis, std::int16_t first, std::int16_t second) {
    axis.minimum = std::min(first, second);
    axis.maximum = std::max(first, second);
    axis.clamp();
    redraw_pointer();
}

void MouseDriver::hardware_interrupt(Registers&) {
    if (!reports_.empty()) {
        // Copied, because pop_front destroys the element that front refers to.
        const Report report = reports_.front();
        reports_.pop_front();
        call_event_handler(apply(report));
    }
    // IRQ 12 comes in on the slave controller, which is chained to the master, so both need an end
    // of interrupt before they pass on further requests of this level.
    board_.cpu.out8(pic_port::slave_command, bios_rom::end_of_interrupt);
    board_.cpu.out8(pic_port::master_command, bios_rom::end_of_interrupt);
    // One report per interrupt: the next one asks again.
    if (!reports_.empty()) {
        board_.pic.raise(irq::mouse);
    }
}

void MouseDriver::queue(const Report& report) {
    reports_.push_back(report);
    board_.pic.raise(irq::mouse);
}

// Carries out one report and returns its event bits, 0 if nothing happened, for call_event_handler
// to test against the mask. A button report needs no redraw, since the pointer stays where it is.
std::uint16_t MouseDriver::apply(const Report& report) {
    switch (report.kind) {
    case Report::Kind::button: return change_button(report.button, report.pressed);
    case Report::Kind::to_pixel: {
        const bool moved_across = horizontal_.move_to(report.first);
        const bool moved_down = vertical_.move_to(report.second);
        redraw_pointer();
        return moved_across || moved_down ? mouse_event::moved : 0;
    }
    case Report::Kind::by_mickeys: {
        const bool moved_across = horizontal_.move_by(report.first);
        const bool moved_down = vertical_.move_by(report.second);
        redraw_pointer();
        return moved_across || moved_down ? mouse_event::moved : 0;
    }
    }
    return 0;
}

std::uint16_t MouseDriver::change_button(Button button, bool pressed) {
    const std::uint8_t bit = bit_of(button);
    const bool was_pressed = (buttons_ & bit) != 0;
    // A report that repeats the present state is dropped, so a button held down is not counted as
    // pressed twice and raises no event.
    if (was_pressed == pressed) {
        return 0;
    }
    buttons_ = pressed ? std::uint8_t(buttons_ | bit) : std::uint8_t(buttons_ & ~bit);
    ButtonHistory& history = history_[std::size_t(button)];
    ButtonCount& counted = pressed ? history.presses : history.releases;
    ++counted.count;
    // The place is stored as programs see it, rounded to whole cells in text modes, so it agrees
    // with function 03h.
    counted.x = reported_x();
    counted.y = reported_y();
    const ButtonEvents& events = button_events[std::size_t(button)];
    return pressed ? events.pressed : events.released;
}

void MouseDriver::call_event_handler(std::uint16_t events) {
    // Events of 0 never pass this test, whatever the mask. The null check covers a mask set with
    // no handler address, which would otherwise send the processor to 0:0.
    if ((events & call_mask_) == 0 || handler_.is_null()) {
        return;
    }
    Registers registers;
    registers.ax = events;
    registers.bx = buttons_;
    registers.cx = reported_x();
    registers.dx = reported_y();
    registers.di = horizontal_.raw_count;
    registers.si = vertical_.raw_count;
    registers.ds = memory_map::mouse_driver_segment;
    board_.cpu.call_handler(handler_, registers);
}

MouseDriver::Screen MouseDriver::screen() const {
    const Memory& memory = board_.memory;
    const std::uint8_t mode = data_area_byte(memory, bda::video_mode) & mode_number_mask;
    const bool text = mode <= last_colour_text_mode || mode == monochrome_text_mode;
    int columns = data_area_word(memory, bda::video_columns);
    // A width of 0 means that the data area gives none, so it is taken from the mode: 40 columns
    // for modes 0 and 1, otherwise 80. Without this the limits set at reset would end at -1.
    if (columns == 0) {
        columns = mode < first_80_column_mode ? colour_text_narrow_modes_columns : standard_columns;
    }
    // Only EGA and later BIOSes keep the row count; before them text has 25 rows.
    const int last_row = data_area_byte(memory, bda::video_rows_minus_one);
    const int rows = last_row == 0 ? standard_rows : last_row + 1;
    return Screen{mode == monochrome_text_mode ? memory_map::monochrome_video_segment
                                               : memory_map::colour_video_segment,
                  data_area_word(memory, bda::video_page_offset),
                  columns,
                  rows,
                  columns == wide_cell_columns ? wide_cell_width : narrow_cell_width,
                  text};
}

std::uint16_t MouseDriver::reported_x() const {
    const Screen shown = screen();
    // Clearing the low bits rounds down to the cell's left edge: 330 becomes 328 with 8-pixel
    // cells and 320 with 16-pixel ones. This works because the cell width is a power of two.
    const int position =
        shown.text ? horizontal_.position & ~(shown.cell_width - 1) : horizontal_.position;
    return std::uint16_t(position);
}

std::uint16_t MouseDriver::reported_y() const {
    const int position =
        screen().text ? vertical_.position & ~(cell_height - 1) : vertical_.position;
    return std::uint16_t(position);
}

void MouseDriver::draw_pointer() {
    // The drawn_ test matters when the pointer is shown twice: a second drawing would save the
    // already inverted cell as the one to restore.
    if (visibility_ != 0 || drawn_ || !software_pointer_) {
        return;
    }
    const Screen shown = screen();
    const int row = reported_y() / cell_height;
    const int column = reported_x() / shown.cell_width;
    // Limits may lie outside the screen, and this keeps the write within the page. A position of
    // -8 comes back from reported_x as 65528, which is column 8191 and fails the upper bound.
    if (!shown.text || row < 0 || column < 0 || row >= shown.rows || column >= shown.columns) {
        return;
    }
    const FarPtr cell{
        shown.segment,
        std::uint16_t(shown.page_offset + (row * shown.columns + column) * bytes_per_cell)};
    // With the default masks, a grey A on black, 0741h, stays 0741h after the AND and becomes
    // 7041h after the XOR: black on grey.
    const std::uint16_t saved = board_.memory.read16(cell);
    board_.memory.write16(cell, std::uint16_t((saved & screen_mask_) ^ pointer_mask_));
    drawn_ = DrawnPointer{cell, saved};
}

// Writes to the address kept at drawing time, not one worked out now, so it hits the right cell
// even if the page or width has changed since.
void MouseDriver::erase_pointer() {
    if (drawn_) {
        board_.memory.write16(drawn_->cell, drawn_->saved);
        drawn_.reset();
    }
}

void MouseDriver::redraw_pointer() {
    erase_pointer();
    draw_pointer();
}

} // namespace pc
