#pragma once
// Interrupt 2Fh, the multiplex interrupt through which resident programs answer whether they are
// installed: AH names the program, AL 00h asks. Nothing resident claims a number here, so every
// question comes back as it was asked (AL 00h: not installed), as on a DOS with nothing loaded,
// and is reported once. What DOS itself answers: 1600h (Windows' enhanced mode is not running),
// 1680h (a program gives up its time: the machine idles until the next timer tick) and 43h (no
// extended memory manager, told by leaving AL as it came).
#include "pc/board/board.hpp"

namespace pc::dos {

class Multiplex {
  public:
    explicit Multiplex(Board& board);

    void dispatch(Registers& registers);

  private:
    void windows(Registers& registers);
    void idle_until_tick();

    Board& board_;
};

} // namespace pc::dos
