#pragma once
// The headless driver's key script: what a person at the keyboard (and the mouse, and the floppy
// drive) would do, in order. Characters stand for themselves; angle brackets hold named keys
// (`<Enter>`, `<Ctrl-Right>`, `<Alt-C>`) and commands (`<type:TEXT>`, `<nokey:N>`, `<idle:N>`,
// `<disk:PATH>`, `<eject>`, `<mouse:X,Y>`, `<move:DX,DY,N>`, `<press:left>`, `<release:left>`);
// `<<` is a `<`. Line breaks are ignored, so a long script can be written on several lines.
#include "pc/input/key_table.hpp"
#include "pc/input/mouse_driver.hpp"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frontend {

// A key pressed and released, as the script writes it (for the trace) and as the keyboard gives
// it.
struct ScriptKey {
    std::string token;
    pc::KeyStroke stroke;
};

// Keys put straight into the BIOS buffer, one after the other.
struct TypeAhead {
    std::vector<ScriptKey> keys;
};

struct NoKeyLooks {
    std::uint32_t looks;
};

struct IdleTicks {
    std::uint32_t ticks;
};

struct InsertDisk {
    std::filesystem::path folder;
};

struct EjectDisk {};

struct MouseToPixel {
    int x;
    int y;
};

struct MouseMotion {
    int dx;
    int dy;
    std::uint32_t events;
};

struct MouseButtonChange {
    pc::MouseDriver::Button button;
    bool pressed;
};

using ScriptItem = std::variant<ScriptKey, TypeAhead, NoKeyLooks, IdleTicks, InsertDisk, EjectDisk,
                                MouseToPixel, MouseMotion, MouseButtonChange>;

class KeyScriptError : public std::runtime_error {
  public:
    KeyScriptError(int line, int column, const std::string& message);
    int line() const { return line_; }
    int column() const { return column_; }

  private:
    int line_;
    int column_;
};

// Throws KeyScriptError naming the line and column (in characters, from 1) of the fault.
std::vector<ScriptItem> parse_key_script(std::string_view text);

} // namespace frontend
