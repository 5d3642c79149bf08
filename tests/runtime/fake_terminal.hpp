/*
 * Plays screen, keyboard and printer for a run time under test and keeps what it is told in plain
 * members that the test reads afterwards. Output goes one way, from emulated memory into growing
 * strings, while keys go the other, from a queue the test fills with type(). The run time peeks to
 * learn whether a key waits, takes it with get_key(), and only then asks for its code. The
 * start-up and type-ahead calls go to a log owned by the caller, so their order can be compared
 * with other events written there.
 */
#pragma once
// A terminal driver that records what the run time asks of it. Texts are read from emulated
// memory at the far pointers the run time passes, as the real driver reads them. Each key poll
// lets one timer tick pass in the BIOS data area, so that timed waits end.
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory.hpp"
#include "pc/core/memory_map.hpp"
#include "runtime/terminal_interface.hpp"

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace runtime_test {

class FakeTerminal final : public runtime::Terminal {
  public:
    // What peek_key and get_key return for a waiting key. It says only that a typed key is there,
    // where 0 means none; the code itself comes from current_key_code or last_key_code.
    static constexpr std::uint16_t typed_key_class = 2;

    // Both arguments are kept by reference and must outlive the terminal.
    FakeTerminal(pc::Memory& memory, std::vector<std::string>& log) : memory_(memory), log_(log) {}

    void initialise() override { log_.push_back("initialise terminal"); }
    void install_ctrl_c_handler() override { log_.push_back("install Ctrl-C handler"); }
    void open_standard_printer() override { log_.push_back("open standard printer"); }
    void start_up_notice() override { log_.push_back("start-up notice"); }
    void exit_notice() override { log_.push_back("exit notice"); }
    void final_notice() override { log_.push_back("final notice"); }

    void write_text(pc::FarPtr text, std::uint16_t count) override { text_ += read(text, count); }
    void write_raw(pc::FarPtr text, std::uint16_t count) override { raw_ += read(text, count); }
    // Row and column share one word, the row in the high byte: row 5, column 10 is stored as
    // 0x050A. A column above 255 would spill into the row.
    void set_cursor(std::uint16_t row, std::uint16_t column) override {
        cursor_ = std::uint16_t((row << 8) | column);
    }
    std::uint16_t get_cursor() override { return cursor_; }
    void cursor_on_off(std::uint16_t) override {}
    bool cursor_visible() override { return true; }
    void scroll_region(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                       std::int16_t) override {}
    void draw_box(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, pc::FarPtr) override {
    }
    void select_standard() override {}
    void select_enhanced() override {}
    void select_unselected() override {}
    // The marker in the raw text shows where among the raw writes the colours changed, which the
    // list of settings alone could not tell.
    void set_colours(const runtime::ColourSetting& colours) override {
        colours_.push_back(colours);
        raw_ += "<colours>";
    }
    void clear_to_end_of_line() override {}
    void clear_to_bottom_right() override {}
    void clear_window() override {}
    void save_window(pc::FarPtr) override {}
    void restore_window(pc::FarPtr) override {}

    // Only the address and size are noted. Typed keys stay in keys_ and are not written into this
    // buffer.
    void set_type_ahead(pc::FarPtr buffer, std::uint16_t size) override {
        ring_ = buffer;
        ring_size_ = size;
        log_.push_back("set type-ahead");
    }
    void clear_type_ahead() override { log_.push_back("clear type-ahead"); }
    // Replaces the earlier stuffed text, unlike write_text and write_raw, which append.
    void set_stuffed_text(pc::FarPtr text, std::uint16_t count) override {
        stuffed_ = read(text, count);
    }
    // The tick passes before the answer and whether or not a key waits, so a loop that polls until
    // a time is reached comes to its end without real time going by.
    std::uint16_t peek_key() override {
        let_a_tick_pass();
        return keys_.empty() ? 0 : typed_key_class;
    }
    // With the queue empty no key could ever arrive, so the call throws at once instead of hanging
    // the test.
    std::uint16_t get_key() override {
        if (keys_.empty()) {
            throw std::runtime_error("a key wait with no key to come");
        }
        // Copied before pop_front, which destroys the element. The code stays readable until the
        // next key is taken.
        last_key_ = keys_.front();
        keys_.pop_front();
        return typed_key_class;
    }
    std::uint16_t peek_key_when_typed() override { return peek_key(); }
    std::int16_t current_key_code() override { return last_key_; }
    std::int16_t last_key_code() override { return last_key_; }
    std::uint8_t key_mode() override { return key_mode_; }
    void set_key_mode(std::uint8_t mode) override { key_mode_ = mode; }
    // Claims that the whole count was printed, so the caller sees no printer error; the text is
    // not kept.
    std::uint16_t write_printer(pc::FarPtr, std::uint16_t count) override { return count; }

    // What the run time did.
    const std::string& text() const { return text_; }
    void clear_text() { text_.clear(); }
    const std::string& raw() const { return raw_; }
    const std::vector<runtime::ColourSetting>& colours() const { return colours_; }
    pc::FarPtr ring() const { return ring_; }
    std::uint16_t ring_size() const { return ring_size_; }
    const std::string& stuffed() const { return stuffed_; }
    void type(std::int16_t key) { keys_.push_back(key); }

  private:
    // The string is sized first so that the block can be read straight into it, NUL bytes
    // included.
    std::string read(pc::FarPtr at, std::uint16_t count) const {
        std::string bytes(count, '\0');
        memory_.read_block(at, {reinterpret_cast<std::uint8_t*>(bytes.data()), count});
        return bytes;
    }
    void let_a_tick_pass() {
        const pc::FarPtr ticks{pc::memory_map::bios_data_segment, pc::bda::timer_ticks};
        memory_.write32(ticks, memory_.read32(ticks) + 1);
    }

    pc::Memory& memory_;
    std::vector<std::string>& log_;
    std::string text_;
    std::string raw_;
    std::vector<runtime::ColourSetting> colours_;
    std::uint16_t cursor_ = 0;
    pc::FarPtr ring_;
    std::uint16_t ring_size_ = 0;
    std::string stuffed_;
    std::deque<std::int16_t> keys_;
    std::int16_t last_key_ = 0;
    std::uint8_t key_mode_ = 7;
};

} // namespace runtime_test
