#pragma once
#include "pc/core/board.hpp"

namespace pc {

class SystemBios {
  public:
    explicit SystemBios(Board& board);
};

} // namespace pc
