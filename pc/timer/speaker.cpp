#include "pc/timer/speaker.hpp"

namespace pc {

Speaker::Speaker(Board& board, Pit& pit) {
    (void)board;
}

} // namespace pc
