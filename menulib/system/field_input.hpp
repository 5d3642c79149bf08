#pragma once
// READS, the one-field editor: the text of a character variable passed by reference, edited in
// place on the screen with the usual editing keys until Esc or an exit key ends the edit, with
// an optional validation text that the run time evaluates. The field is written straight into
// the displayed page, as PRINT writes.
#include "guest/bios_calls.hpp"
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/key_wait.hpp"
#include "menulib/system/utilities.hpp"
#include "menulib/terminal/terminal_driver.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {
class Runtime;
}

namespace menulib {

// Key codes of the terminal driver's code table that the editor knows.
namespace field_key {
inline constexpr std::int16_t home_or_ctrl_a = 1;
inline constexpr std::int16_t ctrl_right = 2;
inline constexpr std::int16_t page_down = 3;
inline constexpr std::int16_t right = 4;
inline constexpr std::int16_t up = 5;
inline constexpr std::int16_t end_or_ctrl_f = 6;
inline constexpr std::int16_t del = 7;
inline constexpr std::int16_t backspace = 8;
inline constexpr std::int16_t enter = 13;
inline constexpr std::int16_t page_up = 18;
inline constexpr std::int16_t left = 19;
inline constexpr std::int16_t ctrl_t = 20;
inline constexpr std::int16_t ctrl_u = 21;
inline constexpr std::int16_t ins = 22;
inline constexpr std::int16_t ctrl_end_or_ctrl_w = 23;
inline constexpr std::int16_t down = 24;
inline constexpr std::int16_t ctrl_y = 25;
inline constexpr std::int16_t ctrl_left = 26;
inline constexpr std::int16_t esc = 27;
inline constexpr std::int16_t ctrl_home = 29;
inline constexpr std::int16_t first_printable = 32;
inline constexpr std::int16_t last_printable = 127;
} // namespace field_key

enum class CtrlHeld { no, yes };

// The editing itself: a field of fixed length (at least one character), the edit position in
// it, insert mode, and the text it had at the start.
class FieldEditor {
  public:
    explicit FieldEditor(std::string text) : text_(text), saved_(std::move(text)) {}

    const std::string& text() const { return text_; }
    // The text as it now stands in the variable (a hot-key procedure may have changed it).
    void reload(std::string_view text) { text_.assign(text.substr(0, text_.size())); }
    std::size_t position() const { return position_; }
    bool insert_mode() const { return insert_mode_; }
    void set_insert_mode(bool on) { insert_mode_ = on; }

    // Esc and Ctrl-U.
    void restore();
    // Any key but Esc, the exit keys and Ins.
    void act(std::int16_t key, CtrlHeld ctrl);

  private:
    std::size_t last_place() const { return text_.size() - 1; }
    bool blank_at(std::size_t place) const { return text_[place] == ' '; }
    void remove(std::size_t place, std::size_t count);
    void type(char character);
    void go_to_end();
    void word_left();
    void word_right();
    void delete_word_right();
    std::size_t end_of_word_and_blanks(std::size_t from) const;

    std::string text_;
    std::string saved_;
    std::size_t position_ = 0;
    bool insert_mode_ = false;
};

class FieldInput;

struct FieldInputState {
    // The evaluation hook: the library's evaluation routine once start-up or __VINIT set it.
    std::uint16_t (FieldInput::*evaluation_hook)(runtime::Runtime&, std::string_view) = nullptr;
    // The key that ended the last edit.
    std::int16_t last_key = 0;
    // Scan lines the cursor was raised by for insert mode and not yet lowered again.
    std::uint8_t cursor_raised_by = 0;
};

class FieldInput final : public FieldInputSteps {
  public:
    FieldInput(guest::Processor& cpu, TerminalDriver& terminal);
    FieldInput(const FieldInput&) = delete;
    FieldInput& operator=(const FieldInput&) = delete;

    void bind(runtime::SymbolTable& symbols);
    void set_evaluation_hook() override { state_.evaluation_hook = &FieldInput::evaluate; }

    void reads(runtime::CallContext& call);

  private:
    struct Field {
        guest::FarPtr storage;
        std::uint16_t length;
        std::int32_t first_cell; // from the page offset
        std::uint8_t attribute;
        std::string validation;
    };

    // The library's evaluation routine: the text evaluated by the run time, the first value
    // word of the result.
    std::uint16_t evaluate(runtime::Runtime& runtime, std::string_view text);
    std::uint8_t field_attribute(runtime::CallContext& call) const;
    std::int16_t edit(runtime::Runtime& runtime, const Field& field);
    bool accepted(runtime::Runtime& runtime, const Field& field);
    void act(const Field& field, FieldEditor& editor, std::int16_t key);
    bool ctrl_held();
    void show(const Field& field, const FieldEditor& editor);
    void place_cursor(std::int32_t offset);
    void store(const Field& field, const FieldEditor& editor);
    std::string load(const Field& field);
    void switch_insert_mode(FieldEditor& editor, bool on);
    void set_bios_insert_bit(bool on);
    void raise_cursor();
    void lower_cursor();

    guest::Processor& cpu_;
    TerminalDriver& terminal_;
    guest::VideoBios video_bios_;
    PageCells cells_;
    KeyWait key_wait_;
    FieldInputState state_;
};

} // namespace menulib
