#pragma once
// The keys a terminal reports, as the PC keyboard's strokes. A terminal reports characters and
// the keys its description names; what it never reports (a shift key alone, Ctrl or Alt with
// most punctuation, SysRq, Pause, the lock keys, Ctrl-Up and Ctrl-Down on some terminals) does
// not come through.
#include "pc/input/key_table.hpp"

#include <map>
#include <optional>
#include <string>

namespace frontend {

struct TerminalKey {
    pc::KeyStroke stroke;
    std::string label; // as the key script writes the key
};

// Ctrl-] opens the driver's own menu (disk in drive A:, quit); it is not a PC key.
inline constexpr char32_t host_menu_key = 0x1D;

class TerminalKeyMap {
  public:
    // The keys every curses terminal decodes (arrows, F1-F60 in the xterm layout, Shift-Tab).
    TerminalKeyMap();

    // A key code that the terminal description gives a key, such as the code curses assigned to
    // "kRIT5" (Ctrl-Right).
    void learn(int code, const std::string& name, pc::KeyModifiers modifiers);

    // A curses key code (KEY_...), with `alt` when Esc came just before it.
    std::optional<TerminalKey> key_code(int code, bool alt) const;
    // A character typed.
    std::optional<TerminalKey> character(char32_t character, bool alt) const;

  private:
    struct NamedKey {
        std::string name;
        pc::KeyModifiers modifiers;
    };
    std::map<int, NamedKey> codes_;
};

// The extended terminfo names of the cursor keys ("kUP", "kRIT", ...) with the key table's
// names, and the modifiers that xterm's suffixes 2 to 8 stand for ("kRIT5" is Ctrl-Right).
struct ExtendedKeyName {
    const char* terminfo_name;
    const char* key_name;
};
inline constexpr ExtendedKeyName extended_key_names[] = {
    {"kUP", "Up"},   {"kDN", "Down"},  {"kLFT", "Left"}, {"kRIT", "Right"}, {"kHOM", "Home"},
    {"kEND", "End"}, {"kPRV", "PgUp"}, {"kNXT", "PgDn"}, {"kIC", "Ins"},    {"kDC", "Del"}};

struct XtermModifier {
    int suffix;
    pc::KeyModifiers modifiers;
};
inline constexpr XtermModifier xterm_modifiers[] = {
    {2, {.shift = true}},
    {3, {.alt = true}},
    {4, {.shift = true, .alt = true}},
    {5, {.ctrl = true}},
    {6, {.shift = true, .ctrl = true}},
    {7, {.ctrl = true, .alt = true}},
    {8, {.shift = true, .ctrl = true, .alt = true}},
};

} // namespace frontend
