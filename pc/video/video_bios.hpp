#pragma once
#include "pc/core/board.hpp"

namespace pc {

class VideoBios {
  public:
    explicit VideoBios(Board& board, class VideoAdapter& adapter);
};

} // namespace pc
