#pragma once
// READ: field-by-field form entry over a list of GET fields. Up and Shift-Tab go back; Down,
// Tab and Enter go on (Enter past the last field ends the READ); PgUp, PgDn and Ctrl-W end it;
// Esc ends it and drops what was typed in the current field (under SET ESCAPE). READEXIT lets
// Up on the first field and Down on the last end it too. In a field: Left, Right, Home, End,
// Backspace, Del, Ctrl-Y, Ins (insert or overwrite, shown on the scoreboard), the picture's
// template and functions. A field whose WHEN is false is passed over; leaving a field assigns
// its value and then asks its VALID (or RANGE), which keeps the cursor there when false.
// Typing past a field's end goes on to the next unless SET CONFIRM; SET BELL rings there.
#include "runtime/value.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

class Runtime;
class EditBuffer;

struct FormRange {
    Value low;
    Value high;
};

struct FormField {
    int row = 0;
    int column = 0;
    std::function<Value()> get;
    std::function<void(const Value&)> set;
    std::string picture;
    std::string colour;
    // Empty: always.
    std::function<bool()> when;
    std::function<bool()> valid;
    std::optional<FormRange> range;
};

class FormReader {
  public:
    FormReader(Runtime& runtime, std::vector<FormField> fields)
        : runtime_(runtime), fields_(std::move(fields)) {}

    // Whether a field was changed (what UPDATED() then gives).
    bool read();

  private:
    // How the cursor left a field.
    enum class Leave { forward, backward, down, up, finish, escape };

    Leave edit(std::size_t field);
    std::optional<Leave> edit_key(std::int16_t key, EditBuffer& buffer, std::size_t& at,
                                  bool& fresh);
    bool leave(std::size_t field, const EditBuffer& buffer);
    bool passes_valid(const FormField& field);
    bool may_enter(std::size_t field);
    // The field after or before `from` that may be entered; nothing when none is.
    std::optional<std::size_t> following(std::size_t from, int step);
    void show_field(std::size_t field);
    void show_buffer(std::size_t field, const EditBuffer& buffer, std::size_t at);
    void show_insert_mode();
    void show_scoreboard_message(const std::string& message);
    void bell();

    Runtime& runtime_;
    std::vector<FormField> fields_;
    bool updated_ = false;
    bool message_shown_ = false;
};

} // namespace runtime
