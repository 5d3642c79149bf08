/*
 * Routes the run time's terminal calls to three sides for screen, keyboard and printer, and owns
 * the state block that each of them is built on. Text and box frames given as guest pointers are
 * copied to host strings before the screen sees them, whereas window blocks, type-ahead buffers,
 * stuffed text and printer text go on as pointers. The key codes and the key mode bypass the
 * keyboard side and use its state block directly. A change made through state() takes effect in
 * later screen calls, because the screen side works on that same block.
 */
#pragma once
// The terminal driver: the entry points through which the run time does all of its screen
// output, keyboard input and printing. Its state is one block per side (screen, keyboard,
// printer) that the library's own functions share.
#include "guest/program.hpp"
#include "menulib/terminal/keyboard_input.hpp"
#include "menulib/terminal/printer_channel.hpp"
#include "menulib/terminal/screen_output.hpp"
#include "runtime/terminal_interface.hpp"

#include <string>

namespace menulib {

// The object must stay where it was built, as screen_ keeps a reference to screen_state_ inside
// it. The program context must outlive it too, because program_ is only a reference.
class TerminalDriver final : public runtime::Terminal {
  public:
    TerminalDriver(guest::ProgramContext& program, SnowFreeOutput snow_free);

    ScreenOutput& screen() { return screen_; }
    KeyboardInput& keyboard() { return keyboard_; }
    PrinterChannel& printer() { return printer_; }
    TerminalState& state() { return screen_state_; }
    KeyboardState& key_state() { return key_state_; }

    void initialise() override { screen_.initialise(); }
    // Takes the whole program context, while the keyboard side was constructed with just the
    // processor and its state.
    void install_ctrl_c_handler() override { keyboard_.install_ctrl_c_handler(program_); }
    void open_standard_printer() override { printer_.open_standard_printer(); }
    // The three notices are part of the interface, but this driver shows nothing for them.
    void start_up_notice() override {}
    void exit_notice() override {}
    void final_notice() override {}

    void write_text(guest::FarPtr text, std::uint16_t count) override;
    void write_raw(guest::FarPtr text, std::uint16_t count) override;
    void set_cursor(std::uint16_t row, std::uint16_t column) override {
        screen_.set_cursor(row, column);
    }
    std::uint16_t get_cursor() override { return screen_.get_cursor(); }
    void cursor_on_off(std::uint16_t flag) override { screen_.cursor_on_off(flag); }
    // The state keeps a byte rather than a flag, and any value other than zero counts as visible.
    bool cursor_visible() override { return screen_.cursor_visible() != 0; }
    void scroll_region(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                       std::uint16_t right, std::int16_t count) override {
        // The four numbers fill a Region in the order top, left, bottom, right. The screen side
        // takes them as relative, although Region itself is described as absolute.
        screen_.scroll_region({top, left, bottom, right}, count);
    }
    void draw_box(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                  guest::FarPtr frame) override;
    void select_standard() override { screen_.select_standard(); }
    void select_enhanced() override { screen_.select_enhanced(); }
    void select_unselected() override { screen_.select_unselected(); }
    void set_colours(const runtime::ColourSetting& colours) override {
        screen_.set_colours(colours);
    }
    void clear_to_end_of_line() override { screen_.clear_to_end_of_line(); }
    void clear_to_bottom_right() override { screen_.clear_to_bottom_right(); }
    void clear_window() override { screen_.clear_window(); }
    void save_window(guest::FarPtr block) override { screen_.save_window(block); }
    void restore_window(guest::FarPtr block) override { screen_.restore_window(block); }

    void set_type_ahead(guest::FarPtr buffer, std::uint16_t size) override {
        keyboard_.set_type_ahead(buffer, size);
    }
    void clear_type_ahead() override { keyboard_.clear_type_ahead(); }
    void set_stuffed_text(guest::FarPtr text, std::uint16_t count) override {
        keyboard_.set_stuffed_text(text, count);
    }
    std::uint16_t peek_key() override { return keyboard_.peek_key(); }
    std::uint16_t get_key() override { return keyboard_.get_key(); }
    std::uint16_t peek_key_when_typed() override { return keyboard_.peek_key_when_typed(); }
    // Reads the stored code without polling the keyboard, so asking for it consumes no key.
    std::int16_t current_key_code() override { return key_state_.current_key_code; }
    std::int16_t last_key_code() override { return key_state_.last_key_code; }
    std::uint8_t key_mode() override { return key_state_.key_mode; }
    // Stored as given, with no range check and no call to the keyboard side.
    void set_key_mode(std::uint8_t mode) override { key_state_.key_mode = mode; }

    std::uint16_t write_printer(guest::FarPtr text, std::uint16_t count) override {
        return printer_.write(text, count);
    }

  private:
    // Returns exactly count bytes, zeros included; a count of 0 gives an empty string.
    std::string read_bytes(guest::FarPtr from, std::uint16_t count);

    guest::ProgramContext& program_;
    // The state blocks must be declared before the three sides. Members are built in declaration
    // order and destroyed in reverse, so each side is handed a block that already exists and is
    // gone before its block is.
    TerminalState screen_state_;
    KeyboardState key_state_;
    PrinterState printer_state_;
    ScreenOutput screen_;
    KeyboardInput keyboard_;
    PrinterChannel printer_;
};

} // namespace menulib
