#pragma once
// The host keyboard's keys, as SDL names them by their place on the keyboard, as the PC
// keyboard's keys: the codes the PC keyboard sends for them (scan code set 1, as the keyboard
// controller passes them on), and the labels the host menu reads.
#include <SDL2/SDL_keyboard.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

// The codes the PC keyboard sends when the key goes down (make) or up (break); empty for a key
// the PC keyboard has not (the system keys, Pause, the media keys).
std::vector<std::uint8_t> pc_key_codes(SDL_Scancode key, bool released);

// The key as the key script writes it (`<Up>`, `<Enter>`, `q`), for the host menu; empty for a
// key the menu has no use for.
std::string menu_label(SDL_Keycode key);

} // namespace frontend
