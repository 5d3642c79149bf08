#include "pc/input/keyboard_bios.hpp"

namespace pc {

KeyboardBios::KeyboardBios(Board& board) {
    (void)board;
}

} // namespace pc
