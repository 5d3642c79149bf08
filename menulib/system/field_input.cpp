/*
 * Lets the user edit a character variable in place on the screen and returns the key that ended
 * the edit. READS gathers its arguments into a field, and the edit loop then waits for a key,
 * reads the variable again, applies the key to a FieldEditor, writes the text back and redraws.
 * The editor works on text of fixed length and touches neither guest memory nor screen; FieldInput
 * does both. Insert mode lives in three places, the editor, the BIOS keyboard flags and the cursor
 * shape, which are switched together. The last key and the cursor's raised lines outlast a call.
 */
#include "menulib/system/field_input.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <array>

namespace menulib {

namespace {
constexpr char blank = ' ';
// A text cell is a character byte followed by its attribute byte.
constexpr std::int32_t bytes_per_cell = 2;

// The keys that end an edit (Esc first of all, before this table is looked at).
constexpr std::array<std::int16_t, 20> exit_keys{
    field_key::enter,     field_key::esc,     field_key::ctrl_end_or_ctrl_w,
    field_key::ctrl_home, field_key::page_up, field_key::page_down,
    field_key::up,        field_key::down,
};

// Insert mode shows a cursor two scan lines taller.
constexpr std::uint8_t insert_cursor_lines = 2;
// A cursor shape holds the start scan line in its high byte and the end line in its low byte.
constexpr unsigned start_line_shift = 8;
constexpr std::uint16_t end_line_mask = 0x00FF;

constexpr int row_argument = 1;
constexpr int column_argument = 2;
constexpr int variable_argument = 3;
constexpr int attribute_argument = 4;
constexpr int validation_argument = 5;
constexpr std::uint16_t low_byte = 0x00FF;

constexpr std::array<host::NamedFunction<FieldInput>, 1> field_input_functions{{
    {"READS", &FieldInput::reads, "nRow, nCol, @cVar, [nAttr], [cValid]",
     "edits cVar in place on the screen; the key that ended the edit"},
}};
static_assert(host::all_library_names(field_input_functions));

bool is_exit_key(std::int16_t key) {
    // The table has 20 places but names 8 keys, so the others are 0. Without the first test a key
    // code of 0 would match them and end the edit.
    return key != 0 && std::ranges::find(exit_keys, key) != exit_keys.end();
}

bool is_printable(std::int16_t key) {
    return key >= field_key::first_printable && key <= field_key::last_printable;
}
} // namespace

// Insert mode is not touched: only the text and the position go back.
void FieldEditor::restore() {
    text_ = saved_;
    position_ = 0;
}

// Blanks added at the end keep the length constant, which the write back to the variable relies
// on. Removing 2 places at 1 from "ABCDE" gives "ADE  ". The count must not reach past the end of
// the text, or the text would grow.
void FieldEditor::remove(std::size_t place, std::size_t count) {
    text_.erase(place, count);
    text_.append(count, blank);
}

// In insert mode the last character drops off to keep the length: X typed at place 1 of "ABCD"
// gives "AXBC", and in overtype mode "AXCD". At the last place the position stays put, so further
// typing works on that same place.
void FieldEditor::type(char character) {
    if (insert_mode_) {
        text_.insert(position_, 1, character);
        text_.pop_back();
    } else {
        text_[position_] = character;
    }
    position_ = std::min(position_ + 1, last_place());
}

// The end of the text (after the last non-blank from the second place on); from there, the end
// of the field.
void FieldEditor::go_to_end() {
    std::size_t target = 0;
    // The count stops at 1 because the place is unsigned and would wrap below 0. In "AB   " the
    // last non-blank is at 1, so the target is 2; pressed again at 2, the key goes to 4.
    for (std::size_t place = last_place(); place >= 1; --place) {
        if (!blank_at(place)) {
            target = std::min(place + 1, last_place());
            break;
        }
    }
    position_ = position_ == target ? last_place() : target;
}

// Skips the blanks to the left, then the word before them. In "AB CD" place 4 leads to 3, the
// start of the same word, and 3 leads to 0.
void FieldEditor::word_left() {
    std::size_t place = position_;
    while (place > 0 && blank_at(place - 1)) {
        --place;
    }
    while (place > 0 && !blank_at(place - 1)) {
        --place;
    }
    position_ = place;
}

// The result is an exclusive end and can equal the text's length, one past the last place. In "AB
// CD" it is 3 from place 0 and 5 from place 3.
std::size_t FieldEditor::end_of_word_and_blanks(std::size_t from) const {
    std::size_t place = from;
    while (place < text_.size() && !blank_at(place)) {
        ++place;
    }
    while (place < text_.size() && blank_at(place)) {
        ++place;
    }
    return place;
}

void FieldEditor::word_right() {
    // Held to the last place because the end found may lie one past it.
    position_ = std::min(end_of_word_and_blanks(position_), last_place());
}

// Takes the blanks after the word too, so the next word moves up to the position: "AB CD" at 0
// becomes "CD   ".
void FieldEditor::delete_word_right() {
    remove(position_, end_of_word_and_blanks(position_) - position_);
}

void FieldEditor::act(std::int16_t key, CtrlHeld ctrl) {
    const bool with_ctrl = ctrl == CtrlHeld::yes;
    switch (key) {
    case field_key::del: remove(position_, 1); return;
    case field_key::backspace:
        if (position_ > 0) {
            // The position steps back first, so the character removed is the one to its left.
            remove(--position_, 1);
        }
        return;
    case field_key::right: position_ = std::min(position_ + 1, last_place()); return;
    case field_key::left: position_ = position_ > 0 ? position_ - 1 : 0; return;
    case field_key::ctrl_y:
        std::fill(text_.begin() + std::ptrdiff_t(position_), text_.end(), blank);
        return;
    case field_key::ctrl_u: restore(); return;
    // Two keys share this code, and only the state of Ctrl tells them apart; the same holds for
    // the next case. The cast to void gives both branches the same type.
    case field_key::home_or_ctrl_a: with_ctrl ? word_left() : void(position_ = 0); return;
    case field_key::end_or_ctrl_f: with_ctrl ? word_right() : go_to_end(); return;
    case field_key::ctrl_right: word_right(); return;
    case field_key::ctrl_left: word_left(); return;
    case field_key::ctrl_t:
        // Without Ctrl this code is dropped here and does not reach the printable test below.
        if (with_ctrl) {
            delete_word_right();
        }
        return;
    default:
        if (is_printable(key)) {
            type(char(key));
        }
    }
}

FieldInput::FieldInput(guest::Processor& cpu, TerminalDriver& terminal)
    : cpu_(cpu), terminal_(terminal), video_bios_(cpu), cells_(cpu, terminal),
      key_wait_(cpu, terminal) {}

void FieldInput::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the field editor", *this, field_input_functions);
}

std::uint16_t FieldInput::evaluate(runtime::Runtime& runtime, std::string_view text) {
    // Only the first word of the macro's value is returned.
    return runtime::first_value_word(runtime.evaluate_macro(text));
}

void FieldInput::reads(runtime::CallContext& call) {
    const runtime::RawArgument variable = call.raw_argument(variable_argument);
    const bool is_text = (call._parinfo(variable_argument) & runtime::type_code::character) != 0;
    // With no text to edit, the key of the previous edit is returned and stays stored.
    if (!is_text || variable.length == 0) {
        call._retni(state_.last_key);
        return;
    }
    const bool validated = host::argument_count(call) >= validation_argument;
    const Field field{variable.storage, variable.length,
                      cells_.offset_of(call._parni(row_argument), call._parni(column_argument)),
                      field_attribute(call),
                      validated ? call.text_argument(validation_argument) : ""};
    state_.last_key = edit(call.runtime(), field);
    call._retni(state_.last_key);
}

// nAttr when given with a low byte that is not 0, else the current attribute.
std::uint8_t FieldInput::field_attribute(runtime::CallContext& call) const {
    // Only the low byte counts, so 0x011F gives 0x1F, while 0x0100 is treated like a missing
    // attribute.
    const auto given = host::argument_count(call) >= attribute_argument
                           ? std::uint16_t(call._parni(attribute_argument) & low_byte)
                           : 0;
    return given != 0 ? std::uint8_t(given) : terminal_.state().attribute;
}

std::int16_t FieldInput::edit(runtime::Runtime& runtime, const Field& field) {
    // An edit that ended in insert mode left the cursor taller; this one starts with it off.
    lower_cursor();
    FieldEditor editor(load(field));
    set_bios_insert_bit(false);
    show(field, editor);
    for (;;) {
        const std::int16_t key = key_wait_.wait_for_key(runtime.hot_keys());
        // The variable may have changed during the wait, which is given the hot keys, so the key
        // acts on what it holds now and not on an older copy.
        editor.reload(load(field));
        // Esc has to come before the exit key test: it puts the first text back into the variable
        // and skips validation.
        if (key == field_key::esc) {
            editor.restore();
            store(field, editor);
            show(field, editor);
            return key;
        }
        if (is_exit_key(key)) {
            // No store is needed before validation, because every editing key has already written
            // the text to the variable. A refused exit key is dropped and the edit goes on.
            if (accepted(runtime, field)) {
                return key;
            }
            continue;
        }
        act(field, editor, key);
    }
}

bool FieldInput::accepted(runtime::Runtime& runtime, const Field& field) {
    // Validation takes place only with both a text and an installed hook; if either is missing,
    // the exit key is accepted. A result of 0 refuses it.
    if (field.validation.empty() || state_.evaluation_hook == nullptr) {
        return true;
    }
    return (this->*state_.evaluation_hook)(runtime, field.validation) != 0;
}

void FieldInput::act(const Field& field, FieldEditor& editor, std::int16_t key) {
    // Ins changes the mode but not the text, so nothing is written back on this path.
    if (key == field_key::ins) {
        switch_insert_mode(editor, !editor.insert_mode());
    } else {
        editor.act(key, ctrl_held() ? CtrlHeld::yes : CtrlHeld::no);
        store(field, editor);
    }
    show(field, editor);
}

bool FieldInput::ctrl_held() {
    // Reads the flags as they are when the key is handled, not when it was pressed.
    return (guest::BiosReports(cpu_).shift_flags() & guest::bda::keyboard_flag::ctrl) != 0;
}

std::string FieldInput::load(const Field& field) {
    std::string text(field.length, blank);
    cpu_.read_block(field.storage, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    return text;
}

// Writes as many bytes as the editor holds, so the editor must keep the length it was loaded with
// or bytes beyond the variable would be overwritten.
void FieldInput::store(const Field& field, const FieldEditor& editor) {
    const std::string& text = editor.text();
    cpu_.write_block(field.storage,
                     {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The field's cells as far as the page's last one; the cursor on the cell of the edit position,
// or the page's last cell when the field runs past it.
void FieldInput::show(const Field& field, const FieldEditor& editor) {
    std::int32_t offset = field.first_cell;
    for (const char c : editor.text()) {
        if (offset > cells_.last_cell()) {
            break;
        }
        cells_.write(offset, {std::uint8_t(c), field.attribute});
        offset += bytes_per_cell;
    }
    place_cursor(field.first_cell + std::int32_t(editor.position()) * bytes_per_cell);
}

void FieldInput::place_cursor(std::int32_t offset) {
    const std::int32_t on_page = std::clamp(offset, 0, cells_.last_cell());
    // The lower limit of 1 prevents a division by zero when the geometry gives no row size. With
    // 160 bytes per row, offset 326 is row 2, and the remaining 6 bytes make column 3.
    const std::int32_t row_bytes = std::max<std::int32_t>(terminal_.state().geometry.row_bytes, 1);
    video_bios_.set_cursor_position(terminal_.state().active_page,
                                    std::uint8_t(on_page / row_bytes),
                                    std::uint8_t(on_page % row_bytes / bytes_per_cell));
}

void FieldInput::switch_insert_mode(FieldEditor& editor, bool on) {
    editor.set_insert_mode(on);
    set_bios_insert_bit(on);
    if (on) {
        raise_cursor();
    } else {
        lower_cursor();
    }
}

void FieldInput::set_bios_insert_bit(bool on) {
    constexpr std::uint16_t bda = guest::memory_map::bios_data_segment;
    // The byte holds other keyboard flags too, so it is read first and only the insert bit is
    // changed.
    const std::uint8_t flags = cpu_.peek8(bda, guest::bda::keyboard_flags);
    const std::uint8_t insert = guest::bda::keyboard_flag::insert;
    cpu_.poke8(bda, guest::bda::keyboard_flags,
               std::uint8_t(on ? flags | insert : flags & ~insert));
}

// The top scan line goes up by two, as far as line 0.
void FieldInput::raise_cursor() {
    const std::uint16_t shape = video_bios_.read_cursor(terminal_.state().active_page).shape;
    const auto start = std::uint8_t(shape >> start_line_shift);
    const std::uint8_t raised_by = std::min(start, insert_cursor_lines);
    state_.cursor_raised_by = std::uint8_t(state_.cursor_raised_by + raised_by);
    terminal_.screen().set_cursor_shape(
        std::uint16_t(((start - raised_by) << start_line_shift) | (shape & end_line_mask)));
}

void FieldInput::lower_cursor() {
    // Nothing to undo, so this can be called at the start of an edit whatever state the last one
    // left.
    if (state_.cursor_raised_by == 0) {
        return;
    }
    const std::uint16_t shape = video_bios_.read_cursor(terminal_.state().active_page).shape;
    // With 2 lines raised, shape 0x0407 goes back to 0x0607. The count is then cleared so that a
    // second call does not lower the cursor again.
    const auto start = std::uint8_t((shape >> start_line_shift) + state_.cursor_raised_by);
    state_.cursor_raised_by = 0;
    terminal_.screen().set_cursor_shape(
        std::uint16_t((start << start_line_shift) | (shape & end_line_mask)));
}

} // namespace menulib
