/*
 * Gives calling programs small string, keyboard, speaker and screen helpers under the names in its
 * table. The string functions take copies of their arguments and hand back new strings or numbers,
 * while the screen functions turn rows and columns into byte offsets in the video page and write
 * character and attribute pairs there. Cell writes go through one small page class that drops what
 * falls off the page, so callers may compute positions beyond the edges. The box code remembers
 * its frame characters from call to call, and draws the shadow before the box. Colours and screen
 * geometry are shared with the terminal driver, so a change made there shows in the next call
 * here.
 */
#include "menulib/system/utilities.hpp"

#include "guest/bios.hpp"
#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "menulib/terminal/colour_words.hpp"
#include "runtime/operators.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace menulib {

namespace {
constexpr std::int32_t bytes_per_cell = 2;
constexpr char blank = ' ';
constexpr char tab = '\t';

// TABEXPAND's widths.
constexpr std::uint16_t default_tab_width = 8;
// A width of at least 1 also keeps the remainder in expand_tabs from dividing by 0.
constexpr std::uint16_t narrowest_tab = 1;
constexpr std::uint16_t widest_tab = 100;

// TONE: 12234Dh over the frequency. It is not the timer's input clock (1,193,182 Hz), so the
// divisor comes out about 0.4 % short and the tone sounds about 0.4 % above the frequency asked.
constexpr std::uint32_t tone_dividend = 0x12234D;
// The timer's divisor has 16 bits: 1,188,685 / 20 = 59,434 fits, whereas 18 Hz would need 66,038.
constexpr std::uint16_t lowest_tone_hz = 20;
constexpr std::uint16_t shortest_tone_ticks = 1;
constexpr unsigned byte_bits = 8;
constexpr std::uint8_t byte_mask = 0xFF;

// ROLOC: the nibbles swapped, blink and intensity cleared.
constexpr unsigned nibble_bits = 4;
constexpr std::uint8_t without_blink_and_intensity = 0x77;

// BOX's eight arguments; with all of them the shadow is drawn.
constexpr int frame_argument = 5;
constexpr int attribute_argument = 6;
constexpr int shadow_argument = 7;
constexpr int shadow_attribute_argument = 8;
constexpr int arguments_with_shadow = 8;
// The low byte of nShadow: where the shadow falls, as the keypad's keys lie around its 5.
constexpr std::uint16_t shadow_position_mask = 0x00FF;
// This bit lies above the position byte, so both travel in one number: 0103h is a blanked shadow
// to the lower right.
constexpr std::uint16_t shadow_blanks_cells = 0x0100;

// How far the shadow's rectangle is moved from the box; negative rows go up, negative columns go
// left.
struct ShadowOffset {
    std::uint16_t position;
    std::int32_t rows;
    std::int32_t columns;
};
// 5, the middle of the keypad, is absent, and so is 0; a position not listed draws no shadow.
constexpr std::array<ShadowOffset, 8> shadow_offsets{{
    {7, -1, -1},
    {8, -1, 0},
    {9, -1, 1},
    {4, 0, -1},
    {6, 0, 1},
    {1, 1, -1},
    {2, 1, 0},
    {3, 1, 1},
}};

// PAD and UNTRIM are two names for the same method, so a change to it reaches both.
constexpr std::array<host::NamedFunction<UtilityFunctions>, 13> utility_functions{{
    {"AMAXSTRLEN", &UtilityFunctions::amaxstrlen, "aStrings",
     "the length of the array's longest string"},
    {"ATLAST", &UtilityFunctions::atlast, "cChar, cString",
     "where the last cChar of cString is (from 1), or 0"},
    {"LEFT", &UtilityFunctions::left, "cString, nCount", "the first nCount characters"},
    {"RIGHT", &UtilityFunctions::right, "cString, nCount", "the last nCount characters"},
    {"PAD", &UtilityFunctions::pad, "cString, nLength, [cFill]",
     "cString cut or filled on the right to nLength"},
    {"UNTRIM", &UtilityFunctions::pad, "cString, nLength, [cFill]",
     "cString cut or filled on the right to nLength"},
    {"TABEXPAND", &UtilityFunctions::tabexpand, "cString, [nTabWidth]",
     "cString with its tabs turned into blanks"},
    {"PUTKEY", &UtilityFunctions::putkey, "nKey", "puts a key into the keyboard's type-ahead"},
    {"TONE", &UtilityFunctions::tone, "nFrequency, nDuration",
     "sounds the speaker at nFrequency hertz for nDuration"},
    {"PRINT", &UtilityFunctions::print, "nRow, nCol, cText, [nAttr], [nLength]",
     "writes cText at the place, in nAttr"},
    {"STANDARD", &UtilityFunctions::standard, "[nColor]",
     "the attribute byte of the standard colour"},
    {"ROLOC", &UtilityFunctions::roloc, "nAttr",
     "the attribute with its foreground and background swapped"},
    {"BOX", &UtilityFunctions::box,
     "nTop, nLeft, nBottom, nRight, [cFrame], [nAttr], [nShadow], [nShadowAttr]",
     "draws a box, with a shadow when asked"},
}};
static_assert(host::all_library_names(utility_functions));

std::string_view up_to_nul(std::string_view text) {
    // Without a NUL, find returns the largest size value, and the minimum then gives the whole
    // text. The view points into the caller's text, which must outlive it.
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

bool is_given(runtime::CallContext& call, int n, std::uint16_t type) {
    // The count is tested first, so the type is asked for only when the argument was passed. The
    // type is a set of bits, hence the mask instead of a comparison.
    return host::argument_count(call) >= n && (call._parinfo(n) & type) != 0;
}

// An attribute argument: given and not negative, else the terminal's current attribute.
std::uint8_t attribute_argument_or_current(runtime::CallContext& call, int n,
                                           std::uint8_t current) {
    if (!is_given(call, n, runtime::type_code::numeric) || call._parni(n) < 0) {
        return current;
    }
    // Only the low byte counts: 263 gives attribute 7.
    return std::uint8_t(call._parni(n));
}

// A result the run time's longest string cannot hold is cut to it.
void return_built_text(runtime::CallContext& call, std::string text) {
    text.resize(std::min(text.size(), runtime::longest_string));
    runtime::Runtime& runtime = call.runtime();
    call._retc_block(runtime.copy_to_block(text), std::uint16_t(text.size()));
}

std::uint16_t tab_width(runtime::CallContext& call) {
    if (!is_given(call, 2, runtime::type_code::numeric)) {
        return default_tab_width;
    }
    // A width of 0 becomes 1. A negative one turns into a large unsigned number and so becomes
    // 100.
    return std::clamp(std::uint16_t(call._parni(2)), narrowest_tab, widest_tab);
}

// Tabs up to the first NUL become blanks to the next multiple of the width; the column counts
// every character written, line ends included. What follows a NUL is copied as it stands.
std::string expand_tabs(std::string_view text, std::uint16_t width) {
    const std::string_view expanded = up_to_nul(text);
    std::string result;
    for (const char c : expanded) {
        if (c == tab) {
            // The result's length serves as the column. With width 8, a tab after "ab" adds 8 - 2
            // = 6 blanks, and a tab already at column 8 adds a full 8, so a tab never vanishes.
            result.append(width - result.size() % width, blank);
        } else {
            result.push_back(c);
        }
    }
    result.append(text.substr(expanded.size()));
    return result;
}
} // namespace

std::int32_t PageCells::offset_of(std::int32_t row, std::int32_t column) const {
    // The offset is in bytes from the start of the page: with 160 bytes a row, row 2 and column 5
    // give 2 * 160 + 5 * 2 = 330. It may be negative or beyond the page, which on_page is there to
    // find out.
    return row * terminal_.state().geometry.row_bytes + column * bytes_per_cell;
}

bool PageCells::on_page(std::int32_t offset) const {
    // The test is for the page as a whole, not for the row: a column past the right edge counts as
    // a cell of the next row.
    return offset >= 0 && offset <= last_cell();
}

std::int32_t PageCells::last_cell() const {
    // The offset of the last whole cell: 3998 for a screen of 4000 bytes.
    return std::int32_t(terminal_.state().screen_bytes) - bytes_per_cell;
}

guest::FarPtr PageCells::address(std::int32_t offset) const {
    const TerminalState& state = terminal_.state();
    // The offset must have passed on_page first, since the sum is cut to 16 bits here and a
    // negative offset would no longer be noticed.
    return {state.video_segment, std::uint16_t(state.page_offset + offset)};
}

void PageCells::write(std::int32_t offset, Cell cell) {
    if (on_page(offset)) {
        terminal_.screen().video_memory().write_cell(address(offset), cell);
    }
}

void PageCells::write_in_retrace(std::int32_t offset, Cell cell) {
    if (!on_page(offset)) {
        // Cells off the page leave before the waits, so they cost no time.
        return;
    }
    if (terminal_.state().retrace) {
        VideoMemory& memory = terminal_.screen().video_memory();
        // Waiting for the visible part of a line first makes the second wait end at the start of a
        // retrace; otherwise the write could begin in the last moments of one already running.
        memory.wait_until_display_enabled();
        memory.wait_for_horizontal_retrace();
    }
    write_now(offset, cell);
}

void PageCells::write_now(std::int32_t offset, Cell cell) {
    // The test is repeated here because draw_run calls this directly.
    if (on_page(offset)) {
        const guest::FarPtr at = address(offset);
        // Character and attribute go out together as one word.
        cpu_.poke16(at.segment, at.offset, cell.word());
    }
}

// The character is the first byte of its cell. Nothing is checked here, so the caller has to make
// sure that the offset is on the page.
std::uint8_t PageCells::character_at(std::int32_t offset) {
    const guest::FarPtr at = address(offset);
    return cpu_.peek8(at.segment, at.offset);
}

UtilityFunctions::UtilityFunctions(guest::Processor& cpu, TerminalDriver& terminal,
                                   VideoFunctions& video)
    : cpu_(cpu), terminal_(terminal), video_(video), cells_(cpu, terminal) {}

void UtilityFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the utilities", *this, utility_functions);
}

void UtilityFunctions::amaxstrlen(runtime::CallContext& call) {
    std::size_t longest = 0;
    // Element 0 asks for the number of elements; the elements themselves count from 1.
    const std::uint16_t elements = call._parinfa(1, 0);
    for (int i = 1; i <= elements; ++i) {
        // Elements that are not strings are skipped. A string counts up to its first NUL, and an
        // array without strings gives 0.
        if ((call._parinfa(1, i) & runtime::type_code::character) != 0) {
            longest = std::max(longest, up_to_nul(call.text_argument(1, i)).size());
        }
    }
    call._retnl(std::int32_t(longest));
}

void UtilityFunctions::atlast(runtime::CallContext& call) {
    const std::string wanted = call.text_argument(1);
    const std::string text = call.text_argument(2);
    // Only the first character of cChar is searched for: "an" in "banana" finds the last 'a', at
    // index 5, and returns 6. An empty cChar returns 0.
    const std::size_t found = wanted.empty() ? std::string::npos : text.rfind(wanted.front());
    call._retnl(found == std::string::npos ? 0 : std::int32_t(found + 1));
}

void UtilityFunctions::left(runtime::CallContext& call) {
    const std::string text = call.text_argument(1);
    // A negative count is a large unsigned one: the whole string.
    const auto count = std::uint16_t(call._parni(2));
    call._retclen(std::string_view(text).substr(0, count));
}

void UtilityFunctions::right(runtime::CallContext& call) {
    const std::string text = call.text_argument(1);
    // A negative count turns into a large unsigned one and is cut to the text's length, so the
    // subtraction below cannot go under 0 and the whole string comes back.
    const std::size_t kept = std::min<std::size_t>(std::uint16_t(call._parni(2)), text.size());
    call._retclen(std::string_view(text).substr(text.size() - kept));
}

void UtilityFunctions::pad(runtime::CallContext& call) {
    const std::int32_t wanted = call._parnl(2);
    // A negative length counts as 0, and the limit is applied before resize so that a huge length
    // does not build a huge string.
    const std::size_t length = std::min<std::size_t>(std::max(wanted, 0), runtime::longest_string);
    const std::string fill = host::argument_count(call) >= 3 ? call.text_argument(3) : "";
    std::string result = call.text_argument(1).substr(0, length);
    // Only the first character of cFill is used: "abc" to length 5 with "*-" gives "abc**". An
    // empty fill means blanks.
    result.resize(length, fill.empty() ? blank : fill.front());
    return_built_text(call, std::move(result));
}

void UtilityFunctions::tabexpand(runtime::CallContext& call) {
    return_built_text(call, expand_tabs(call.text_argument(1), tab_width(call)));
}

void UtilityFunctions::putkey(runtime::CallContext& call) {
    KeyboardState& keys = terminal_.key_state();
    // The key goes into the terminal driver's own key state, which has room for one: a second call
    // replaces the first key. Both fields are set alike.
    keys.current_key_code = call._parni(1);
    keys.last_key_code = keys.current_key_code;
}

void UtilityFunctions::tone(runtime::CallContext& call) {
    // Both arguments are read as unsigned, so negative values become very high frequencies or very
    // long durations and are not raised to the minimum.
    const auto frequency = std::max(std::uint16_t(call._parni(1)), lowest_tone_hz);
    const auto ticks = std::max(std::uint16_t(call._parni(2)), shortest_tone_ticks);
    // 440 Hz gives 1,188,685 / 440 = 2701. The duration is in timer ticks, about 18.2 a second.
    sound(std::uint16_t(tone_dividend / frequency), ticks);
}

void UtilityFunctions::sound(std::uint16_t divisor, std::uint16_t ticks) {
    // The timer takes the control byte first and then the divisor, low byte before high: 2701 is
    // 0A8Dh and goes out as 8Dh, 0Ah. The speaker is connected only afterwards, so the old divisor
    // is not heard.
    cpu_.out8(guest::port::timer_control, guest::timer_value::channel_2_square_wave);
    cpu_.out8(guest::port::timer_channel_2, std::uint8_t(divisor & byte_mask));
    cpu_.out8(guest::port::timer_channel_2, std::uint8_t(divisor >> byte_bits));
    // The port has other bits besides the speaker's, so it is read and only those bits are
    // changed. It is read again after the wait, to keep whatever changed in the meantime.
    const std::uint8_t gate = cpu_.in8(guest::port::system_control_b);
    cpu_.out8(guest::port::system_control_b,
              std::uint8_t(gate | guest::timer_value::speaker_on_bits));
    wait_for_tick_changes(ticks);
    const std::uint8_t on = cpu_.in8(guest::port::system_control_b);
    cpu_.out8(guest::port::system_control_b,
              std::uint8_t(on & ~guest::timer_value::speaker_on_bits));
}

// The first change comes at the next tick, however soon.
void UtilityFunctions::wait_for_tick_changes(std::uint16_t changes) {
    constexpr std::uint16_t bda = guest::memory_map::bios_data_segment;
    std::uint16_t seen = cpu_.peek16(bda, guest::bda::timer_ticks);
    for (std::uint16_t change = 0; change < changes; ++change) {
        // Waiting for a different value, not a greater one, also copes with the counter going back
        // to 0. The timer interrupt advances the counter, so interrupts must be enabled or this
        // loop never ends.
        while (cpu_.peek16(bda, guest::bda::timer_ticks) == seen) {
        }
        seen = cpu_.peek16(bda, guest::bda::timer_ticks);
    }
}

void UtilityFunctions::print(runtime::CallContext& call) {
    const std::string text = call.text_argument(3);
    const std::string_view shown = up_to_nul(text);
    const std::uint8_t attribute =
        attribute_argument_or_current(call, 4, terminal_.state().attribute);
    // The default length is that of the whole argument, although only the part before a NUL is
    // shown: "AB", a NUL and "CD" write A, B and three blanks. A given length longer than the text
    // also fills up with blanks.
    const std::uint16_t length = is_given(call, 5, runtime::type_code::numeric)
                                     ? std::uint16_t(call._parni(5))
                                     : std::uint16_t(text.size());
    std::int32_t offset = cells_.offset_of(call._parni(1), call._parni(2));
    // Writing stops after the page's last cell. In front of the page, cells are dropped but the
    // text moves on: from offset -4 the first two characters are lost and the third lands in the
    // first cell.
    for (std::uint16_t i = 0; i < length && offset <= cells_.last_cell(); ++i) {
        const char c = i < shown.size() ? shown[i] : blank;
        cells_.write(offset, {std::uint8_t(c), attribute});
        offset += bytes_per_cell;
    }
}

void UtilityFunctions::standard(runtime::CallContext& call) {
    // Only a call with exactly one argument changes the standard colour; any other call selects
    // the one already set.
    if (host::argument_count(call) == 1) {
        terminal_.state().standard = raw_pair_of(std::uint8_t(call._parni(1)));
    }
    terminal_.screen().select_standard();
    // Read after the selection, so that the result is the attribute now current.
    call._retni(terminal_.state().attribute);
}

void UtilityFunctions::roloc(runtime::CallContext& call) {
    const auto attribute = std::uint8_t(call._parni(1));
    // 1Fh becomes F1h, and the mask then leaves 71h: bright white on blue turns into blue on
    // white.
    const auto swapped = std::uint8_t((attribute << nibble_bits) | (attribute >> nibble_bits));
    call._retni(swapped & without_blink_and_intensity);
}

// Without a frame string the inside is blanked; a short one leaves it as it is; a full one
// fills it with its ninth character, unless that is a NUL.
std::optional<std::uint8_t> UtilityFunctions::take_frame(runtime::CallContext& call) {
    const std::string frame = is_given(call, frame_argument, runtime::type_code::character)
                                  ? call.text_argument(frame_argument)
                                  : std::string();
    if (frame.empty()) {
        return space;
    }
    const std::size_t taken = std::min(frame.size(), std::size_t(frame_parts));
    // The characters stay in the object, so a later call without cFrame draws with them again. A
    // short string replaces only the leading parts and leaves the others as they were.
    std::copy_n(frame.begin(), taken, state_.frame_set.begin());
    if (taken < frame_parts || state_.frame_set[FramePart::fill] == 0) {
        return std::nullopt;
    }
    return state_.frame_set[FramePart::fill];
}

void UtilityFunctions::box(runtime::CallContext& call) {
    const BoxSides box{std::uint8_t(call._parni(1)), std::uint8_t(call._parni(2)),
                       std::uint8_t(call._parni(3)), std::uint8_t(call._parni(4))};
    const std::uint8_t attribute =
        attribute_argument_or_current(call, attribute_argument, terminal_.state().attribute);
    // The frame is taken before the sides are checked, so a call whose sides draw nothing still
    // sets the characters for later boxes.
    const std::optional<std::uint8_t> fill = take_frame(call);
    // The smallest box is two rows by two columns.
    if (box.bottom <= box.top || box.right <= box.left) {
        return;
    }
    // The shadow comes first, while the screen still shows what lies around the box. It only
    // touches cells outside the box, so neither overwrites the other.
    if (host::argument_count(call) == arguments_with_shadow) {
        draw_shadow(box, std::uint16_t(call._parni(shadow_argument)),
                    std::uint8_t(call._parni(shadow_attribute_argument)));
    }
    draw_box(box, attribute, fill);
}

void UtilityFunctions::draw_box(BoxSides box, std::uint8_t attribute,
                                std::optional<std::uint8_t> fill) {
    const auto cell = [&](FramePart part) { return Cell{state_.frame_set[part], attribute}; };
    const auto single = [&](std::int32_t row, std::int32_t column, FramePart part) {
        cells_.write_in_retrace(cells_.offset_of(row, column), cell(part));
    };
    single(box.top, box.left, top_left);
    // In a box two columns wide the run's first column is greater than its last, and draw_run
    // writes nothing.
    draw_run(box.top, box.left + 1, box.right - 1, cell(top_side));
    single(box.top, box.right, top_right);
    for (std::int32_t row = box.top + 1; row < box.bottom; ++row) {
        single(row, box.left, left_side);
        // Without a fill the inside is not touched, so the text under the box stays visible.
        if (fill) {
            draw_run(row, box.left + 1, box.right - 1, {*fill, attribute});
        }
        single(row, box.right, right_side);
    }
    single(box.bottom, box.left, bottom_left);
    draw_run(box.bottom, box.left + 1, box.right - 1, cell(bottom_side));
    single(box.bottom, box.right, bottom_right);
}

// A run of equal cells is written after one wait for the vertical retrace.
void UtilityFunctions::draw_run(std::int32_t row, std::int32_t first, std::int32_t last,
                                Cell cell) {
    if (first > last) {
        return;
    }
    if (terminal_.state().retrace) {
        video_.wait_for_vertical_retrace();
    }
    for (std::int32_t column = first; column <= last; ++column) {
        // No further wait is made per cell, which is why write_now is used here and not
        // write_in_retrace.
        cells_.write_now(cells_.offset_of(row, column), cell);
    }
}

// The box's rectangle moved one row or column (or both) the shadow's way: its cells outside the
// box.
void UtilityFunctions::draw_shadow(BoxSides box, std::uint16_t shadow, std::uint8_t attribute) {
    const std::uint16_t position = shadow & shadow_position_mask;
    const auto offset = std::ranges::find(shadow_offsets, position, &ShadowOffset::position);
    if (offset == shadow_offsets.end()) {
        return;
    }
    // For rows 5 to 10, columns 10 to 20 and position 3, the rectangle is rows 6 to 11 and columns
    // 11 to 21. What remains outside the box is column 21 from row 6 down and row 11 from column
    // 11 on. The counters are signed, so a box at row 0 with its shadow above gives row -1 instead
    // of a huge number.
    for (std::int32_t row = box.top + offset->rows; row <= box.bottom + offset->rows; ++row) {
        for (std::int32_t column = box.left + offset->columns;
             column <= box.right + offset->columns; ++column) {
            const bool inside_box =
                row >= box.top && row <= box.bottom && column >= box.left && column <= box.right;
            if (!inside_box) {
                shade(row, column, shadow, attribute);
            }
        }
    }
}

void UtilityFunctions::shade(std::int32_t row, std::int32_t column, std::uint16_t shadow,
                             std::uint8_t attribute) {
    const std::int32_t offset = cells_.offset_of(row, column);
    // This test must come before character_at, which reads whatever offset it is given.
    if (!cells_.on_page(offset)) {
        return;
    }
    const bool blanks = (shadow & shadow_blanks_cells) != 0;
    // Normally the character stays and only its attribute changes, so text remains readable in the
    // shadow; with 0100h set it is replaced by a blank.
    const std::uint8_t character = blanks ? space : cells_.character_at(offset);
    cells_.write_in_retrace(offset, {character, attribute});
}

} // namespace menulib
