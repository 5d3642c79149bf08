/*
 * Hands out blocks by first fit. allocate walks the blocks in use in segment order and takes the
 * first gap that is large enough, or the room after the last block. used_ is the only record:
 * release erases an entry, and the gap joins its free neighbours without further work. assign must
 * come first, since until then the heap is empty.
 */
#include "runtime/allocator.hpp"

#include <cstdio>

namespace runtime {

namespace {
std::string describe(guest::FarPtr block) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", block.segment, block.offset);
    return text;
}
} // namespace

void Allocator::assign(std::uint16_t segment, std::uint16_t paragraphs) {
    first_segment_ = segment;
    end_segment_ = std::uint32_t(segment) + paragraphs;
    used_.clear();
}

guest::FarPtr Allocator::allocate(std::uint32_t bytes) {
    if (bytes > largest_block) {
        throw InternalError{"memory block of " + std::to_string(bytes) + " bytes asked"};
    }
    // Rounds up, so 17 bytes take (17 + 15) / 16 = 2 paragraphs. An empty block still takes one,
    // which keeps its segment unique as a key.
    const std::uint32_t paragraphs =
        bytes == 0 ? 1 : (bytes + paragraph_bytes - 1) / paragraph_bytes;
    std::uint32_t candidate = first_segment_;
    for (const auto& [segment, size] : used_) {
        if (segment - candidate >= paragraphs) {
            break;
        }
        candidate = segment + size;
    }
    if (end_segment_ < candidate || end_segment_ - candidate < paragraphs) {
        throw InternalError{"out of memory (" + std::to_string(bytes) + " bytes asked)"};
    }
    used_.emplace(std::uint16_t(candidate), paragraphs);
    return {std::uint16_t(candidate), 0};
}

void Allocator::release(guest::FarPtr block) {
    const auto found = block.offset == 0 ? used_.find(block.segment) : used_.end();
    if (found == used_.end()) {
        throw InternalError{"memory block " + describe(block) + " given back but not in use"};
    }
    used_.erase(found);
}

std::uint32_t Allocator::free_bytes() const {
    std::uint32_t used_paragraphs = 0;
    for (const auto& entry : used_) {
        used_paragraphs += entry.second;
    }
    // The total of all gaps, so a single block of this size may still not fit.
    return (end_segment_ - first_segment_ - used_paragraphs) * paragraph_bytes;
}

} // namespace runtime
