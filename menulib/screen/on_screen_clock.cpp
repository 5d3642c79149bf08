/*
 * Shows the time of day on the text screen from a handler hooked into the timer tick. CLOCK24 has
 * place fill the shared ClockState, then puts the handler into the vector; from there tick runs by
 * itself, renews the text from the BIOS tick count now and then, draws it and passes control to
 * the previous handler. UNCLOCK24 puts the old vector back. As the handler can interrupt the
 * program anywhere, place changes the state with interrupts off.
 */
#include "menulib/screen/on_screen_clock.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/dos_calls.hpp"
#include "guest/interrupts.hpp"
#include "guest/memory_map.hpp"

namespace menulib {

namespace {
// The timer ticks about 18.2 times a second, so the text is renewed roughly once a second.
constexpr std::uint8_t ticks_between_texts = 18;
constexpr std::int32_t bytes_per_cell = 2;

// An hour is 65544 ticks and a minute 1092; halving the count first keeps the hours' quotient
// and remainder within the 16-bit division of the handler.
constexpr std::uint32_t half_ticks_per_hour = 32772;
constexpr std::uint32_t ticks_per_minute = 1092;
constexpr std::uint32_t ticks_per_second = 18;
constexpr unsigned sixty = 60;

constexpr std::size_t hours_at = 0;
constexpr std::size_t minutes_at = 3;
constexpr std::size_t seconds_at = 6;

constexpr std::array<host::NamedFunction<OnScreenClock>, 2> clock_functions{{
    {"CLOCK24", &OnScreenClock::clock24, "[nRow, nCol [, nAttr]]",
     "shows the on-screen clock; .T. when it is installed"},
    {"UNCLOCK24", &OnScreenClock::unclock24, "", "takes the on-screen clock away"},
}};
static_assert(host::all_library_names(clock_functions));

using ClockText = std::array<char, ClockState::cells>;

// Two decimal digits; a count beyond 99 (a tick count no BIOS keeps) shows its last two.
void write_two_digits(ClockText& text, std::size_t at, std::uint32_t value) {
    constexpr std::uint32_t ten = 10;
    text[at] = char('0' + value / ten % ten);
    text[at + 1] = char('0' + value % ten);
}

// Expects two decimal digits at this position, as write_two_digits leaves them.
unsigned two_digits(const ClockText& text, std::size_t at) {
    constexpr unsigned ten = 10;
    return unsigned(text[at] - '0') * ten + unsigned(text[at + 1] - '0');
}

// Adds one to the two digits, the units rolling over into the tens.
void add_one(ClockText& text, std::size_t at) {
    // 09 becomes 10 and 23 becomes 24; the tens digit itself is not carried any further.
    if (text[at + 1] == '9') {
        text[at + 1] = '0';
        ++text[at];
    } else {
        ++text[at + 1];
    }
}

// Sixty or more reads as 00 and carries one into the field before it.
void carry_sixty(ClockText& text, std::size_t at, std::size_t carry_into) {
    // Needed because the rounded divisors do not divide evenly: up to 65542 ticks can remain of an
    // hour, and 65542 / 1092 is 60; up to 1091 remain of a minute, and 1091 / 18 is 60 too.
    if (two_digits(text, at) >= sixty) {
        text[at] = '0';
        text[at + 1] = '0';
        add_one(text, carry_into);
    }
}
} // namespace

// Traced for 1573039, the last count before midnight: half is 786519, which gives 23 hours and a
// rest of 32763; doubled, 65526 gives 60 minutes and 6 ticks, so 0 seconds. The 60 minutes carry
// into the hours, 24 turns to 00, and the text is 00:00:00.
ClockText clock_text(std::uint32_t ticks) {
    constexpr std::uint32_t midnight_hours = 24;
    const std::uint32_t half_ticks = ticks >> 1;
    const std::uint32_t hours = half_ticks / half_ticks_per_hour;
    const std::uint32_t rest_of_hour = half_ticks % half_ticks_per_hour;
    const std::uint32_t minutes = rest_of_hour * 2 / ticks_per_minute;
    const std::uint32_t rest_of_minute = rest_of_hour * 2 % ticks_per_minute;
    ClockText text{'0', '0', ':', '0', '0', ':', '0', '0'};
    write_two_digits(text, hours_at, hours);
    write_two_digits(text, minutes_at, minutes);
    write_two_digits(text, seconds_at, rest_of_minute / ticks_per_second);
    // Seconds go first, because their carry can lift the minutes to sixty: 10:59:60 becomes
    // 10:60:00 and then 11:00:00.
    carry_sixty(text, seconds_at, minutes_at);
    carry_sixty(text, minutes_at, hours_at);
    if (two_digits(text, hours_at) == midnight_hours) {
        write_two_digits(text, hours_at, 0);
    }
    return text;
}

void OnScreenClock::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the on-screen clock", *this, clock_functions);
}

void OnScreenClock::place(runtime::CallContext& call) {
    const int arguments = host::argument_count(call);
    const std::int32_t row = call._parni(1);
    const std::int32_t column = arguments >= 2 ? call._parni(2) : 0;
    const std::uint8_t attribute =
        arguments >= 3 ? std::uint8_t(call._parni(3)) : terminal_.state().attribute;
    // The handler must never see half of a change.
    cpu_.cli();
    state_.retrace = terminal_.state().retrace ? 1 : 0;
    state_.countdown = 1; // the text is recomputed on the next tick
    // With 160 bytes a row and the page at 0, row 2 and column 72 give 144 + 320 = 464. The sum
    // stays signed and 32 bits wide, so a position off the screen is recognised by on_page and
    // does not wrap into it.
    state_.cell_offset =
        column * bytes_per_cell + row * std::int32_t(video_.row_bytes) + video_.page_offset;
    state_.video_segment = video_.video_segment;
    state_.attribute = attribute;
    cpu_.sti();
}

// Without arguments it only reports whether the clock is installed. While the clock is installed,
// a further call with a position moves or recolours it and leaves the vector alone.
void OnScreenClock::clock24(runtime::CallContext& call) {
    if (host::argument_count(call) == 0) {
        call._retl(state_.installed);
        return;
    }
    guest::Dos dos(cpu_);
    if (state_.installed == 0) {
        const guest::FarPtr found = dos.get_vector(guest::interrupt_number::timer_tick);
        // The clock's own handler must not be recorded as the previous one, or tick would call
        // itself without end.
        if (state_.handler.is_null() || found != state_.handler) {
            state_.previous_vector = found;
        }
    }
    // Comes before the vector is set, so the first tick already finds a complete state.
    place(call);
    if (state_.installed == 0) {
        if (state_.handler.is_null()) {
            state_.handler =
                program_.install_handler([this](guest::Registers& registers) { tick(registers); });
        }
        dos.set_vector(guest::interrupt_number::timer_tick, state_.handler);
        state_.installed = 1;
    }
    call._retl(state_.installed);
}

void OnScreenClock::unclock24(runtime::CallContext&) {
    guest::Dos dos(cpu_);
    // Another program that hooked the tick after the clock keeps it, and the clock with it.
    if (state_.installed == 0 ||
        dos.get_vector(guest::interrupt_number::timer_tick) != state_.handler) {
        return;
    }
    // The text drawn last stays on the screen until something writes over it.
    dos.set_vector(guest::interrupt_number::timer_tick, state_.previous_vector);
    state_.installed = 0;
}

// Both bytes of the cell must fit: on a page of 4000 bytes starting at 0, offset 3998 is the last
// one accepted.
bool OnScreenClock::on_page(std::int32_t offset) const {
    const std::int32_t page_start = video_.page_offset;
    return offset >= page_start && offset + bytes_per_cell <= page_start + video_.screen_bytes;
}

void OnScreenClock::draw() {
    const std::int32_t first = state_.cell_offset;
    const std::int32_t last = first + std::int32_t(ClockState::cells - 1) * bytes_per_cell;
    // With the first and last cells on the page, those between are too, and one block write does.
    // A clock partly off the page, or a screen that needs retrace waits, takes the cell-by-cell
    // way below.
    if (state_.retrace == 0 && on_page(first) && on_page(last)) {
        std::array<std::uint8_t, ClockState::cells * bytes_per_cell> cells;
        for (std::size_t i = 0; i < ClockState::cells; ++i) {
            cells[2 * i] = std::uint8_t(state_.text[i]);
            cells[2 * i + 1] = state_.attribute;
        }
        cpu_.write_block({state_.video_segment, std::uint16_t(first)}, cells);
        return;
    }
    VideoMemory& video_memory = terminal_.screen().video_memory();
    for (std::size_t i = 0; i < ClockState::cells; ++i) {
        const std::int32_t offset = first + std::int32_t(i) * bytes_per_cell;
        if (!on_page(offset)) {
            continue;
        }
        // Waiting for the display before the retrace means the write starts with a fresh retrace
        // and not at the tail of one already running.
        if (state_.retrace != 0) {
            // Interrupts are off already: the waits leave them so.
            video_memory.wait_until_display_enabled();
            video_memory.wait_for_horizontal_retrace();
        }
        const Cell cell{std::uint8_t(state_.text[i]), state_.attribute};
        cpu_.poke16(state_.video_segment, std::uint16_t(offset), cell.word());
    }
}

void OnScreenClock::tick(guest::Registers& registers) {
    // place leaves 1 here, so the first tick after it computes the text; later ones do so every
    // 18th time.
    if (--state_.countdown == 0) {
        state_.countdown = ticks_between_texts;
        const std::uint16_t bda = guest::memory_map::bios_data_segment;
        const std::uint32_t ticks =
            cpu_.peek16(bda, guest::bda::timer_ticks) |
            (std::uint32_t(cpu_.peek16(bda, guest::bda::timer_ticks + 2)) << 16);
        state_.text = clock_text(ticks);
    }
    // Drawn on every tick, not just when the text is new, so output that overwrites the clock is
    // soon covered again.
    draw();
    // The earlier handler must still get the tick: the BIOS tick count, which this clock also
    // reads, advances in that chain.
    cpu_.call_handler(state_.previous_vector, registers);
}

} // namespace menulib
