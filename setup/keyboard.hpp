#pragma once
// Keys through the BIOS: the non-blocking poll (interrupt 16h function 01h, then 00h for a key
// that is waiting), the timed key wait and the line prompt.
#include "setup/console.hpp"

#include <string>

namespace setup {

inline constexpr int timed_wait_polls = 25000;
inline constexpr std::size_t line_prompt_limit = 40;

class Keyboard {
  public:
    explicit Keyboard(guest::Processor& cpu);

    // Empty when no key waits; one character for an ordinary key; a zero byte and the scan code
    // for an extended key.
    std::string poll();
    // Polls until a key comes, with no time limit.
    std::string wait_for_key();
    // Up to 25,000 polls; the key, if any, is discarded.
    void timed_key_wait();
    // One line typed with echo: Backspace deletes, Enter ends, at most 40 characters; other keys
    // are ignored. Leading blanks are dropped from the answer.
    std::string read_line(Console& console);

  private:
    guest::Processor& cpu_;
};

bool is_escape(const std::string& key);

} // namespace setup
