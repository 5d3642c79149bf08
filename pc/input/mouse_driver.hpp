#pragma once
#include "pc/core/board.hpp"

namespace pc {

class MouseDriver {
  public:
    explicit MouseDriver(Board& board, class VideoAdapter& adapter);
};

} // namespace pc
