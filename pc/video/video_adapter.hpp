#pragma once
#include "pc/core/board.hpp"

namespace pc {

class VideoAdapter {
  public:
    explicit VideoAdapter(Board& board);
};

} // namespace pc
