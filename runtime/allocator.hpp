#pragma once
// The run time's memory: blocks in emulated memory, inside the heap that the run time takes from
// DOS at start-up, so that DOS and the BIOS can read and write them at segment:offset. Blocks
// start on a paragraph boundary at offset 0, so each holds up to 64 KiB.
//
// Allocation never fails to its caller: when the heap is exhausted the run time ends the program
// with its internal error (InternalError, which the run time catches at the top).
#include "guest/far_pointer.hpp"
#include "runtime/errors.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace runtime {

class Allocator {
  public:
    static constexpr std::uint32_t largest_block = 0x10000;
    static constexpr std::uint32_t paragraph_bytes = 16;

    // The heap: `paragraphs` paragraphs from `segment`:0000.
    void assign(std::uint16_t segment, std::uint16_t paragraphs);

    // A block of at least `bytes` bytes (0 to 65,536).
    guest::FarPtr allocate(std::uint32_t bytes);
    // Gives back a block that allocate returned.
    void release(guest::FarPtr block);

    std::uint32_t free_bytes() const;
    std::size_t blocks_in_use() const { return used_.size(); }

  private:
    std::uint16_t first_segment_ = 0;
    std::uint32_t end_segment_ = 0;
    // Segment of each block in use -> its size in paragraphs.
    std::map<std::uint16_t, std::uint32_t> used_;
};

} // namespace runtime
