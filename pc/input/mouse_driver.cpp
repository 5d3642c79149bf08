#include "pc/input/mouse_driver.hpp"

namespace pc {

MouseDriver::MouseDriver(Board& board, VideoAdapter& adapter) {
    (void)board;
}

} // namespace pc
