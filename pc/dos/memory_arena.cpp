/*
 * Manages a range of memory as a chain of blocks, each a one-paragraph header followed by its
 * data. The chain lives only in the emulated memory, where programs can overwrite it, so most
 * operations first walk and check it through blocks() and work on the copy that returns. Changes
 * go back as header writes. Allocating and resizing merge free neighbours first, then split off
 * what is not needed. reset() must have written the first header before anything else can succeed.
 */
#include "pc/dos/memory_arena.hpp"

#include <algorithm>

namespace pc::dos {

namespace {
FarPtr at(std::uint16_t header, std::uint16_t field) {
    return FarPtr{header, field};
}
} // namespace

MemoryArena::MemoryArena(Memory& memory, std::uint16_t first_header, std::uint16_t end_segment)
    : memory_(memory), first_(first_header), end_(end_segment) {}

void MemoryArena::reset() {
    // One free block covers the whole range, less the paragraph of its own header: from 1000h to
    // A000h the size is 8FFFh.
    write_header(first_, mcb::last, mcb::free_owner, std::uint16_t(end_ - first_ - 1));
}

void MemoryArena::write_header(std::uint16_t header, std::uint8_t signature, std::uint16_t owner,
                               std::uint16_t size) {
    memory_.write8(at(header, mcb::signature), signature);
    memory_.write16(at(header, mcb::owner), owner);
    memory_.write16(at(header, mcb::size), size);
}

ArenaBlock MemoryArena::read_header(std::uint16_t header) const {
    return ArenaBlock{header, memory_.read16(at(header, mcb::owner)),
                      memory_.read16(at(header, mcb::size)),
                      memory_.read8(at(header, mcb::signature)) == mcb::last};
}

std::optional<std::vector<ArenaBlock>> MemoryArena::blocks() const {
    std::vector<ArenaBlock> chain;
    // Wider than a segment number, so that a block's end past FFFFh is seen as out of range
    // instead of wrapping round.
    std::uint32_t header = first_;
    while (header < end_) {
        const std::uint8_t signature = memory_.read8(at(std::uint16_t(header), mcb::signature));
        if (signature != mcb::middle && signature != mcb::last) {
            return std::nullopt;
        }
        const ArenaBlock block = read_header(std::uint16_t(header));
        // A block may reach the end of the range only if it is marked last; any other needs room
        // for a following header.
        if (block.end() > end_ || (!block.is_last && block.end() >= end_)) {
            return std::nullopt;
        }
        chain.push_back(block);
        if (block.is_last) {
            return chain;
        }
        header = block.end();
    }
    return std::nullopt;
}

std::optional<ArenaBlock> MemoryArena::block_at(std::uint16_t segment) const {
    const auto chain = blocks();
    if (!chain) {
        return std::nullopt;
    }
    const auto found = std::find_if(chain->begin(), chain->end(), [segment](const ArenaBlock& b) {
        return b.segment() == segment;
    });
    return found == chain->end() ? std::nullopt : std::optional(*found);
}

bool MemoryArena::coalesce() {
    auto chain = blocks();
    if (!chain) {
        return false;
    }
    // The index stays put after a merge, so a run of free blocks collapses into the first: sizes
    // 3, 4 and 5 give 3+1+4 = 8, then 8+1+5 = 14. The extra 1 is the absorbed header.
    for (std::size_t i = 0; i + 1 < chain->size();) {
        ArenaBlock& block = (*chain)[i];
        const ArenaBlock& next = (*chain)[i + 1];
        if (block.is_free() && next.is_free()) {
            block.size = std::uint16_t(block.size + 1 + next.size);
            block.is_last = next.is_last;
            write_header(block.header, block.is_last ? mcb::last : mcb::middle, mcb::free_owner,
                         block.size);
            chain->erase(chain->begin() + std::ptrdiff_t(i) + 1);
        } else {
            ++i;
        }
    }
    return true;
}

void MemoryArena::split(const ArenaBlock& block, std::uint16_t keep) {
    if (keep >= block.size) {
        return;
    }
    // The new header costs a paragraph: a block of 10 at 2000h cut to 4 leaves a free block of 5
    // at 2005h. That one inherits the last mark, because it now ends where the old block did.
    const auto rest = std::uint16_t(block.header + 1 + keep);
    write_header(rest, block.is_last ? mcb::last : mcb::middle, mcb::free_owner,
                 std::uint16_t(block.size - keep - 1));
    write_header(block.header, mcb::middle, block.owner, keep);
}

std::optional<ArenaBlock> MemoryArena::choose(const std::vector<ArenaBlock>& chain,
                                              std::uint16_t paragraphs) const {
    std::optional<ArenaBlock> chosen;
    for (const auto& block : chain) {
        if (!block.is_free() || block.size < paragraphs) {
            continue;
        }
        // Last fit keeps replacing its choice and ends with the highest block that is large
        // enough; best fit replaces it only for a strictly smaller one, so the lower of two equal
        // blocks wins.
        const bool better = !chosen || strategy_ == FitStrategy::last ||
                            (strategy_ == FitStrategy::best && block.size < chosen->size);
        if (better) {
            chosen = block;
        }
        if (strategy_ == FitStrategy::first) {
            break;
        }
    }
    return chosen;
}

Expected<std::uint16_t> MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
    if (!coalesce()) {
        return DosError::memory_blocks_destroyed;
    }
    auto chosen = choose(*blocks(), paragraphs);
    if (!chosen) {
        return DosError::insufficient_memory;
    }
    if (strategy_ == FitStrategy::last && chosen->size > paragraphs) {
        // The top of the free block becomes the new one.
        const auto below = std::uint16_t(chosen->size - paragraphs - 1);
        write_header(chosen->header, mcb::middle, mcb::free_owner, below);
        const auto header = std::uint16_t(chosen->header + 1 + below);
        write_header(header, chosen->is_last ? mcb::last : mcb::middle, owner, paragraphs);
        return std::uint16_t(header + 1);
    }
    // Set in the copy as well, since split() writes the header again with the owner it finds
    // there. An exact fit under the last-fit strategy also comes this way, and split() then
    // changes nothing.
    chosen->owner = owner;
    write_header(chosen->header, chosen->is_last ? mcb::last : mcb::middle, owner, chosen->size);
    split(*chosen, paragraphs);
    return chosen->segment();
}

Expected<std::uint16_t> MemoryArena::largest_free() {
    if (!coalesce()) {
        return DosError::memory_blocks_destroyed;
    }
    std::uint16_t largest = 0;
    // The list must outlive the loop: ranging over *blocks() would dangle.
    const auto list = blocks();
    for (const auto& block : *list) {
        if (block.is_free()) {
            largest = std::max(largest, block.size);
        }
    }
    return largest;
}

DosError MemoryArena::release(std::uint16_t segment) {
    if (!blocks()) {
        return DosError::memory_blocks_destroyed;
    }
    // Only the exact data segment of a block in the chain is accepted, so the write below always
    // hits a real header, one paragraph lower.
    if (!block_at(segment)) {
        return DosError::invalid_memory_block;
    }
    memory_.write16(at(std::uint16_t(segment - 1), mcb::owner), mcb::free_owner);
    coalesce();
    return DosError::none;
}

DosError MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs,
                             std::uint16_t& largest) {
    // After merging, all free space directly above the block is a single block, so looking at one
    // neighbour is enough.
    if (!coalesce()) {
        return DosError::memory_blocks_destroyed;
    }
    auto block = block_at(segment);
    if (!block) {
        return DosError::invalid_memory_block;
    }
    if (paragraphs > block->size) {
        const auto next =
            block->is_last ? std::nullopt : std::optional(read_header(std::uint16_t(block->end())));
        if (next && next->is_free()) {
            block->size = std::uint16_t(block->size + 1 + next->size);
            block->is_last = next->is_last;
            // The growth is stored before the request is known to fit. A block of 10h below a free
            // one of 20h becomes 31h; a request for 40h then fails, reports 31h in `largest`, and
            // the block keeps that size.
            write_header(block->header, block->is_last ? mcb::last : mcb::middle, block->owner,
                         block->size);
        }
        if (paragraphs > block->size) {
            largest = block->size;
            return DosError::insufficient_memory;
        }
    }
    split(*block, paragraphs);
    // The tail cut off by shrinking may lie just below another free block.
    coalesce();
    return DosError::none;
}

void MemoryArena::release_owned_by(std::uint16_t owner) {
    const auto chain = blocks();
    if (!chain) {
        return;
    }
    // Only owners change in this loop, so the copied chain stays valid until the merge at the end.
    // A damaged chain is left untouched, without an error.
    for (const auto& block : *chain) {
        if (block.owner == owner) {
            memory_.write16(at(block.header, mcb::owner), mcb::free_owner);
        }
    }
    coalesce();
}

void MemoryArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
    // Nothing is checked here: the segment must be the data segment of an existing block, or the
    // write lands in other memory.
    memory_.write16(at(std::uint16_t(segment - 1), mcb::owner), owner);
}

void MemoryArena::set_name(std::uint16_t segment, std::string_view name) {
    // Shorter names are padded with zeros and longer ones cut; a name that fills the field has no
    // zero after it.
    for (std::size_t i = 0; i < mcb::name_length; ++i) {
        memory_.write8(at(std::uint16_t(segment - 1), std::uint16_t(mcb::name + i)),
                       std::uint8_t(i < name.size() ? name[i] : 0));
    }
}

} // namespace pc::dos
