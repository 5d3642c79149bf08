#pragma once
#include "pc/core/board.hpp"

namespace pc {

class Speaker {
  public:
    explicit Speaker(Board& board, class Pit& pit);
};

} // namespace pc
