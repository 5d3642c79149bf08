#include "pc/bios/system_bios.hpp"

namespace pc {

SystemBios::SystemBios(Board& board) {
    (void)board;
}

} // namespace pc
