#pragma once
// The names of keys on their way into the BIOS buffer (the script's tokens, the terminal's key
// names), so that the trace can say which key a program took.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace frontend {

// Whether the BIOS handed out the key word `entered` as `taken`: functions 00h and 01h give the
// grey keys of an enhanced keyboard character 00h instead of E0h.
bool same_key(std::uint16_t entered, std::uint16_t taken);

class KeyLabels {
  public:
    void entered(std::uint16_t word, std::string label);
    // The label of the key the BIOS handed out as `word`. Keys entered before it and never taken
    // (a full buffer, a program's own keyboard handler) are forgotten.
    std::optional<std::string> taken(std::uint16_t word);

  private:
    struct Label {
        std::uint16_t word;
        std::string text;
    };
    std::deque<Label> labels_;
};

} // namespace frontend
