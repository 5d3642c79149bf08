/*
 * Turns what the terminal reports, curses key codes or typed characters, into PC keystrokes with a
 * label for each. The constructor fills a table from key code to key name and modifiers, and
 * learn() adds to it; key_code() looks codes up there, while character() sorts characters by range
 * and needs no table. Named keys from both go through named(), so a combination the PC key table
 * lacks comes back as nullopt.
 */
#include "frontend/terminal_keys.hpp"

#include "frontend/code_page_437.hpp"
#include "frontend/utf8.hpp"

#include <cctype>

#define NCURSES_NOMACROS
#include <curses.h>

namespace frontend {

namespace {

constexpr char32_t escape = 0x1B;
constexpr char32_t tab = 0x09;
constexpr char32_t backspace = 0x08;
constexpr char32_t line_feed = 0x0A;
constexpr char32_t carriage_return = 0x0D;
constexpr char32_t delete_character = 0x7F;
constexpr char32_t first_control_letter = 0x01; // Ctrl-A
constexpr char32_t last_control_letter = 0x1A;  // Ctrl-Z
constexpr char32_t first_printable = 0x20;
constexpr char32_t first_upper_code = 0x80;
constexpr int function_keys = 12;
// xterm numbers F13-F24 Shift-F1..F12, F25-F36 Ctrl-, F37-F48 Ctrl-Shift-, F49-F60 Alt-.
constexpr int function_key_banks = 5;

// The modifiers always come in the order Ctrl, Alt, Shift, whatever order they were pressed in: F1
// with Shift and Ctrl gives "<Ctrl-Shift-F1>".
std::string label_of(const std::string& name, pc::KeyModifiers modifiers) {
    std::string label = "<";
    label += modifiers.ctrl ? "Ctrl-" : "";
    label += modifiers.alt ? "Alt-" : "";
    label += modifiers.shift ? "Shift-" : "";
    return label + name + ">";
}

std::optional<TerminalKey> named(const std::string& name, pc::KeyModifiers modifiers) {
    const auto stroke = pc::key_for(name, modifiers);
    if (!stroke) {
        return std::nullopt;
    }
    return TerminalKey{*stroke, label_of(name, modifiers)};
}

// Control characters that stand for a key of their own rather than Ctrl and a letter.
std::optional<std::string> control_key_name(char32_t c) {
    switch (c) {
    case escape: return "Esc";
    case tab: return "Tab";
    case carriage_return: return "Enter";
    case backspace:
    case delete_character: return "BS";
    default: return std::nullopt;
    }
}

} // namespace

TerminalKeyMap::TerminalKeyMap() {
    const struct {
        int code;
        const char* name;
        pc::KeyModifiers modifiers;
    } standard[] = {
        {KEY_UP, "Up", {}},
        {KEY_DOWN, "Down", {}},
        {KEY_LEFT, "Left", {}},
        {KEY_RIGHT, "Right", {}},
        {KEY_HOME, "Home", {}},
        {KEY_END, "End", {}},
        {KEY_PPAGE, "PgUp", {}},
        {KEY_NPAGE, "PgDn", {}},
        {KEY_IC, "Ins", {}},
        {KEY_DC, "Del", {}},
        {KEY_SR, "Up", {.shift = true}},
        {KEY_SF, "Down", {.shift = true}},
        {KEY_SLEFT, "Left", {.shift = true}},
        {KEY_SRIGHT, "Right", {.shift = true}},
        {KEY_SHOME, "Home", {.shift = true}},
        {KEY_SEND, "End", {.shift = true}},
        {KEY_SPREVIOUS, "PgUp", {.shift = true}},
        {KEY_SNEXT, "PgDn", {.shift = true}},
        {KEY_SIC, "Ins", {.shift = true}},
        {KEY_SDC, "Del", {.shift = true}},
        {KEY_BTAB, "Tab", {.shift = true}},
        {KEY_BACKSPACE, "BS", {}},
        {KEY_ENTER, "Enter", {}},
    };
    for (const auto& key : standard) {
        learn(key.code, key.name, key.modifiers);
    }
    const pc::KeyModifiers banks[function_key_banks] = {
        {}, {.shift = true}, {.ctrl = true}, {.shift = true, .ctrl = true}, {.alt = true}};
    for (int bank = 0; bank < function_key_banks; ++bank) {
        for (int key = 1; key <= function_keys; ++key) {
            // For example bank 2, key 5 is KEY_F(29), learned as Ctrl-F5.
            learn(KEY_F(bank * function_keys + key), "F" + std::to_string(key), banks[bank]);
        }
    }
}

void TerminalKeyMap::learn(int code, const std::string& name, pc::KeyModifiers modifiers) {
    // Assignment replaces an earlier entry, so the last meaning learned for a code wins over the
    // constructor's.
    codes_[code] = NamedKey{name, modifiers};
}

std::optional<TerminalKey> TerminalKeyMap::key_code(int code, bool alt) const {
    const auto found = codes_.find(code);
    if (found == codes_.end()) {
        return std::nullopt;
    }
    pc::KeyModifiers modifiers = found->second.modifiers;
    // A preceding Esc can add Alt but never removes it: F49 is Alt-F1 with or without it.
    modifiers.alt = modifiers.alt || alt;
    return named(found->second.name, modifiers);
}

// The order of the tests matters, because the ranges overlap: a character belongs to the first
// test that matches it.
std::optional<TerminalKey> TerminalKeyMap::character(char32_t c, bool alt) const {
    const pc::KeyModifiers alt_only{.alt = alt};
    // Must come before the Ctrl-letter range: Tab, Enter and backspace share their codes with
    // Ctrl-I, Ctrl-M and Ctrl-H, and would otherwise be reported as those.
    if (const auto name = control_key_name(c)) {
        return named(*name, alt_only);
    }
    if (c == line_feed) {
        // Ctrl-Enter sends a line feed on terminals that tell it apart.
        return named("Enter", {.ctrl = true});
    }
    if (c >= first_control_letter && c <= last_control_letter) {
        // The code counts from Ctrl-A, so 0x03 becomes 'A' + 2, Ctrl-C. The alt flag is dropped
        // here.
        return named(std::string(1, char('A' + (c - first_control_letter))), {.ctrl = true});
    }
    // The bound keeps the cast from cutting a larger character down to an ASCII one: U+0141 would
    // pass as 'A'. Either case gives the same Alt key, without Shift. Alt with punctuation falls
    // through and counts as the plain character.
    if (alt && c < first_upper_code && std::isalnum(static_cast<unsigned char>(c)) != 0) {
        return named(std::string(1, char(std::toupper(static_cast<unsigned char>(c)))), alt_only);
    }
    if (c >= first_printable && c < delete_character) {
        const auto stroke = pc::key_for_character(char(c));
        return stroke ? std::optional(TerminalKey{*stroke, std::string(1, char(c))}) : std::nullopt;
    }
    // Other characters of code page 437 come as typed with Alt and the keypad: no scan code.
    const auto code = code_of(c);
    // Codes below 0x80 are refused, so that control characters left over from the tests above do
    // not become keystrokes without a scan code.
    if (code && *code >= first_upper_code) {
        return TerminalKey{pc::KeyStroke{.scan = 0, .character = *code}, utf8_of(c)};
    }
    return std::nullopt;
}

} // namespace frontend
