#include "pc/video/video_bios.hpp"

namespace pc {

VideoBios::VideoBios(Board& board, VideoAdapter& adapter) {
    (void)board;
}

} // namespace pc
