#include "pc/timer/pit.hpp"

namespace pc {

Pit::Pit(Board& board) {
    (void)board;
}

} // namespace pc
