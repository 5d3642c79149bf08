#pragma once
// How the file and disk functions read their arguments and borrow memory from the run time.
//
// A handle that is missing or not a number is refused before any DOS call, so that a
// forgotten handle never reads, writes or closes standard input. Counts are unsigned 16-bit
// values (40,000 comes through the extend interface as -25,536).
#include "menulib/host/function_table.hpp"
#include "menulib/system/error_recorder.hpp"
#include "runtime/runtime.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace menulib::file_arguments {

inline bool is_number(const runtime::CallContext& call, int n) {
    return (call._parinfo(n) & ~runtime::type_code::by_reference) == runtime::type_code::numeric;
}

// The handle of argument n; without one the last-error value is set to DOS's invalid handle.
inline std::optional<std::uint16_t> handle(const runtime::CallContext& call, int n,
                                           ErrorRecorder& errors) {
    if (!is_number(call, n)) {
        errors.set(guest::dos_error::invalid_handle);
        return std::nullopt;
    }
    return std::uint16_t(call._parni(n));
}

// What every function with a handle does first: the last-error value cleared, the handle of
// argument 1 read.
inline std::optional<std::uint16_t> clear_and_take_handle(const runtime::CallContext& call,
                                                          ErrorRecorder& errors) {
    errors.clear();
    return handle(call, 1, errors);
}

inline std::uint16_t count(const runtime::CallContext& call, int n) {
    return std::uint16_t(call._parni(n));
}

inline bool given(const runtime::CallContext& call, int n) {
    return host::argument_count(call) >= n;
}

// A block of the run time's allocator for the length of a call.
class ScratchBlock {
  public:
    ScratchBlock(runtime::Runtime& runtime, std::uint32_t bytes)
        : allocator_(runtime.allocator()), at_(allocator_.allocate(bytes)) {}
    // The text with a NUL after it.
    ScratchBlock(runtime::Runtime& runtime, std::string_view text)
        : allocator_(runtime.allocator()), at_(runtime.copy_to_block(text)) {}
    ~ScratchBlock() { allocator_.release(at_); }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    guest::FarPtr at(std::uint16_t offset = 0) const { return at_.plus(offset); }

  private:
    runtime::Allocator& allocator_;
    guest::FarPtr at_;
};

} // namespace menulib::file_arguments
