#pragma once
#include "pc/core/board.hpp"

namespace pc {

class KeyboardBios {
  public:
    explicit KeyboardBios(Board& board);
};

} // namespace pc
