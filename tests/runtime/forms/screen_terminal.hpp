/*
 * Stands in for the real terminal so that a test can type keys and look at the screen in memory.
 * Output arrives as far pointers into the emulated memory, is copied out by read and laid down by
 * put at the cursor in the current look. Keys wait in a queue that type fills and get_key empties
 * from the front, so a test must type them before it runs the code that waits for them. Text,
 * looks, bells and cursor are then read back by the test.
 */
#pragma once
// A terminal driver with a screen of text cells, each remembering which colour of the setting
// wrote it (S standard, E enhanced, U unselected, B the frame of a box), and keys typed by the
// test. A key wait with no key left fails the test's run at once.
#include "pc/core/memory.hpp"
#include "runtime/terminal_interface.hpp"

#include <array>
#include <deque>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>

namespace runtime_test {

class ScreenTerminal final : public runtime::Terminal {
  public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    explicit ScreenTerminal(pc::Memory& memory) : memory_(memory) { clear(); }

    void initialise() override {}
    void install_ctrl_c_handler() override {}
    void open_standard_printer() override {}
    void start_up_notice() override {}
    void exit_notice() override {}
    void final_notice() override {}

    // Only a write that is exactly one bell character is counted and leaves the cursor alone. A
    // bell inside longer text goes into a cell like any other character.
    void write_text(pc::FarPtr text, std::uint16_t count) override {
        const std::string bytes = read(text, count);
        if (bytes == "\a") {
            ++bells_;
            return;
        }
        put(bytes);
    }
    void write_raw(pc::FarPtr text, std::uint16_t count) override { put(read(text, count)); }
    void set_cursor(std::uint16_t row, std::uint16_t column) override {
        row_ = row;
        column_ = column;
    }
    // Row in the high byte, column in the low one: row 5, column 10 gives 0x050A.
    std::uint16_t get_cursor() override { return std::uint16_t((row_ << 8) | column_); }
    void cursor_on_off(std::uint16_t) override {}
    bool cursor_visible() override { return true; }
    // The distance is ignored and the whole region, both corners included, becomes blank standard
    // cells. Bounds past row 24 or column 79 are cut off at the screen's edge.
    void scroll_region(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                       std::uint16_t right, std::int16_t) override {
        for (int r = top; r <= bottom && r < rows; ++r) {
            for (int c = left; c <= right && c < columns; ++c) {
                cell(r, c) = {' ', 'S'};
            }
        }
    }
    void draw_box(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                  pc::FarPtr) override {
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                const bool edge = r == top || r == bottom || c == left || c == right;
                cell(r, c) = {edge ? '#' : ' ', edge ? 'B' : 'S'};
            }
        }
    }
    void select_standard() override { look_ = 'S'; }
    void select_enhanced() override { look_ = 'E'; }
    void select_unselected() override { look_ = 'U'; }
    void set_colours(const runtime::ColourSetting&) override { ++colour_changes_; }
    void clear_to_end_of_line() override {}
    void clear_to_bottom_right() override {}
    void clear_window() override { clear(); }
    // The picture is kept here under the block's segment and nothing is written to the block
    // itself. A second save to the same segment replaces the first, and restoring a segment never
    // saved makes at() throw.
    void save_window(pc::FarPtr block) override { saved_[block.segment] = cells_; }
    void restore_window(pc::FarPtr block) override { cells_ = saved_.at(block.segment); }

    void set_type_ahead(pc::FarPtr, std::uint16_t) override {}
    void clear_type_ahead() override {}
    void set_stuffed_text(pc::FarPtr, std::uint16_t) override {}
    // Tells only whether a key waits: 0 for none, otherwise the class. The key's own code is known
    // from current_key_code once get_key has taken it.
    std::uint16_t peek_key() override { return keys_.empty() ? 0 : typed_key_class; }
    std::uint16_t get_key() override {
        if (keys_.empty()) {
            throw std::runtime_error("a key wait with no key to come");
        }
        last_key_ = keys_.front();
        keys_.pop_front();
        return typed_key_class;
    }
    std::uint16_t peek_key_when_typed() override { return peek_key(); }
    std::int16_t current_key_code() override { return last_key_; }
    std::int16_t last_key_code() override { return last_key_; }
    std::uint8_t key_mode() override { return 0; }
    void set_key_mode(std::uint8_t) override {}
    std::uint16_t write_printer(pc::FarPtr, std::uint16_t count) override { return count; }

    // The test's side.
    void type(std::initializer_list<std::int16_t> keys) { keys_.insert(keys_.end(), keys); }
    // Going through unsigned char keeps characters above 127 positive, apart from the negative
    // codes that stand for special keys such as -1.
    void type(std::string_view text) {
        for (const char c : text) {
            keys_.push_back(std::int16_t(static_cast<unsigned char>(c)));
        }
    }
    std::size_t keys_left() const { return keys_.size(); }
    // The characters of a row from a column on, and which colour wrote each.
    std::string text(int row, int column, int count) const {
        std::string shown;
        for (int c = column; c < column + count; ++c) {
            shown.push_back(cells_[std::size_t(row * columns + c)].character);
        }
        return shown;
    }
    std::string looks(int row, int column, int count) const {
        std::string shown;
        for (int c = column; c < column + count; ++c) {
            shown.push_back(cells_[std::size_t(row * columns + c)].look);
        }
        return shown;
    }
    int bells() const { return bells_; }
    int colour_changes() const { return colour_changes_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

  private:
    static constexpr std::uint16_t typed_key_class = 2;
    struct Cell {
        char character = ' ';
        char look = 'S';
    };

    Cell& cell(int row, int column) { return cells_[std::size_t(row * columns + column)]; }
    void clear() { cells_.fill(Cell{}); }
    // Nothing wraps and no control character is obeyed. The column moves on even when a character
    // falls off the edge: "abc" from column 78 fills 78 and 79, drops the c and leaves the column
    // at 81.
    void put(const std::string& bytes) {
        for (const char c : bytes) {
            if (row_ < rows && column_ < columns) {
                cell(row_, column_) = {c, look_};
            }
            ++column_;
        }
    }
    std::string read(pc::FarPtr at, std::uint16_t count) const {
        std::string bytes(count, '\0');
        memory_.read_block(at, {reinterpret_cast<std::uint8_t*>(bytes.data()), count});
        return bytes;
    }

    pc::Memory& memory_;
    std::array<Cell, std::size_t(rows* columns)> cells_;
    std::map<std::uint16_t, std::array<Cell, std::size_t(rows* columns)>> saved_;
    int row_ = 0;
    int column_ = 0;
    // Set by the select calls and stamped on each cell put writes, so a change of look never
    // touches what is already on the screen.
    char look_ = 'S';
    std::deque<std::int16_t> keys_;
    std::int16_t last_key_ = 0;
    int bells_ = 0;
    int colour_changes_ = 0;
};

} // namespace runtime_test
