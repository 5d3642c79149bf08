#pragma once
#include "pc/core/board.hpp"

namespace pc {

class Pit {
  public:
    explicit Pit(Board& board);
};

} // namespace pc
