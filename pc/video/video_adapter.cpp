#include "pc/video/video_adapter.hpp"

namespace pc {

VideoAdapter::VideoAdapter(Board& board) {
    (void)board;
}

} // namespace pc
