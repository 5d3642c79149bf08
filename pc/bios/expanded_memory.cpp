#include "pc/bios/expanded_memory.hpp"

namespace pc {

ExpandedMemory::ExpandedMemory(Board& board) {
    (void)board;
}

} // namespace pc
