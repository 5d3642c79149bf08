/*
 * Turns calls from the run time into DOS handle calls and turns the results back into return
 * values. A function clears the shared last-error value, takes its handle or file name from the
 * call, makes its DOS request and records the error if one comes back. FERROR alone leaves the
 * value as it is, so a program has to ask for it before the next file function clears it. The file
 * position is kept by DOS, not here, and moves with the reads, writes and seeks made on the
 * handle.
 */
#include "menulib/system/file_functions.hpp"

#include "menulib/system/file_arguments.hpp"

#include <algorithm>
#include <array>

namespace menulib {

namespace {

using file_arguments::count;
using file_arguments::given;

constexpr std::uint8_t default_open_mode = guest::dos_value::open_read_write;
// FREADSTR's block holds the bytes and a NUL, and a block holds at most 65,535 bytes.
constexpr std::uint16_t unreadable_count = 0xFFFF;
// Stands in for a handle or a position; the transfer functions return 0 or an empty string on an
// error, and FCLOSE .F.
constexpr std::int32_t failed = -1;

// The array's size has to grow with the list: with a smaller number the table does not compile,
// and with a larger one empty entries follow the last function.
constexpr std::array<host::NamedFunction<FileFunctions>, 9> file_functions{{
    {"FOPEN", &FileFunctions::fopen, "cFile, [nMode]", "opens the file; its handle, or -1"},
    {"FCREATE", &FileFunctions::fcreate, "cFile, [nAttr]", "creates the file; its handle, or -1"},
    {"FCLOSE", &FileFunctions::fclose, "nHandle", "closes the file; .T. or .F."},
    {"FREAD", &FileFunctions::fread, "nHandle, @cBuffer, [nBytes]",
     "reads into cBuffer; the bytes read"},
    {"FREADSTR", &FileFunctions::freadstr, "nHandle, nBytes", "the bytes read, as a string"},
    {"FWRITE", &FileFunctions::fwrite, "nHandle, cBuffer, [nBytes]",
     "writes cBuffer; the bytes written"},
    {"FSEEK", &FileFunctions::fseek, "nHandle, nOffset, [nOrigin]",
     "moves the file position; the new position"},
    {"FTELL", &FileFunctions::ftell, "nHandle", "the file position"},
    {"FERROR", &FileFunctions::ferror, "", "the last-error value of the file and disk functions"},
}};
static_assert(host::all_library_names(file_functions));

// The count of FREAD and FWRITE: the buffer's length, or the count asked when it is smaller.
std::uint16_t transfer_count(const runtime::CallContext& call, std::uint16_t buffer_length) {
    // A count above the buffer's length is cut to it, so that DOS stays inside the caller's
    // string: 600 asked with a buffer of 512 gives 512, and -1, taken as 65,535, means the whole
    // buffer.
    return given(call, 3) ? std::min(buffer_length, count(call, 3)) : buffer_length;
}

} // namespace

void FileFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the file functions", *this, file_functions);
}

void FileFunctions::return_handle(runtime::CallContext& call, const guest::DosResult& result) {
    if (!result.ok()) {
        errors_.record(result.error);
        return call._retnl(failed);
    }
    call._retnl(result.value);
}

void FileFunctions::return_position(runtime::CallContext& call, const guest::SeekResult& result) {
    if (!result.ok()) {
        errors_.record(result.error);
        return call._retnl(failed);
    }
    call._retnl(std::int32_t(result.position));
}

void FileFunctions::fopen(runtime::CallContext& call) {
    errors_.clear();
    const guest::FarPtr name = call._parc(1);
    const auto mode = given(call, 2) ? std::uint8_t(call._parni(2)) : default_open_mode;
    return_handle(call, dos_.open(name, mode));
}

void FileFunctions::fcreate(runtime::CallContext& call) {
    errors_.clear();
    const guest::FarPtr name = call._parc(1);
    const std::uint16_t attributes =
        given(call, 2) ? count(call, 2) : std::uint16_t(guest::file_attribute::normal);
    return_handle(call, dos_.create(name, attributes));
}

void FileFunctions::fclose(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retl(false);
    }
    const guest::DosResult result = dos_.close(*handle);
    if (!result.ok()) {
        errors_.record(result.error);
    }
    call._retl(result.ok());
}

void FileFunctions::fread(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(0);
    }
    // The caller's own storage, filled in place; its length never changes.
    const guest::FarPtr buffer = call._parc(2);
    // When fewer bytes come than the buffer holds, the rest of it keeps its old characters, so the
    // caller has to go by the returned count. At the end of the file that count is 0 with no error
    // recorded, which sets it apart from a failed read.
    const guest::DosResult result =
        dos_.read(*handle, buffer, transfer_count(call, call._parclen(2)));
    if (!result.ok()) {
        errors_.record(result.error);
        return call._retnl(0);
    }
    call._retnl(result.value);
}

void FileFunctions::freadstr(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    const std::uint16_t wanted = count(call, 2);
    if (!handle || wanted == unreadable_count) {
        return call._retc(std::string_view());
    }
    runtime::Runtime& runtime = call.runtime();
    const guest::FarPtr block = runtime.allocator().allocate(std::uint32_t(wanted) + 1);
    const guest::DosResult result = dos_.read(*handle, block, wanted);
    // DOS counts a short read, even one of 0 bytes, as a success; here it becomes an error, since
    // the result is all the bytes asked for or nothing. With 100 asked and 60 left, the caller
    // gets "" and read_fault.
    std::optional<std::uint16_t> error;
    if (!result.ok()) {
        error = result.error;
    } else if (result.value == 0) {
        error = library_error::no_bytes;
    } else if (result.value < wanted) {
        error = library_error::read_fault;
    }
    // The block has to be released on this path; on success it goes to _retc_block instead and is
    // not released here.
    if (error) {
        runtime.allocator().release(block);
        errors_.record(*error);
        return call._retc(std::string_view());
    }
    // The extra byte allocated above takes this NUL. Its offset is the plain count, which relies
    // on the block starting at offset 0 of its segment.
    runtime.cpu().poke8(block.segment, wanted, 0);
    call._retc_block(block, wanted);
}

void FileFunctions::fwrite(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(0);
    }
    const guest::FarPtr buffer = call._parc(2);
    const std::uint16_t wanted = transfer_count(call, call._parclen(2));
    const guest::DosResult result = dos_.write(*handle, buffer, wanted);
    if (!result.ok()) {
        errors_.record(result.error);
        return call._retnl(0);
    }
    // DOS reports a full disk as a success with a smaller count, so the shortfall is found by
    // comparing. The bytes that did get written are still returned.
    if (result.value < wanted) {
        errors_.record(library_error::write_fault);
    }
    call._retnl(result.value);
}

void FileFunctions::fseek(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(failed);
    }
    const auto origin =
        given(call, 3) ? guest::SeekFrom(std::uint8_t(call._parni(3))) : guest::SeekFrom::start;
    return_position(call, dos_.seek(*handle, call._parnl(2), origin));
}

void FileFunctions::ftell(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(failed);
    }
    // Moving by 0 bytes from the current position leaves the file where it is and makes DOS report
    // the position.
    return_position(call, dos_.seek(*handle, 0, guest::SeekFrom::current));
}

void FileFunctions::ferror(runtime::CallContext& call) {
    call._retnl(errors_.last_error());
}

} // namespace menulib
