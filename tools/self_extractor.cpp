/*
 * Makes a DOS program with a ZIP archive joined to its end, all in memory. build_self_extractor()
 * takes the stub from dos_program_stub(), appends the output of build_zip() and has
 * shift_zip_offsets() correct the result. The correction is needed because libarchive counts
 * offsets from the start of the ZIP, while the finished file is read from the start of the
 * program. Failures of libarchive and unexpected ZIP records end in exceptions, so no partial
 * result is returned.
 */
#include "tools/self_extractor.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace tools {
namespace {

// ZIP record signatures and field offsets (PKWARE APPNOTE.TXT, sections 4.3.12 and 4.3.16).
constexpr std::uint32_t central_header_signature = 0x02014b50;
constexpr std::uint32_t end_of_central_directory_signature = 0x06054b50;
// Size of the end record without a comment, the least it can take.
constexpr std::size_t end_record_size = 22;
constexpr std::size_t end_entry_count = 10;
constexpr std::size_t end_directory_offset = 16;
constexpr std::size_t central_header_size = 46;
constexpr std::size_t central_name_length = 28;
constexpr std::size_t central_extra_length = 30;
constexpr std::size_t central_comment_length = 32;
constexpr std::size_t central_local_header_offset = 42;
// In a 32-bit field this value means that the real one is in a ZIP64 record, so adding to it would
// make a wrong offset.
constexpr std::uint32_t zip64_marker = 0xFFFFFFFF;

// Low byte first, as ZIP stores numbers: 50h 4Bh reads as 4B50h. at() throws std::out_of_range
// when a damaged length or offset leads past the end.
std::uint32_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

void write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Low byte first; bits above the 16th are dropped, so callers must keep `value` below 65536.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Adds `shift` to the offsets of the ZIP's central directory and of every local header in it
// (what "zip -A" does). The ZIP must be a plain one, as build_zip() writes it.
void shift_zip_offsets(std::vector<std::uint8_t>& zip, std::size_t start, std::uint32_t shift) {
    // Searches backwards from the last place where the record fits. Without an archive comment it
    // is found at once. Reaching `start` also ends the loop, so the signature is tested once more
    // below.
    std::size_t end = zip.size() - end_record_size;
    while (end > start && read32(zip, end) != end_of_central_directory_signature) {
        --end;
    }
    const std::uint32_t directory = read32(zip, end + end_directory_offset);
    const std::uint32_t entries = read16(zip, end + end_entry_count);
    if (read32(zip, end) != end_of_central_directory_signature || directory == zip64_marker) {
        throw std::runtime_error("unexpected ZIP layout");
    }
    write32(zip, end + end_directory_offset, directory + shift);
    // `directory` still holds the old offset, counted from the ZIP's own start, so adding `start`
    // finds the first header in the joined file.
    std::size_t header = start + directory;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t local = read32(zip, header + central_local_header_offset);
        if (read32(zip, header) != central_header_signature || local == zip64_marker) {
            throw std::runtime_error("unexpected ZIP layout");
        }
        write32(zip, header + central_local_header_offset, local + shift);
        // Central headers vary in length: 46 fixed bytes, then name, extra field and comment. With
        // a 12-character name and no other parts the next one is 58 bytes on.
        header += central_header_size + read16(zip, header + central_name_length) +
                  read16(zip, header + central_extra_length) +
                  read16(zip, header + central_comment_length);
    }
}

struct WriterDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// libarchive hands over its output here. `client` is the vector given to archive_write_open(), and
// returning the full size reports that everything was taken.
la_ssize_t append_to_vector(struct archive*, void* client, const void* data, std::size_t size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(client);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return static_cast<la_ssize_t>(size);
}

void check(struct archive* writer, int status) {
    // Warnings pass; only the more negative codes, ARCHIVE_FAILED and ARCHIVE_FATAL, throw.
    // libarchive may have no message to give, hence the fallback.
    if (status < ARCHIVE_WARN) {
        const char* message = archive_error_string(writer);
        throw std::runtime_error(std::string("libarchive: ") + (message ? message : "failed"));
    }
}

} // namespace

std::vector<std::uint8_t> build_zip(std::span<const ArchiveMember> members, std::time_t time) {
    // Declared before the writer so that it is destroyed after it: freeing a writer that is still
    // open, as after an exception, can still append to this vector.
    std::vector<std::uint8_t> out;
    std::unique_ptr<struct archive, WriterDeleter> writer(archive_write_new());
    if (!writer) {
        throw std::runtime_error("libarchive: out of memory");
    }
    struct archive* a = writer.get();
    check(a, archive_write_set_format_zip(a));
    check(a, archive_write_set_options(a, "zip:compression=deflate"));
    // Zero turns blocking off. Otherwise the last block would be padded with zeros, and the ZIP
    // would no longer finish with its end record.
    check(a, archive_write_set_bytes_per_block(a, 0));
    check(a, archive_write_open(a, &out, nullptr, append_to_vector, nullptr));
    for (const ArchiveMember& member : members) {
        std::unique_ptr<struct archive_entry, EntryDeleter> entry(archive_entry_new());
        // The final slash alone decides between folder and file. A folder is expected to have
        // empty contents.
        const bool folder = member.path.ends_with('/');
        archive_entry_set_pathname(entry.get(), member.path.c_str());
        archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.contents.size()));
        archive_entry_set_mtime(entry.get(), time, 0);
        check(a, archive_write_header(a, entry.get()));
        if (!member.contents.empty()) {
            const la_ssize_t written =
                archive_write_data(a, member.contents.data(), member.contents.size());
            // archive_write_data() returns a byte count or a negative status. Only the status goes
            // to check(), as a large count cast to int could look like an error.
            check(a, written < 0 ? static_cast<int>(written) : ARCHIVE_OK);
        }
    }
    // Closing writes the central directory and the end record, so it must come before the return.
    // Left to the deleter, it would be too late for the result, and its status would be lost.
    check(a, archive_write_close(a));
    return out;
}

// Returns a whole EXE file: a 32-byte header, 14 bytes of code and the 53-byte message, 99 in all.
// The message directly follows the code, so the address loaded into DX (0Eh) is the code's length
// and must change with it. The '$' ends the text for DOS function 09h.
std::vector<std::uint8_t> dos_program_stub() {
    // The program, loaded at CS:0000:
    //   push cs / pop ds; mov dx, message; mov ah, 09h; int 21h   (print the message)
    //   mov ax, 4C01h; int 21h                                      (end, exit code 1)
    constexpr std::uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                     0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    constexpr std::string_view message = "WENK module archive: unpack it with the installer.\r\n$";
    constexpr std::size_t header_paragraphs = 2;
    constexpr std::size_t paragraph = 16;
    constexpr std::size_t page = 512;
    constexpr std::size_t stack_bytes = 256;

    constexpr std::size_t header_size = header_paragraphs * paragraph;
    const std::size_t image = header_size + sizeof code + message.size();
    std::vector<std::uint8_t> stub(image, 0);
    std::copy(std::begin(code), std::end(code), stub.begin() + header_size);
    std::copy(message.begin(), message.end(),
              stub.begin() + static_cast<std::ptrdiff_t>(header_size + sizeof code));
    // Rounded up so that the stack begins past the last byte: 67 bytes of code and message take 5
    // paragraphs.
    const std::size_t module_paragraphs = (image - header_size + paragraph - 1) / paragraph;
    // MZ header (Ralf Brown's interrupt list, table 01594 "EXE file header").
    stub[0] = 'M';
    stub[1] = 'Z';
    // These two fields give the length of the stub alone, 99 bytes in 1 page, so DOS doesn't load
    // the ZIP that gets appended.
    put16(stub, 0x02, image % page);              // bytes in the last page
    put16(stub, 0x04, (image + page - 1) / page); // pages in the file image
    put16(stub, 0x06, 0);                         // relocations
    put16(stub, 0x08, header_paragraphs);         // header size in paragraphs
    put16(stub, 0x0A, stack_bytes / paragraph);   // least memory beyond the image
    put16(stub, 0x0C, 0xFFFF);                    // most memory beyond the image
    put16(stub, 0x0E, module_paragraphs);         // SS, relative to the load module
    put16(stub, 0x10, stack_bytes);               // SP
    put16(stub, 0x14, 0);                         // IP
    put16(stub, 0x16, 0);                         // CS
    put16(stub, 0x18, 0x1C);                      // relocation table offset
    return stub;
}

std::vector<std::uint8_t> build_self_extractor(std::span<const ArchiveMember> members,
                                               std::time_t time) {
    std::vector<std::uint8_t> program = dos_program_stub();
    // Taken before the ZIP is appended, because it is both where the ZIP starts and the amount
    // added to its offsets: a local header at 0 moves to 99.
    const std::size_t stub_size = program.size();
    const std::vector<std::uint8_t> zip = build_zip(members, time);
    program.insert(program.end(), zip.begin(), zip.end());
    shift_zip_offsets(program, stub_size, static_cast<std::uint32_t>(stub_size));
    return program;
}

} // namespace tools
