#pragma once
#include "pc/core/board.hpp"

namespace pc {

class ExpandedMemory {
  public:
    explicit ExpandedMemory(Board& board);
};

} // namespace pc
