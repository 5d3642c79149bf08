#pragma once
// The console device as DOS drives it: output through the video BIOS (interrupt 10h, teletype
// output at the cursor of the active page), input through the keyboard BIOS (interrupt 16h), line
// input with echo and editing, and DOS's Ctrl-C handling: a Ctrl-C typed is echoed as ^C and
// interrupt 23h is called; when that handler returns, the call that found it goes on.
#include "pc/core/cpu.hpp"

#include <optional>
#include <string>

namespace pc::dos {

inline constexpr std::uint8_t control_c = 0x03;
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t carriage_return = 0x0D;
inline constexpr std::uint8_t end_of_file_mark = 0x1A;
inline constexpr std::uint8_t escape = 0x1B;
inline constexpr std::uint8_t bell = 0x07;

enum class BreakCheck { off, on };

class Console {
  public:
    Console(Cpu& cpu, Memory& memory);

    // One character at the cursor; a tab moves to the next multiple of eight columns.
    void write(std::uint8_t character);
    void write_text(std::string_view text);

    // Whether a key waits (interrupt 16h function 01h); a scan code still owed for an extended
    // key counts.
    bool key_waiting();
    // Waits for a key (interrupt 16h function 00h). An extended key gives 0 first and its scan
    // code at the next call.
    std::uint8_t read_character();
    // The same, with DOS's Ctrl-C check: a Ctrl-C read is handled and the wait begins again.
    std::uint8_t read_character_checked();

    // Looks for a Ctrl-C at the head of the BIOS keyboard buffer, as DOS does between console
    // calls; the look is made in the BIOS data area, so it does not count as the program
    // looking for a key. A Ctrl-C found is taken and handled.
    void check_break();
    // Echoes ^C and calls interrupt 23h.
    void handle_break();

    // A line as function 0Ah reads it: up to `capacity` characters, echoed, ended by Enter
    // (echoed as a carriage return only); backspace takes back a character, Esc starts the line
    // again, characters beyond the capacity ring the bell. Ctrl-C is handled and starts over.
    std::string read_line(std::size_t capacity);

    // Empties the BIOS keyboard buffer (in the BIOS data area, without looking for keys) and
    // what DOS holds of a line or an extended key, as function 0Ch does.
    void flush();

    // Input through handle 0 in cooked mode: one line at a time, ending in CR LF.
    std::size_t read_cooked(std::span<std::uint8_t> into);

  private:
    std::uint8_t cursor_column() const;
    void echo_control(std::uint8_t character);
    bool control_c_at_buffer_head() const;

    Cpu& cpu_;
    Memory& memory_;
    std::optional<std::uint8_t> pending_scan_code_;
    std::string cooked_line_;
};

} // namespace pc::dos
