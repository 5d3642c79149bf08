/*
 * Turns the host's keys into what the guest's keyboard and the host menu take, by a search through
 * one of two constant tables. Codes for the guest go by scancode, the key's place, so the host's
 * layout has no say in them; menu labels go by keycode, what the layout makes of the key. Neither
 * lookup keeps any state, so a key that is held, repeated or released is for the caller to follow.
 * A key without an entry gives an empty result, not an error.
 */
#include "frontend/window/window_keys.hpp"

#include <algorithm>
#include <array>

namespace frontend {

namespace {

// Sent as a byte of its own ahead of the code, the same for make and break.
constexpr std::uint8_t grey_prefix = 0xE0;
// Every make code in the table is below 80h (the highest is 58h), so this bit is free to mark a
// release and a break code never equals a make code.
constexpr std::uint8_t break_bit = 0x80;

// The make code alone doesn't identify a key: 1Ch is Return, but after E0h it is the keypad's
// Enter. A new row must differ from the others in the pair of make code and grey.
struct PcKey {
    SDL_Scancode host;
    std::uint8_t make_code;
    bool grey = false; // sent after E0h
};

// IBM enhanced keyboard, scan code set 1 (as the 8042 translates the keyboard's set 2).
constexpr std::array pc_keys{
    PcKey{SDL_SCANCODE_ESCAPE, 0x01},
    PcKey{SDL_SCANCODE_1, 0x02},
    PcKey{SDL_SCANCODE_2, 0x03},
    PcKey{SDL_SCANCODE_3, 0x04},
    PcKey{SDL_SCANCODE_4, 0x05},
    PcKey{SDL_SCANCODE_5, 0x06},
    PcKey{SDL_SCANCODE_6, 0x07},
    PcKey{SDL_SCANCODE_7, 0x08},
    PcKey{SDL_SCANCODE_8, 0x09},
    PcKey{SDL_SCANCODE_9, 0x0A},
    PcKey{SDL_SCANCODE_0, 0x0B},
    PcKey{SDL_SCANCODE_MINUS, 0x0C},
    PcKey{SDL_SCANCODE_EQUALS, 0x0D},
    PcKey{SDL_SCANCODE_BACKSPACE, 0x0E},
    PcKey{SDL_SCANCODE_TAB, 0x0F},
    PcKey{SDL_SCANCODE_Q, 0x10},
    PcKey{SDL_SCANCODE_W, 0x11},
    PcKey{SDL_SCANCODE_E, 0x12},
    PcKey{SDL_SCANCODE_R, 0x13},
    PcKey{SDL_SCANCODE_T, 0x14},
    PcKey{SDL_SCANCODE_Y, 0x15},
    PcKey{SDL_SCANCODE_U, 0x16},
    PcKey{SDL_SCANCODE_I, 0x17},
    PcKey{SDL_SCANCODE_O, 0x18},
    PcKey{SDL_SCANCODE_P, 0x19},
    PcKey{SDL_SCANCODE_LEFTBRACKET, 0x1A},
    PcKey{SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    PcKey{SDL_SCANCODE_RETURN, 0x1C},
    PcKey{SDL_SCANCODE_LCTRL, 0x1D},
    PcKey{SDL_SCANCODE_A, 0x1E},
    PcKey{SDL_SCANCODE_S, 0x1F},
    PcKey{SDL_SCANCODE_D, 0x20},
    PcKey{SDL_SCANCODE_F, 0x21},
    PcKey{SDL_SCANCODE_G, 0x22},
    PcKey{SDL_SCANCODE_H, 0x23},
    PcKey{SDL_SCANCODE_J, 0x24},
    PcKey{SDL_SCANCODE_K, 0x25},
    PcKey{SDL_SCANCODE_L, 0x26},
    PcKey{SDL_SCANCODE_SEMICOLON, 0x27},
    PcKey{SDL_SCANCODE_APOSTROPHE, 0x28},
    PcKey{SDL_SCANCODE_GRAVE, 0x29},
    PcKey{SDL_SCANCODE_LSHIFT, 0x2A},
    PcKey{SDL_SCANCODE_BACKSLASH, 0x2B},
    PcKey{SDL_SCANCODE_Z, 0x2C},
    PcKey{SDL_SCANCODE_X, 0x2D},
    PcKey{SDL_SCANCODE_C, 0x2E},
    PcKey{SDL_SCANCODE_V, 0x2F},
    PcKey{SDL_SCANCODE_B, 0x30},
    PcKey{SDL_SCANCODE_N, 0x31},
    PcKey{SDL_SCANCODE_M, 0x32},
    PcKey{SDL_SCANCODE_COMMA, 0x33},
    PcKey{SDL_SCANCODE_PERIOD, 0x34},
    PcKey{SDL_SCANCODE_SLASH, 0x35},
    PcKey{SDL_SCANCODE_RSHIFT, 0x36},
    PcKey{SDL_SCANCODE_KP_MULTIPLY, 0x37},
    PcKey{SDL_SCANCODE_LALT, 0x38},
    PcKey{SDL_SCANCODE_SPACE, 0x39},
    PcKey{SDL_SCANCODE_CAPSLOCK, 0x3A},
    PcKey{SDL_SCANCODE_F1, 0x3B},
    PcKey{SDL_SCANCODE_F2, 0x3C},
    PcKey{SDL_SCANCODE_F3, 0x3D},
    PcKey{SDL_SCANCODE_F4, 0x3E},
    PcKey{SDL_SCANCODE_F5, 0x3F},
    PcKey{SDL_SCANCODE_F6, 0x40},
    PcKey{SDL_SCANCODE_F7, 0x41},
    PcKey{SDL_SCANCODE_F8, 0x42},
    PcKey{SDL_SCANCODE_F9, 0x43},
    PcKey{SDL_SCANCODE_F10, 0x44},
    PcKey{SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    PcKey{SDL_SCANCODE_SCROLLLOCK, 0x46},
    PcKey{SDL_SCANCODE_KP_7, 0x47},
    PcKey{SDL_SCANCODE_KP_8, 0x48},
    PcKey{SDL_SCANCODE_KP_9, 0x49},
    PcKey{SDL_SCANCODE_KP_MINUS, 0x4A},
    PcKey{SDL_SCANCODE_KP_4, 0x4B},
    PcKey{SDL_SCANCODE_KP_5, 0x4C},
    PcKey{SDL_SCANCODE_KP_6, 0x4D},
    PcKey{SDL_SCANCODE_KP_PLUS, 0x4E},
    PcKey{SDL_SCANCODE_KP_1, 0x4F},
    PcKey{SDL_SCANCODE_KP_2, 0x50},
    PcKey{SDL_SCANCODE_KP_3, 0x51},
    PcKey{SDL_SCANCODE_KP_0, 0x52},
    PcKey{SDL_SCANCODE_KP_PERIOD, 0x53},
    PcKey{SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    PcKey{SDL_SCANCODE_F11, 0x57},
    PcKey{SDL_SCANCODE_F12, 0x58},
    PcKey{SDL_SCANCODE_KP_ENTER, 0x1C, true},
    PcKey{SDL_SCANCODE_RCTRL, 0x1D, true},
    PcKey{SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    PcKey{SDL_SCANCODE_RALT, 0x38, true},
    PcKey{SDL_SCANCODE_HOME, 0x47, true},
    PcKey{SDL_SCANCODE_UP, 0x48, true},
    PcKey{SDL_SCANCODE_PAGEUP, 0x49, true},
    PcKey{SDL_SCANCODE_LEFT, 0x4B, true},
    PcKey{SDL_SCANCODE_RIGHT, 0x4D, true},
    PcKey{SDL_SCANCODE_END, 0x4F, true},
    PcKey{SDL_SCANCODE_DOWN, 0x50, true},
    PcKey{SDL_SCANCODE_PAGEDOWN, 0x51, true},
    PcKey{SDL_SCANCODE_INSERT, 0x52, true},
    PcKey{SDL_SCANCODE_DELETE, 0x53, true},
};

// The label points at a string literal, so it stays valid as long as the program runs.
struct MenuKey {
    SDL_Keycode host;
    const char* label;
};
// Only keys whose label is not their own character need a row. Both Enter keys share one label, so
// the menu can't tell them apart.
constexpr std::array menu_keys{
    MenuKey{SDLK_UP, "<Up>"},        MenuKey{SDLK_DOWN, "<Down>"},
    MenuKey{SDLK_RETURN, "<Enter>"}, MenuKey{SDLK_KP_ENTER, "<Enter>"},
    MenuKey{SDLK_ESCAPE, "<Esc>"},
};

} // namespace

// Gives the bytes of a single event, to be passed on in order. Q pressed gives 10h and released
// 90h; the up arrow gives E0h 48h and then E0h C8h.
std::vector<std::uint8_t> pc_key_codes(SDL_Scancode key, bool released) {
    const auto found =
        std::ranges::find_if(pc_keys, [key](const PcKey& entry) { return entry.host == key; });
    if (found == pc_keys.end()) {
        return {};
    }
    // The | works in int, so the result is cast back to a byte: 48h | 80h = C8h.
    const auto code = std::uint8_t(released ? found->make_code | break_bit : found->make_code);
    if (found->grey) {
        return {grey_prefix, code};
    }
    return {code};
}

// Looks in the table first, then takes a letter or digit as its own label; space, punctuation and
// function keys give an empty string.
std::string menu_label(SDL_Keycode key) {
    const auto found =
        std::ranges::find_if(menu_keys, [key](const MenuKey& entry) { return entry.host == key; });
    if (found != menu_keys.end()) {
        return found->label;
    }
    // SDL's keycodes for these keys are their ASCII characters, letters in lower case, so the
    // ranges hold and the cast to char below loses nothing.
    const bool letter_or_digit =
        (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9);
    return letter_or_digit ? std::string(1, char(key)) : std::string();
}

} // namespace frontend
