/*
 * Moves whole files between strings and DOS, a piece at a time through one buffer block that the
 * processor's memory holds. Once a handle is open it is closed even when a transfer fails, and an
 * error of the transfer is the one reported.
 */
#include "runtime/dos_files.hpp"

#include "guest/dos_calls.hpp"
#include "runtime/runtime.hpp"
#include "runtime/scratch_block.hpp"

#include <algorithm>

namespace runtime {

namespace {

constexpr std::uint16_t transfer_bytes = 0x4000;

} // namespace

FileContents read_dos_file(Runtime& runtime, std::string_view path, std::size_t limit) {
    guest::Dos dos(runtime.cpu());
    const ScratchBlock name(runtime, path);
    const guest::DosResult opened = dos.open(name.at(), guest::dos_value::open_read_only);
    if (!opened.ok()) {
        return {{}, opened.error};
    }
    const ScratchBlock buffer(runtime, transfer_bytes);
    FileContents contents;
    while (contents.bytes.size() < limit) {
        // The last piece is cut so that the result does not exceed `limit`.
        const auto wanted =
            std::uint16_t(std::min<std::size_t>(transfer_bytes, limit - contents.bytes.size()));
        const guest::DosResult read = dos.read(opened.value, buffer.at(), wanted);
        if (!read.ok()) {
            // What was read before the failure stays in `bytes`, so callers must look at the error
            // too.
            contents.error = read.error;
            break;
        }
        contents.bytes += runtime.read_block(buffer.at(), read.value);
        // A short count means the end of the file. A file of exactly 0x4000 bytes, under a larger
        // limit, takes a second read that gives 0.
        if (read.value < wanted) {
            break;
        }
    }
    dos.close(opened.value);
    return contents;
}

std::uint16_t write_dos_file(Runtime& runtime, std::string_view path, std::string_view bytes) {
    guest::Dos dos(runtime.cpu());
    const ScratchBlock name(runtime, path);
    const guest::DosResult created = dos.create(name.at());
    if (!created.ok()) {
        return created.error;
    }
    const ScratchBlock buffer(runtime, transfer_bytes);
    std::uint16_t error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0; done += transfer_bytes) {
        const std::string_view piece = bytes.substr(done, transfer_bytes);
        runtime.cpu().write_block(
            buffer.at(), {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
        const guest::DosResult written =
            dos.write(created.value, buffer.at(), std::uint16_t(piece.size()));
        // DOS reports a full disk as a successful write with a short count, so the count is
        // compared as well.
        error = !written.ok()                  ? written.error
                : written.value < piece.size() ? guest::dos_error::write_fault
                                               : 0;
    }
    const guest::DosResult closed = dos.close(created.value);
    return error != 0 ? error : closed.error;
}

} // namespace runtime
