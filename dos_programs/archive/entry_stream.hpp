#pragma once
// The data of one archive entry, read in chunks by the extractor.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pc::archive {

class EntryStream {
  public:
    virtual ~EntryStream() = default;
    // Fills the buffer as far as the data go. Returns the number of bytes, 0 once the data have
    // ended and were found complete, or nullopt when they cannot be read on (error() says why).
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
    // Why the last read() failed, in a few words.
    virtual std::string error() const = 0;
    // Whether the last read() failed because the reader does not know the entry's
    // compression method (rather than finding the data damaged).
    virtual bool unsupported() const = 0;
};

} // namespace pc::archive
