#pragma once
// The line reader: FREADLINE, FADVANCE, FBOL, FREWIND, FTOP, FBOT, FBOF, FEOF and FLOCATE treat
// a file opened with FOPEN as lines ended by CR, to be paged forwards and backwards. They keep
// no buffer and no position: the only position is the handle's DOS file pointer, which FSEEK,
// FTELL and FREAD move too. All but FLOCATE read one byte per DOS call; FLOCATE reads blocks
// through the run time's own read routine and looks for Esc once a block.
#include "guest/dos_calls.hpp"
#include "menulib/system/error_recorder.hpp"
#include "runtime/extend.hpp"
#include "runtime/symbol_table.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace menulib {

class LineReader {
  public:
    LineReader(guest::Processor& cpu, ErrorRecorder& errors) : dos_(cpu), errors_(errors) {}

    void bind(runtime::SymbolTable& symbols);

    void freadline(runtime::CallContext& call);
    void fadvance(runtime::CallContext& call);
    void fbol(runtime::CallContext& call);
    void frewind(runtime::CallContext& call);
    void ftop(runtime::CallContext& call);
    void fbot(runtime::CallContext& call);
    void fbof(runtime::CallContext& call);
    void feof(runtime::CallContext& call);
    void flocate(runtime::CallContext& call);

  private:
    // One byte read at the pointer: the byte, none at the end of the file, or DOS's error.
    struct ByteRead {
        std::optional<std::uint8_t> byte;
        std::uint16_t error = 0;
    };
    ByteRead read_byte(std::uint16_t handle, guest::FarPtr into);
    // Reads the byte at the pointer, keeping `position` after it: whether it was a CR (a byte
    // missing at the end of the file is not), or nothing on a DOS error, recorded.
    std::optional<bool> read_carriage_return(std::uint16_t handle, guest::FarPtr into,
                                             std::uint32_t& position);
    // The positions FBOL and FREWIND return; -1 with the error recorded.
    std::int32_t beginning_of_line(std::uint16_t handle, std::uint32_t limit, guest::FarPtr into);
    std::int32_t previous_line(std::uint16_t handle, std::uint32_t limit, guest::FarPtr into);
    // The pointer moved back two bytes from `from`, where it is; no further than the start.
    guest::SeekResult step_back(std::uint16_t handle, std::uint32_t from);
    // Steps back from `position` and keeps the new one; what FREWIND returns when that ends it
    // (-1 on a DOS error, 0 at the start of the file).
    std::optional<std::int32_t> stepped_back(std::uint16_t handle,
                                             std::optional<std::uint32_t>& position);
    // The position after a move, or nothing with the error recorded.
    std::optional<std::uint32_t> checked(const guest::SeekResult& result);
    // FTOP and FBOT: .T. once the pointer is at the start or the end.
    void move_to(runtime::CallContext& call, guest::SeekFrom from);
    std::int32_t locate(runtime::CallContext& call, std::uint16_t handle);
    // The file's length, the pointer left where it was.
    std::optional<std::uint32_t> length(std::uint16_t handle, std::uint32_t position);

    guest::Dos dos_;
    ErrorRecorder& errors_;
    // FLOCATE's block, as the search sees it on the host side.
    std::vector<std::uint8_t> search_copy_;
};

} // namespace menulib
