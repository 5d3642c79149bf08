#pragma once
// A block of the run time's allocator for the length of one call: a buffer, or a text with a
// NUL after it, that a DOS call reaches in emulated memory.
#include "runtime/runtime.hpp"

#include <cstdint>
#include <string_view>

namespace runtime {

class ScratchBlock {
  public:
    ScratchBlock(Runtime& runtime, std::uint32_t bytes)
        : runtime_(runtime), at_(runtime.allocator().allocate(bytes)) {}
    ScratchBlock(Runtime& runtime, std::string_view text)
        : runtime_(runtime), at_(runtime.copy_to_block(text)) {}
    ~ScratchBlock() { runtime_.allocator().release(at_); }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    guest::FarPtr at(std::uint16_t offset = 0) const { return at_.plus(offset); }

  private:
    Runtime& runtime_;
    guest::FarPtr at_;
};

} // namespace runtime
