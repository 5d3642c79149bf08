/*
 * Runs a form of fields from first entry to exit. read() draws the fields and loops: edit() works
 * on one until a key asks to leave, leave() stores and checks the value, and following() finds the
 * neighbour whose when-condition lets the cursor in. Each edit has its own EditBuffer, and a field
 * is set only in leave(), so Esc drops what is in the buffer. updated_ gathers whether a field was
 * set and is passed on at the end.
 */
#include "runtime/forms/read.hpp"

#include "runtime/format.hpp"
#include "runtime/forms/edit_buffer.hpp"
#include "runtime/forms/form_screen.hpp"
#include "runtime/runtime.hpp"

namespace runtime {

namespace {

// The scoreboard on the top row, where the family's READ shows its state.
constexpr int scoreboard_row = 0;
// Insert state takes columns 60 to 62 and messages 65 to 79, which is 15 characters up to the edge
// of an 80-column screen.
constexpr int insert_column = 60;
constexpr int message_column = 65;
constexpr std::size_t message_width = 15;
constexpr std::string_view bell_character = "\a";
constexpr int cursor_row_shift = 8;
constexpr std::uint16_t cursor_column_mask = 0xFF;

// The keys that may wipe an old number. A letter is not among them: the buffer could refuse it
// after the old digits were gone.
bool is_number_start(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ';
}

// lo <= value <= hi for two numbers or two dates; false for other types.
bool within(const Value& value, const FormRange& range) {
    if (value.is_numeric() && range.low.is_numeric() && range.high.is_numeric()) {
        const double number = value.as_numeric().value;
        return number >= range.low.as_numeric().value && number <= range.high.as_numeric().value;
    }
    if (value.is_date() && range.low.is_date() && range.high.is_date()) {
        const std::int32_t day = value.as_date().day_number;
        return day >= range.low.as_date().day_number && day <= range.high.as_date().day_number;
    }
    return false;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

bool FormReader::read() {
    updated_ = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        show_field(i);
    }
    if (runtime_.settings().insert()) {
        show_insert_mode();
    }
    std::optional<std::size_t> current;
    if (!fields_.empty()) {
        current = may_enter(0) ? std::optional<std::size_t>(0) : following(0, 1);
    }
    while (current) {
        const Leave how = edit(*current);
        show_field(*current);
        const std::optional<std::size_t> after = following(*current, 1);
        const std::optional<std::size_t> before = following(*current, -1);
        const bool read_exit = runtime_.state().read_exit;
        // An empty current ends the loop. Enter on the last field finishes the read, while Down
        // there, or Up on the first, does so only with read_exit; Shift-Tab on the first field
        // stays there.
        switch (how) {
        case Leave::escape:
        case Leave::finish: current.reset(); break;
        case Leave::forward: current = after; break;
        case Leave::down:
            if (after || read_exit) {
                current = after;
            }
            break;
        case Leave::backward: current = before ? before : current; break;
        case Leave::up:
            if (before || read_exit) {
                current = before;
            }
            break;
        }
    }
    runtime_.state().updated = updated_;
    return updated_;
}

FormReader::Leave FormReader::edit(std::size_t field) {
    EditBuffer buffer(fields_[field].get(), Picture::parse(fields_[field].picture),
                      runtime_.settings());
    std::size_t at = buffer.first();
    bool fresh = true;
    for (;;) {
        show_buffer(field, buffer, at);
        const std::optional<Leave> how = edit_key(wait_for_form_key(runtime_), buffer, at, fresh);
        // Esc skips leave(), so nothing is stored or checked. A refused leave goes round again
        // with the same buffer and cursor, and the text typed so far stays.
        if (how && (*how == Leave::escape || leave(field, buffer))) {
            return *how;
        }
    }
}

// Returns how to leave, or nothing to go on editing. at and fresh belong to edit() and change
// here; fresh stays true through cursor moves and deletes until a character key arrives.
std::optional<FormReader::Leave> FormReader::edit_key(std::int16_t key, EditBuffer& buffer,
                                                      std::size_t& at, bool& fresh) {
    switch (key) {
    case key_code::enter:
    case key_code::tab: return Leave::forward;
    case key_code::down: return Leave::down;
    case key_code::up: return Leave::up;
    case key_code::shift_tab: return Leave::backward;
    case key_code::page_up:
    case key_code::page_down:
    case key_code::ctrl_w: return Leave::finish;
    case key_code::escape:
        return runtime_.settings().escape() ? std::optional<Leave>(Leave::escape) : std::nullopt;
    case key_code::left: at = buffer.previous(at); break;
    case key_code::right: at = buffer.next(at); break;
    case key_code::home: at = buffer.first(); break;
    case key_code::end: at = buffer.last(); break;
    case key_code::backspace:
        if (at > buffer.first()) {
            at = buffer.previous(at);
            buffer.remove(at);
        }
        break;
    case key_code::del: buffer.remove(at); break;
    case key_code::ctrl_y: buffer.clear_from(at); break;
    case key_code::insert:
        runtime_.settings().set_insert(!runtime_.settings().insert());
        show_insert_mode();
        break;
    default: {
        const char c = typed_character(key);
        if (c == '\0') {
            break;
        }
        // Under 999.99, typing 12.5 goes: 1 clears the field and lands at 0, 2 lands at 1, the
        // point shifts 12 to places 1 and 2 and moves the cursor to 4, where 5 lands. A comma
        // counts as the point too.
        if (buffer.type() == Type::numeric && (c == '.' || c == ',')) {
            at = buffer.to_decimal_point(at);
            fresh = false;
            break;
        }
        const bool clearing_key = buffer.type() != Type::numeric || is_number_start(c);
        // Clearing needs the cursor at the first place, so a user who has moved into the text
        // edits the old value instead of losing it.
        if (fresh && buffer.clears_on_first_key() && at == buffer.first() && clearing_key) {
            buffer.clear_from(buffer.first());
        }
        fresh = false;
        const TypingMode mode =
            runtime_.settings().insert() ? TypingMode::insert : TypingMode::overwrite;
        if (!buffer.put(at, c, mode)) {
            break;
        }
        // The last place is tested by itself because next() would give it back again: the bell
        // rings, and unless confirm is set the field is left as by Enter.
        if (at != buffer.last()) {
            at = buffer.next(at);
            break;
        }
        bell();
        if (!runtime_.settings().confirm()) {
            return Leave::forward;
        }
    }
    }
    return std::nullopt;
}

bool FormReader::leave(std::size_t field, const EditBuffer& buffer) {
    FormField& form_field = fields_[field];
    const std::optional<Value> value = buffer.value();
    if (!value) {
        show_scoreboard_message("Invalid date");
        bell();
        return false;
    }
    // Stored before the check because passes_valid() reads the field, not the buffer. An unchanged
    // buffer is not written back, but the check still runs.
    if (buffer.changed()) {
        form_field.set(*value);
        updated_ = true;
    }
    if (!passes_valid(form_field)) {
        bell();
        return false;
    }
    show_scoreboard_message("");
    return true;
}

bool FormReader::passes_valid(const FormField& field) {
    // The range goes first, and a failure there keeps valid from being called. Bounds of another
    // type than the value fail as well, since within() is false for them.
    if (field.range && !within(field.get(), *field.range)) {
        show_scoreboard_message("Range: " + trimmed(display_text(field.range->low)) + " - " +
                                trimmed(display_text(field.range->high)));
        return false;
    }
    return !field.valid || runtime_.share_loans([&] { return field.valid(); });
}

bool FormReader::may_enter(std::size_t field) {
    const FormField& form_field = fields_[field];
    return !form_field.when || runtime_.share_loans([&] { return form_field.when(); });
}

std::optional<std::size_t> FormReader::following(std::size_t from, int step) {
    for (std::size_t at = from;;) {
        // The end is tested before the step, because at is unsigned and one less than 0 would wrap
        // round.
        if ((step < 0 && at == 0) || (step > 0 && at + 1 >= fields_.size())) {
            return std::nullopt;
        }
        at = step < 0 ? at - 1 : at + 1;
        if (may_enter(at)) {
            return at;
        }
    }
}

void FormReader::show_field(std::size_t field) {
    const FormField& form_field = fields_[field];
    const std::string text =
        transform_value(form_field.get(), Picture::parse(form_field.picture), runtime_.settings());
    show_at(runtime_, form_field.row, form_field.column, text, Look::unselected, form_field.colour);
}

void FormReader::show_buffer(std::size_t field, const EditBuffer& buffer, std::size_t at) {
    const FormField& form_field = fields_[field];
    show_at(runtime_, form_field.row, form_field.column, buffer.text(), Look::enhanced,
            form_field.colour);
    // Comes after show_at(), which moves the cursor; place n of the text is n columns right of the
    // field's start.
    runtime_.terminal().set_cursor(std::uint16_t(form_field.row),
                                   std::uint16_t(form_field.column + int(at)));
}

void FormReader::show_insert_mode() {
    if (runtime_.settings().scoreboard()) {
        show_at(runtime_, scoreboard_row, insert_column,
                runtime_.settings().insert() ? "Ins" : "   ", Look::standard);
    }
}

void FormReader::show_scoreboard_message(const std::string& message) {
    // An empty message writes only when one is on the screen, so fields left without trouble don't
    // touch the row. Padding to 15 wipes the rest of a longer one.
    if (runtime_.settings().scoreboard() && (message_shown_ || !message.empty())) {
        message_shown_ = !message.empty();
        std::string shown = message.substr(0, message_width);
        shown.resize(message_width, ' ');
        show_at(runtime_, scoreboard_row, message_column, shown, Look::standard);
    }
}

void FormReader::bell() {
    if (runtime_.settings().bell()) {
        const std::uint16_t cursor = runtime_.terminal().get_cursor();
        runtime_.write_text(bell_character);
        runtime_.terminal().set_cursor(std::uint16_t(cursor >> cursor_row_shift),
                                       std::uint16_t(cursor & cursor_column_mask));
    }
}

} // namespace runtime
