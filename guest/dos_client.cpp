#include "guest/dos_client.hpp"

#include "guest/program_start.hpp"

#include <algorithm>
#include <array>

namespace guest {

namespace {

// The program keeps its prefix and its code area; everything else comes from the work area.
constexpr std::uint16_t resident_paragraphs = 0x0100;
// In 16-byte paragraphs: 1000h is 65,536 bytes, so each 16-bit offset from the block's segment
// falls inside it. The program itself keeps 100h paragraphs, 4 KiB counted from its prefix.
constexpr std::uint16_t work_area_paragraphs = 0x1000;

// Layout of the work area.
constexpr std::uint16_t first_path = 0x0000;
constexpr std::uint16_t second_path = 0x0100;
// 80h bytes up to the next slot, the size of DOS's default transfer area.
constexpr std::uint16_t transfer_area = 0x0200;
constexpr std::uint16_t fcb_area = 0x0280;
constexpr std::uint16_t parameter_block = 0x0300;
// The slot runs to 0400h, 224 bytes, enough for a full 128-byte command tail.
constexpr std::uint16_t command_tail = 0x0320;
constexpr std::uint16_t folder_buffer = 0x0400;
// From here to the end of the segment are F000h bytes (61,440), the upper limit for
// `transfer_size`.
constexpr std::uint16_t transfer_buffer = 0x1000;

// Counts the terminating zero: at most 254 characters are copied, so text and zero stay within a
// 100h-byte path slot.
constexpr std::uint16_t max_path = 0xFF;
constexpr std::uint8_t extended_fcb_flag = 0xFF;
constexpr std::size_t extended_fcb_size = 44;
} // namespace

DosClient::DosClient(ProgramContext& context)
    : context_(context), cpu_(context.cpu()), dos_(context.cpu()) {
    // Must come before the allocation: DOS commonly gives a program all free memory when it loads
    // it, and shrinking that block makes room for the work area and for child programs.
    dos_.resize_memory(context_.psp_segment(), resident_paragraphs);
    const DosResult work_area = dos_.allocate_memory(work_area_paragraphs);
    if (work_area.ok()) {
        work_segment_ = work_area.value;
    }
}

DosClient::~DosClient() {
    // Segment 0 marks a work area that was not obtained, so there is nothing to give back.
    if (work_segment_ != 0) {
        dos_.free_memory(work_segment_);
    }
}

// Longer text is cut without an error. The returned pointer is good only until the next string is
// put at the same offset.
FarPtr DosClient::put_string(std::uint16_t offset, std::string_view text) {
    const FarPtr at{work_segment_, offset};
    cpu_.write_asciiz(at, text.substr(0, max_path - 1));
    return at;
}

void DosClient::write(std::string_view text) {
    // Function 02h takes its character in DL and needs no buffer in DOS memory.
    if (work_segment_ == 0) {
        for (const char c : text) {
            Registers registers;
            registers.set_ah(dos_function::console_output);
            registers.set_dl(std::uint8_t(c));
            call(registers);
        }
        return;
    }
    while (!text.empty()) {
        const auto piece = text.substr(0, transfer_size);
        write(standard_handle::output,
              std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
        // Moves on by the size of the piece, not by the count DOS reports, so a failed or short
        // write cannot keep the loop running.
        text.remove_prefix(piece.size());
    }
}

void DosClient::write_line(std::string_view text) {
    write(text);
    write("\r\n");
}

void DosClient::write_error_line(std::string_view text) {
    if (work_segment_ == 0) {
        return write_line(text);
    }
    // Two bytes are held back for the line end, so the whole line goes out in a single write. The
    // fallback above ends up on standard output, because function 02h takes no handle.
    const std::string line = std::string(text.substr(0, transfer_size - 2)) + "\r\n";
    write(standard_handle::error,
          std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

// A function or arrow key arrives as 0, and the next call then gives its scan code.
std::uint8_t DosClient::read_key() {
    Registers registers;
    registers.set_ah(dos_function::input_without_echo);
    call(registers);
    return registers.al();
}

std::pair<std::uint8_t, std::uint8_t> DosClient::version() {
    const DosVersionNumber version = dos_.version();
    return {version.major, version.minor};
}

std::uint8_t DosClient::current_drive() {
    return dos_.current_disk();
}

// Here 2 means C:, while the methods that take a `drive_number` expect 3 for it.
bool DosClient::select_drive(std::uint8_t drive) {
    dos_.select_disk(drive);
    return current_drive() == drive;
}

DosResult DosClient::change_folder(std::string_view path) {
    return dos_.change_directory(put_string(first_path, path));
}

DosResult DosClient::make_folder(std::string_view path) {
    return dos_.make_directory(put_string(first_path, path));
}

DosResult DosClient::remove_folder(std::string_view path) {
    return dos_.remove_directory(put_string(first_path, path));
}

// In the root folder the result is an empty string; `nullopt` means that DOS reported an error.
std::optional<std::string> DosClient::current_folder(std::uint8_t drive_number) {
    const FarPtr buffer{work_segment_, folder_buffer};
    if (!dos_.current_directory(drive_number, buffer).ok()) {
        return std::nullopt;
    }
    return cpu_.read_asciiz(buffer, 64);
}

std::optional<DiskSpace> DosClient::disk_space(std::uint8_t drive_number) {
    const DiskSpace space = dos_.free_space(drive_number);
    return space.valid() ? std::optional(space) : std::nullopt;
}

std::optional<std::string> DosClient::volume_label(std::uint8_t drive_number) {
    // Extended FCB: FFh, 5 reserved bytes, attribute, then drive and "???????????".
    std::array<std::uint8_t, extended_fcb_size> fcb{};
    fcb[0] = extended_fcb_flag;
    fcb[6] = file_attribute::volume_label;
    fcb[7] = drive_number;
    std::fill_n(fcb.begin() + 8, 11, std::uint8_t('?'));
    cpu_.write_block(FarPtr{work_segment_, fcb_area}, fcb);

    // The search delivers its entry to the current transfer area, which has to be ours before the
    // call for the read below to find it.
    use_own_transfer_area();
    if (dos_.find_first_fcb(FarPtr{work_segment_, fcb_area}) != 0) {
        return std::nullopt;
    }
    // The found entry is an extended FCB too: the name starts at offset 8.
    std::string label(11, ' ');
    cpu_.read_block(FarPtr{work_segment_, std::uint16_t(transfer_area + 8)},
                    std::span(reinterpret_cast<std::uint8_t*>(label.data()), label.size()));
    // DOS pads the name field with spaces to 11 characters; a label of only 9 loses the 2 at its
    // end, while spaces inside it stay.
    while (!label.empty() && label.back() == ' ') {
        label.pop_back();
    }
    return label;
}

DosResult DosClient::open(std::string_view path, OpenMode mode) {
    return dos_.open(put_string(first_path, path), std::uint8_t(mode));
}

DosResult DosClient::create(std::string_view path, std::uint8_t attributes) {
    return dos_.create(put_string(first_path, path), attributes);
}

DosResult DosClient::close(std::uint16_t handle) {
    return dos_.close(handle);
}

// Until a program sets another, DOS uses offset 80h of the prefix, where a search would overwrite
// the command tail.
void DosClient::use_own_transfer_area() {
    dos_.set_transfer_area(FarPtr{work_segment_, transfer_area});
}

// One call moves at most `transfer_size` bytes, so a larger span needs a loop over the returned
// counts; a count of 0 for a nonempty span is the end of the file. On an error `into` is left
// untouched.
DosResult DosClient::read(std::uint16_t handle, std::span<std::uint8_t> into) {
    const auto count = std::uint16_t(std::min(into.size(), transfer_size));
    const FarPtr buffer{work_segment_, transfer_buffer};
    const DosResult result = dos_.read(handle, buffer, count);
    if (result.ok()) {
        cpu_.read_block(buffer, into.first(result.value));
    }
    return result;
}

// The count in the result can be below `from.size()`, through the cap or a full disk. An empty
// span is passed on as count 0, which makes DOS set the file's length to the current file pointer.
DosResult DosClient::write(std::uint16_t handle, std::span<const std::uint8_t> from) {
    const auto count = std::uint16_t(std::min(from.size(), transfer_size));
    const FarPtr buffer{work_segment_, transfer_buffer};
    cpu_.write_block(buffer, from.first(count));
    return dos_.write(handle, buffer, count);
}

DosResult DosClient::remove(std::string_view path) {
    return dos_.remove(put_string(first_path, path));
}

DosResult DosClient::attributes(std::string_view path) {
    const FarPtr at = put_string(first_path, path);
    Registers registers;
    registers.set_ah(dos_function::file_attributes);
    registers.set_al(dos_value::get_attributes);
    registers.ds = at.segment;
    registers.dx = at.offset;
    const DosResult result = call(registers);
    // Function 43h answers in CX, while a `DosResult` carries AX, so the value is repacked.
    return result.ok() ? DosResult{registers.cx, 0} : result;
}

// Both outputs are assigned on failure too, so check the result before using them. They are in
// DOS's packed form: 12:00:00 is 12 << 11 = 6000h, and 1 January 1990 is (10 << 9) | (1 << 5) | 1
// = 1421h.
DosResult DosClient::get_file_time(std::uint16_t handle, std::uint16_t& time, std::uint16_t& date) {
    Registers registers;
    registers.set_ah(dos_function::file_time);
    registers.set_al(0);
    registers.bx = handle;
    const DosResult result = call(registers);
    time = registers.cx;
    date = registers.dx;
    return result;
}

DosResult DosClient::set_file_time(std::uint16_t handle, std::uint16_t time, std::uint16_t date) {
    Registers registers;
    registers.set_ah(dos_function::file_time);
    registers.set_al(1);
    registers.bx = handle;
    registers.cx = time;
    registers.dx = date;
    return call(registers);
}

// The bytes before 15h hold DOS's own search state, which the next find-next call reads, so they
// must stay unchanged.
FoundFile DosClient::read_found_file() {
    const FarPtr area{work_segment_, transfer_area};
    FoundFile found;
    found.attributes = cpu_.peek8(area.segment, std::uint16_t(area.offset + 0x15));
    found.time = cpu_.peek16(area.segment, std::uint16_t(area.offset + 0x16));
    found.date = cpu_.peek16(area.segment, std::uint16_t(area.offset + 0x18));
    // Low word first: 86A0h and 0001h give 000186A0h, 100,000 bytes.
    found.size = cpu_.peek16(area.segment, std::uint16_t(area.offset + 0x1A)) |
                 std::uint32_t(cpu_.peek16(area.segment, std::uint16_t(area.offset + 0x1C))) << 16;
    // 13 bytes hold 8 name characters, the dot, 3 for the extension and the zero.
    found.name = cpu_.read_asciiz(area.plus(0x1E), 13);
    return found;
}

// The attributes widen the search: with 10h, folders come back along with normal files. Any error
// ends the loop, so a bad path and a pattern without matches both give an empty list.
std::vector<FoundFile> DosClient::find(std::string_view pattern, std::uint8_t search_attributes) {
    std::vector<FoundFile> found;
    use_own_transfer_area();

    Registers first;
    first.set_ah(dos_function::find_first);
    first.cx = search_attributes;
    const FarPtr at = put_string(second_path, pattern);
    first.ds = at.segment;
    first.dx = at.offset;
    for (DosResult result = call(first); result.ok();) {
        found.push_back(read_found_file());
        Registers next;
        next.set_ah(dos_function::find_next);
        // Takes no pattern: DOS continues from the state in the transfer area, so nothing else may
        // search or move that area during the loop.
        result = call(next);
    }
    return found;
}

// A longer tail is cut silently. DOS does not search PATH or add an extension here, so
// `program_path` must name the file in full.
DosResult DosClient::execute(std::string_view program_path, std::string_view command_tail_text) {
    // 126 characters, with the count and the carriage return, fill the child's 128-byte tail.
    constexpr std::size_t longest_tail = 126;
    const FarPtr tail_at{work_segment_, command_tail};
    write_command_tail(cpu_, tail_at, command_tail_text.substr(0, longest_tail));
    const FarPtr block{work_segment_, parameter_block};
    const FarPtr fcb{work_segment_, fcb_area};
    write_exec_parameters(cpu_, block,
                          {.command_tail = tail_at, .first_fcb = fcb, .second_fcb = fcb});
    return dos_.execute(put_string(second_path, program_path), block);
}

std::uint8_t DosClient::exit_code() {
    Registers registers;
    registers.set_ah(dos_function::exit_status);
    call(registers);
    return registers.al();
}

std::optional<std::string> DosClient::environment(std::string_view name) {
    const std::uint16_t segment = cpu_.peek16(context_.psp_segment(), psp::environment_segment);
    // A zero segment means the program has no environment block, so there is nothing to search.
    if (segment == 0) {
        return std::nullopt;
    }
    return environment_value(cpu_, segment, name);
}

} // namespace guest
