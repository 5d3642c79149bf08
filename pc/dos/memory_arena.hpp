#pragma once
// The DOS memory arena: memory control blocks in emulated memory from the first arena segment up
// to the top of conventional memory. Each block is a paragraph of header (signature 'M', or 'Z'
// for the last; owner PSP, 0 when free; size in paragraphs; from DOS 4 the owner's name at
// offset 8) followed by its paragraphs. The chain is read from memory every time, as DOS does,
// so a program that overwrites a header finds error 7 rather than a crash.
#include "pc/core/memory.hpp"
#include "pc/drives/dos_error.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace pc::dos {

namespace mcb {
inline constexpr std::uint16_t signature = 0x00;
inline constexpr std::uint16_t owner = 0x01;
inline constexpr std::uint16_t size = 0x03;
inline constexpr std::uint16_t name = 0x08;
inline constexpr std::size_t name_length = 8;
inline constexpr std::uint8_t middle = 'M';
inline constexpr std::uint8_t last = 'Z';
inline constexpr std::uint16_t free_owner = 0x0000;
// DOS's own blocks (buffers, file tables).
inline constexpr std::uint16_t system_owner = 0x0008;
} // namespace mcb

inline constexpr std::uint16_t paragraph_bytes = 16;

constexpr std::uint16_t paragraphs_for(std::size_t bytes) {
    return std::uint16_t((bytes + paragraph_bytes - 1) / paragraph_bytes);
}

enum class FitStrategy : std::uint16_t { first = 0, best = 1, last = 2 };

struct ArenaBlock {
    std::uint16_t header = 0; // the segment of the control block
    std::uint16_t owner = 0;
    std::uint16_t size = 0; // paragraphs after the header
    bool is_last = false;

    std::uint16_t segment() const { return std::uint16_t(header + 1); }
    std::uint32_t end() const { return std::uint32_t(header) + 1 + size; }
    bool is_free() const { return owner == mcb::free_owner; }
};

class MemoryArena {
  public:
    MemoryArena(Memory& memory, std::uint16_t first_header, std::uint16_t end_segment);

    // One free block over the whole arena.
    void reset();

    // The segment of a new block of `paragraphs` for `owner`; insufficient_memory when no free
    // block is large enough, memory_blocks_destroyed when the chain is broken.
    Expected<std::uint16_t> allocate(std::uint16_t paragraphs, std::uint16_t owner);
    Expected<std::uint16_t> largest_free();
    // The block whose first paragraph is `segment`.
    DosError release(std::uint16_t segment);
    // On insufficient_memory the block is made as large as it can be, as DOS 2 to 6 do, and
    // `largest` is that size.
    DosError resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);
    void release_owned_by(std::uint16_t owner);
    void set_owner(std::uint16_t segment, std::uint16_t owner);
    void set_name(std::uint16_t segment, std::string_view name);

    // The chain as it stands; nothing when it is broken.
    std::optional<std::vector<ArenaBlock>> blocks() const;
    std::optional<ArenaBlock> block_at(std::uint16_t segment) const;

    FitStrategy strategy() const { return strategy_; }
    void set_strategy(FitStrategy strategy) { strategy_ = strategy; }
    std::uint16_t end_segment() const { return end_; }
    std::uint16_t first_header() const { return first_; }

  private:
    void write_header(std::uint16_t header, std::uint8_t signature, std::uint16_t owner,
                      std::uint16_t size);
    ArenaBlock read_header(std::uint16_t header) const;
    bool coalesce();
    void split(const ArenaBlock& block, std::uint16_t keep);
    std::optional<ArenaBlock> choose(const std::vector<ArenaBlock>& blocks,
                                     std::uint16_t paragraphs) const;

    Memory& memory_;
    std::uint16_t first_;
    std::uint16_t end_;
    FitStrategy strategy_ = FitStrategy::first;
};

} // namespace pc::dos
