/*
 * Turns the bytes of a DOS program file into a plan for loading it, without touching the machine's
 * memory. A file with the .EXE signature has its header checked before the image, relocations and
 * start registers are taken from it; any other file is one plain image. No plan comes back for a
 * file that is empty or whose header does not fit it.
 */
#include "pc/x86/executable.hpp"

namespace pc::x86 {

namespace {

constexpr std::size_t page_bytes = 512;
constexpr std::size_t paragraph_bytes = 16;
// Long enough for every field read below, the last of which ends at 0x19.
constexpr std::size_t smallest_header = 0x1C;

// The .EXE header's fields.
namespace field {
constexpr std::size_t last_page_bytes = 0x02;
constexpr std::size_t pages = 0x04;
constexpr std::size_t relocation_count = 0x06;
constexpr std::size_t header_paragraphs = 0x08;
constexpr std::size_t minimum_allocation = 0x0A;
constexpr std::size_t maximum_allocation = 0x0C;
constexpr std::size_t initial_ss = 0x0E;
constexpr std::size_t initial_sp = 0x10;
constexpr std::size_t initial_ip = 0x14;
constexpr std::size_t initial_cs = 0x16;
constexpr std::size_t relocation_table = 0x18;
} // namespace field

// Reads a little-endian word without a bounds check: the caller must know that `at` + 1 is inside.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

bool is_exe(std::span<const std::uint8_t> file) {
    // Either order of the signature's letters, as DOS accepts.
    return file.size() >= 2 &&
           ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
}

} // namespace

std::optional<LoadPlan> plan_load(std::span<const std::uint8_t> file) {
    LoadPlan plan;
    // An empty file would run whatever memory holds: it is refused instead.
    if (file.empty()) {
        return std::nullopt;
    }
    if (!is_exe(file)) {
        plan.module = file;
        return plan;
    }
    if (file.size() < smallest_header) {
        return std::nullopt;
    }
    const std::size_t header =
        std::size_t(word_at(file, field::header_paragraphs)) * paragraph_bytes;
    const std::size_t last = word_at(file, field::last_page_bytes);
    std::size_t image = std::size_t(word_at(file, field::pages)) * page_bytes;
    // The page count includes a partly used last page, and 0 means that it is full: 3 pages with
    // 80 bytes in the last give 1536 - 432 = 1104 bytes.
    if (last != 0 && image >= page_bytes) {
        image -= page_bytes - last;
    }
    const std::size_t count = word_at(file, field::relocation_count);
    const std::size_t table = word_at(file, field::relocation_table);
    // These checks keep the subtraction for the module's length from wrapping and each relocation
    // entry inside the file.
    if (header > file.size() || header > image || table + count * 4 > file.size()) {
        return std::nullopt;
    }
    plan.exe = true;
    // A file shorter than its header says loads what it has.
    plan.module = file.subspan(header, std::min(image, file.size()) - header);
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::size_t at = table + entry * 4;
        // An entry is four bytes, offset first and then segment.
        plan.relocations.push_back(Relocation{word_at(file, at), word_at(file, at + 2)});
    }
    plan.minimum_paragraphs = word_at(file, field::minimum_allocation);
    plan.maximum_paragraphs = word_at(file, field::maximum_allocation);
    // SS and CS are passed on as the header has them, relative to the image; no load segment is
    // added here.
    plan.ss = word_at(file, field::initial_ss);
    plan.sp = word_at(file, field::initial_sp);
    plan.cs = word_at(file, field::initial_cs);
    plan.ip = word_at(file, field::initial_ip);
    return plan;
}

} // namespace pc::x86
