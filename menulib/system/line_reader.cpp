/*
 * Reads and walks text files line by line on DOS handles, and searches them for a text. The file
 * position is what links one call to the next: a function starts where the last one left the file.
 * The line functions read a byte at a time into a small block borrowed from the run time; to walk
 * backwards they read a byte and step back two. A line is taken to begin just after a CR, so the
 * LF of a CR LF pair counts as the first byte of the next line. The search reads whole blocks and
 * works on a copy of them.
 */
#include "menulib/system/line_reader.hpp"

#include "menulib/system/file_arguments.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace menulib {

namespace {

using file_arguments::count;
using file_arguments::given;
using file_arguments::ScratchBlock;

constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
// Ends the text for FREADLINE; the functions that move by lines look for the CR alone.
constexpr std::uint8_t end_of_text = 0x1A; // Ctrl-Z

constexpr std::uint16_t default_limit = 512;
// FREADLINE's block holds the limit and a byte more, and a block holds at most 65,535 bytes.
constexpr std::uint16_t longest_line_read = 0xFFFE;
constexpr std::uint16_t no_limit = 0;
// What -1 becomes as an unsigned 16-bit count.
constexpr std::uint16_t limit_minus_one = 0xFFFF;
// A limit of 0 lets FADVANCE, FBOL and FREWIND read this many bytes.
constexpr std::uint32_t widest_scan = 0x10000;
// Reading moves the position on by one, so two back is one byte further towards the start: after
// byte 9 is read the position is 10, and the step leads to byte 8.
constexpr std::uint32_t step_back_bytes = 2;

constexpr std::uint32_t search_block_bytes = 4096;
// Also the largest size that the 16-bit count of a single read can hold.
constexpr std::uint32_t largest_search_block = 0xFFFF;
constexpr std::int16_t escape_key = 27;

constexpr std::int32_t failed = -1;
// Besides a search without a match, this answers a missing handle, an empty text and a position at
// or past the end.
constexpr std::int32_t not_found = -2;
constexpr std::int32_t interrupted = -3;

constexpr std::array<host::NamedFunction<LineReader>, 9> line_functions{{
    {"FREADLINE", &LineReader::freadline, "nHandle, [nMax]",
     "the next line, without its CR LF; \"\" on an error"},
    {"FADVANCE", &LineReader::fadvance, "nHandle, [nMax]",
     "moves past the next CR; the new position, -1 on an error"},
    {"FBOL", &LineReader::fbol, "nHandle, [nMax]",
     "moves to the start of the current line; the position, -1 on an error"},
    {"FREWIND", &LineReader::frewind, "nHandle, [nMax]",
     "moves to the start of the line before; the position, -1 on an error"},
    {"FTOP", &LineReader::ftop, "nHandle", "moves to the start of the file; .T. or .F."},
    {"FBOT", &LineReader::fbot, "nHandle", "moves to the end of the file; .T. or .F."},
    {"FBOF", &LineReader::fbof, "nHandle", ".T. at the start of the file"},
    {"FEOF", &LineReader::feof, "nHandle", ".T. at or past the end of the file"},
    {"FLOCATE", &LineReader::flocate, "nHandle, cText, [lFold]",
     "finds cText from the position on; where it begins, or a negative code"},
}};
static_assert(host::all_library_names(line_functions));

// Keeps limit + 1, the size of FREADLINE's block, within 65,535: 0 and -1 both become 65,534,
// while a limit such as 80 is used as it stands.
std::uint16_t line_limit(const runtime::CallContext& call) {
    if (!given(call, 2)) {
        return default_limit;
    }
    const std::uint16_t limit = count(call, 2);
    return limit == no_limit || limit == limit_minus_one ? longest_line_read : limit;
}

// The result is 32 bits wide because 65,536 does not fit in the 16-bit argument. It is at least 1,
// which the countdown in previous_line relies on.
std::uint32_t scan_limit(const runtime::CallContext& call) {
    if (!given(call, 2)) {
        return default_limit;
    }
    const std::uint16_t limit = count(call, 2);
    return limit == no_limit ? widest_scan : limit;
}

// Looks before it takes a key, so that the search goes on when none is waiting. A waiting key is
// taken whether or not it is Esc.
bool escape_pressed(runtime::Terminal& terminal) {
    if (terminal.peek_key() == 0) {
        return false;
    }
    terminal.get_key();
    return terminal.last_key_code() == escape_key;
}

enum class Folding { none, to_upper, to_lower };

// A missing lFold differs from .F.: without it bytes are compared as they are, .T. raises the
// file's letters to upper case and .F. lowers them. The search text itself is not folded, so the
// caller has to pass it in the matching case.
Folding folding_of(const runtime::CallContext& call) {
    if (!given(call, 3)) {
        return Folding::none;
    }
    return call._parl(3) ? Folding::to_upper : Folding::to_lower;
}

// Only the ASCII letters change.
void fold(std::span<std::uint8_t> bytes, Folding folding) {
    // Upper and lower case ASCII letters differ in this one bit: 'a' is 0x61 and 'A' is 0x41.
    constexpr std::uint8_t case_bit = 0x20;
    if (folding == Folding::to_upper) {
        for (std::uint8_t& byte : bytes) {
            byte = byte >= 'a' && byte <= 'z' ? std::uint8_t(byte & ~case_bit) : byte;
        }
    } else if (folding == Folding::to_lower) {
        for (std::uint8_t& byte : bytes) {
            byte = byte >= 'A' && byte <= 'Z' ? std::uint8_t(byte | case_bit) : byte;
        }
    }
}

} // namespace

void LineReader::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the line reader", *this, line_functions);
}

// Has three outcomes: a byte with error 0, no byte with error 0 at the end of the file, and no
// byte with DOS's error code. Callers test the error first, then the byte. The position moves on
// by one when a byte was read.
LineReader::ByteRead LineReader::read_byte(std::uint16_t handle, guest::FarPtr into) {
    const guest::DosResult result = dos_.read(handle, into, 1);
    if (!result.ok()) {
        return {std::nullopt, result.error};
    }
    if (result.value == 0) {
        return {};
    }
    return {dos_.cpu().peek8(into.segment, into.offset), 0};
}

std::optional<std::uint32_t> LineReader::checked(const guest::SeekResult& result) {
    if (!result.ok()) {
        errors_.record(result.error);
        return std::nullopt;
    }
    return result.position;
}

// The argument has to be the file's current position, since the seek is relative to it. From 5 the
// step leads to 3; from 1 it would lead before the file, so it goes to 0 instead.
guest::SeekResult LineReader::step_back(std::uint16_t handle, std::uint32_t from) {
    if (from < step_back_bytes) {
        return dos_.seek(handle, 0, guest::SeekFrom::start);
    }
    return dos_.seek(handle, -std::int32_t(step_back_bytes), guest::SeekFrom::current);
}

void LineReader::freadline(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retc(std::string_view());
    }
    const std::uint16_t limit = line_limit(call);
    const ScratchBlock line(call.runtime(), std::uint32_t(limit) + 1);
    std::uint16_t kept = 0;
    // The limit counts bytes read, not characters kept: with a limit of 3, a line whose first byte
    // is the LF left by the line before gives at most two characters.
    for (std::uint32_t read = 0; read < limit; ++read) {
        const ByteRead next = read_byte(*handle, line.at(kept));
        if (next.error != 0) {
            errors_.record(next.error);
            return call._retc(std::string_view());
        }
        // The end of the file ends the line like a CR and is no error, so an empty result alone
        // does not tell an empty line from the end.
        if (!next.byte || *next.byte == carriage_return || *next.byte == end_of_text) {
            break;
        }
        // An LF is dropped by not advancing, and the next byte overwrites it. In "AB", CR, LF,
        // "CD", CR the first call stops at position 3, and the second reads the LF and returns
        // "CD".
        if (*next.byte != line_feed) {
            ++kept;
        }
    }
    call._retclen(line.at(), kept);
}

void LineReader::fadvance(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(failed);
    }
    const std::uint32_t limit = scan_limit(call);
    const ScratchBlock byte(call.runtime(), 1);
    for (std::uint32_t read = 0; read < limit; ++read) {
        const ByteRead next = read_byte(*handle, byte.at());
        if (next.error != 0) {
            errors_.record(next.error);
            return call._retnl(failed);
        }
        if (!next.byte || *next.byte == carriage_return) {
            break;
        }
    }
    // The position is asked of DOS after the loop, so the answer is the same whether a CR, the
    // limit or the end of the file stopped it. After a CR it is that of the LF, if there is one.
    const auto position = checked(dos_.seek(*handle, 0, guest::SeekFrom::current));
    call._retnl(position ? std::int32_t(*position) : failed);
}

// Walks back until the byte just read is a CR and returns the position after it, where the file
// then stands. In "AB", CR, LF, "CD" a start at 5 reads bytes 5, 4, 3 and 2, finds the CR at 2 and
// returns 3. When the limit runs out first, the position reached is returned.
std::int32_t LineReader::beginning_of_line(std::uint16_t handle, std::uint32_t limit,
                                           guest::FarPtr into) {
    auto position = checked(dos_.seek(handle, 0, guest::SeekFrom::current));
    for (std::uint32_t read = 0; position && read < limit; ++read) {
        const ByteRead next = read_byte(handle, into);
        if (next.error != 0 || !next.byte) {
            errors_.record(next.error); // library_error::no_bytes at the end of the file
            return failed;
        }
        ++*position;
        if (*next.byte == carriage_return) {
            return std::int32_t(*position);
        }
        // The byte read was the first or the second of the file.
        if (*position <= step_back_bytes) {
            return checked(dos_.seek(handle, 0, guest::SeekFrom::start)) ? 0 : failed;
        }
        // A failed seek leaves the position empty, which ends the loop and gives -1 below.
        position = checked(step_back(handle, *position));
    }
    return position ? std::int32_t(*position) : failed;
}

// Tells the caller whether to stop: a value is the final result, -1 after a failed seek or 0 at
// the start of the file, and nullopt means go on. The position has to hold a value on entry.
std::optional<std::int32_t> LineReader::stepped_back(std::uint16_t handle,
                                                     std::optional<std::uint32_t>& position) {
    position = checked(step_back(handle, *position));
    if (!position) {
        return failed;
    }
    return *position == 0 ? std::optional<std::int32_t>(0) : std::nullopt;
}

// An empty result means a read error, already recorded. At the end of the file the answer is false
// and the position stays, so the caller's count keeps in step with DOS.
std::optional<bool> LineReader::read_carriage_return(std::uint16_t handle, guest::FarPtr into,
                                                     std::uint32_t& position) {
    const ByteRead next = read_byte(handle, into);
    if (next.error != 0) {
        errors_.record(next.error);
        return std::nullopt;
    }
    if (next.byte) {
        ++position;
    }
    return next.byte == carriage_return;
}

// Goes back over two CRs, the one that ends the line before and the one that precedes that line.
// In "AB", CR, LF, "CD", CR, LF a start at the end, 8, steps to 6 and finds the CR there, then
// walks back to the CR at 2 and returns 3. Both loops draw on the same limit.
std::int32_t LineReader::previous_line(std::uint16_t handle, std::uint32_t limit,
                                       guest::FarPtr into) {
    auto position = checked(dos_.seek(handle, 0, guest::SeekFrom::current));
    if (!position || *position == 0) {
        return position ? 0 : failed;
    }
    std::uint32_t left = limit;
    // First the CR at or before the current byte; a byte missing at the end of the file is
    // not one.
    for (;;) {
        if (left == 0) {
            return std::int32_t(*position);
        }
        const auto carriage_return_read = read_carriage_return(handle, into, *position);
        if (!carriage_return_read) {
            return failed;
        }
        if (*carriage_return_read) {
            break;
        }
        if (const auto stop = stepped_back(handle, position)) {
            return *stop;
        }
        --left;
    }
    // Then the CR before it, just after which the line before begins.
    for (;;) {
        // The step comes before the read here, because the file stands just after the CR found
        // above and reading on would lead forwards.
        if (const auto stop = stepped_back(handle, position)) {
            return *stop;
        }
        const auto carriage_return_read = read_carriage_return(handle, into, *position);
        if (!carriage_return_read) {
            return failed;
        }
        // At least 1 is left on entry to this loop, so the countdown reaches 0 without wrapping
        // round.
        if (*carriage_return_read || --left == 0) {
            return std::int32_t(*position);
        }
    }
}

void LineReader::fbol(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(failed);
    }
    const ScratchBlock byte(call.runtime(), 1);
    call._retnl(beginning_of_line(*handle, scan_limit(call), byte.at()));
}

void LineReader::frewind(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    if (!handle) {
        return call._retnl(failed);
    }
    const ScratchBlock byte(call.runtime(), 1);
    call._retnl(previous_line(*handle, scan_limit(call), byte.at()));
}

void LineReader::move_to(runtime::CallContext& call, guest::SeekFrom from) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    // Success is judged by whether there is a position, not by its value, so arriving at 0 still
    // gives .T.; without a handle no seek is made.
    call._retl(handle && checked(dos_.seek(*handle, 0, from)));
}

void LineReader::ftop(runtime::CallContext& call) {
    move_to(call, guest::SeekFrom::start);
}

void LineReader::fbot(runtime::CallContext& call) {
    move_to(call, guest::SeekFrom::end);
}

void LineReader::fbof(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    const auto position =
        handle ? checked(dos_.seek(*handle, 0, guest::SeekFrom::current)) : std::nullopt;
    // An empty position is not equal to 0, so a missing handle or a failed seek gives .F.
    call._retl(position == 0u);
}

void LineReader::feof(runtime::CallContext& call) {
    const auto handle = file_arguments::clear_and_take_handle(call, errors_);
    const auto position =
        handle ? checked(dos_.seek(*handle, 0, guest::SeekFrom::current)) : std::nullopt;
    if (!position) {
        return call._retl(false);
    }
    // Only the first request counts: the others cannot fail on a handle that answered it.
    const guest::SeekResult end = dos_.seek(*handle, 0, guest::SeekFrom::end);
    // Puts the file back where it was; without this the question itself would move it to the end.
    dos_.seek(*handle, std::int32_t(*position), guest::SeekFrom::start);
    call._retl(*position >= end.position);
}

// Finds the length by seeking to the end, then returns the file to the given position. If either
// seek fails there is no length, and the error is recorded.
std::optional<std::uint32_t> LineReader::length(std::uint16_t handle, std::uint32_t position) {
    const auto end = checked(dos_.seek(handle, 0, guest::SeekFrom::end));
    if (!end || !checked(dos_.seek(handle, std::int32_t(position), guest::SeekFrom::start))) {
        return std::nullopt;
    }
    return end;
}

void LineReader::flocate(runtime::CallContext& call) {
    errors_.clear();
    // The search reads through the run time's file layer, which has an error value of its own; it
    // is cleared here because locate copies it when a read falls short.
    call.runtime().files().clear_last_error();
    const auto handle = file_arguments::handle(call, 1, errors_);
    call._retnl(handle ? locate(call, *handle) : not_found);
}

std::int32_t LineReader::locate(runtime::CallContext& call, std::uint16_t handle) {
    const std::string text = call.text_argument(2);
    const auto start = checked(dos_.seek(handle, 0, guest::SeekFrom::current));
    const auto end = start ? length(handle, *start) : std::nullopt;
    if (!end || *start >= *end || text.empty()) {
        return not_found;
    }
    // A long text gets a longer block, so that each step searches more new bytes than kept ones.
    const std::uint32_t block_size =
        text.size() < search_block_bytes
            ? search_block_bytes
            : std::min<std::uint32_t>(std::uint32_t(text.size()) + search_block_bytes,
                                      largest_search_block);
    runtime::Runtime& runtime = call.runtime();
    const ScratchBlock block(runtime, block_size);
    // Room for the bytes kept from the step before and one full block, the most that is in use at
    // a time.
    search_copy_.resize(text.size() + block_size);
    const Folding folding = folding_of(call);
    const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end());
    // With no match or after Esc the caller finds the file where it was before the search.
    const auto back_to_start = [&](std::int32_t result) {
        dos_.seek(handle, std::int32_t(*start), guest::SeekFrom::start);
        return result;
    };

    // Each block read is searched behind the last text's length of bytes before it, kept from
    // the step before rather than read again: every step moves on by a whole block, however long
    // the text, and finds what blocks overlapping by the text's length would.
    const std::size_t kept_bytes = text.size();
    std::size_t window = 0;              // bytes of search_copy_ in use
    std::uint32_t window_start = *start; // the file position of search_copy_'s first byte
    std::uint32_t position = *start;     // where the next block is read
    for (;;) {
        // At least 1, because the position is below the end on entry and is checked again at the
        // bottom of the loop. The end was measured beforehand, so a shorter read counts as a
        // failure.
        const std::uint32_t size = std::min(block_size, *end - position);
        if (runtime.files().read(handle, block.at(), std::uint16_t(size)) < size) {
            errors_.set(runtime.files().last_error());
            return failed;
        }
        if (escape_pressed(runtime.terminal())) {
            return back_to_start(interrupted);
        }
        // Folding covers the new bytes alone; the kept ones in front were folded in the step
        // before.
        const std::span<std::uint8_t> fresh(search_copy_.data() + window, size);
        runtime.cpu().read_block(block.at(), fresh);
        fold(fresh, folding);
        window += size;
        position += size;
        // Compared as char, the type of the search text, so that bytes from 0x80 up match whether
        // or not char is signed.
        const auto* first = reinterpret_cast<const char*>(search_copy_.data());
        const auto* last = first + window;
        if (const auto* match = std::search(first, last, searcher); match != last) {
            // With a text of 3 bytes and a start at 0, the second window begins at 4096 - 3 =
            // 4093, so a match at index 1 lies at 4094, across the two blocks. The file is left on
            // the first byte of the match.
            const auto found = std::int32_t(window_start + std::uint32_t(match - first));
            dos_.seek(handle, found, guest::SeekFrom::start);
            return found;
        }
        if (position >= *end) {
            return back_to_start(not_found);
        }
        const std::size_t kept = std::min(kept_bytes, window);
        // The ranges can overlap, hence memmove: with a text of 5,000 bytes and a window of 9,096,
        // bytes from 4,096 on move to 0. A whole match inside the kept bytes would have ended the
        // search already, so none is found late.
        std::memmove(search_copy_.data(), search_copy_.data() + window - kept, kept);
        window_start += std::uint32_t(window - kept);
        window = kept;
    }
}

} // namespace menulib
