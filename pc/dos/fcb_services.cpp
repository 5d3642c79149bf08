/*
 * Turns each FCB call of a program into calls on the handle and directory functions, made with a
 * scratch Registers so that the program's own registers change only where an answer goes. An open
 * FCB owns one reference to a system file table entry but no handle: open and create move the
 * entry out of the handle they got, and close gives it up. Record reads and writes meet in
 * transfer, which checks the entry, lends a handle, seeks, moves bytes and turns the byte count
 * into an answer. The file position lives in the FCB's record fields in program memory, so it is
 * read afresh for each call.
 */
#include "pc/dos/fcb_services.hpp"

#include "pc/dos/dos_data.hpp"
#include "pc/dos/program_segment_prefix.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

// A file control block (Ralf Brown's interrupt list, table 01345) and the extended one with its
// 7-byte header in front.
namespace fcb {
constexpr std::uint8_t extended_mark = 0xFF;
constexpr std::uint16_t extended_attributes = 0x06;
constexpr std::uint16_t extended_header = 0x07;
constexpr std::uint16_t drive = 0x00;
constexpr std::uint16_t name = 0x01;
constexpr std::uint16_t current_block = 0x0C;
constexpr std::uint16_t record_size = 0x0E;
constexpr std::uint16_t file_size = 0x10;
constexpr std::uint16_t date = 0x14;
constexpr std::uint16_t time = 0x16;
constexpr std::uint16_t file_entry = 0x18; // reserved: the system file table entry
constexpr std::uint16_t open_mark = 0x19;  // reserved: set while DOS has the FCB open
constexpr std::uint8_t open_marker = 0xA5; // so that an FCB never opened reaches no file
constexpr std::uint16_t current_record = 0x20;
constexpr std::uint16_t random_record = 0x21;
// Function 17h's new name follows the old one.
constexpr std::uint16_t new_name = 0x11;
// A found entry is the drive byte and a directory entry, whose name comes first.
constexpr std::uint16_t found_name = 0x01;
// 19 bytes: the 7-byte header, the drive byte and 11 name characters, which is as much of an FCB
// as a search needs.
constexpr std::uint16_t search_length = extended_header + 0x0C;
} // namespace fcb

constexpr std::uint16_t default_record_size = 128;
// The current record byte counts 0 to 127 within a block, so block and byte together make one
// record number.
constexpr std::uint32_t records_per_block = 128;
// With records of 64 bytes or more, the random record number has three bytes.
constexpr std::uint16_t three_byte_records_from = 64;
constexpr std::uint32_t three_byte_mask = 0x00FFFFFF;
constexpr std::uint32_t segment_bytes = 0x10000;
constexpr std::uint32_t largest_count = 0xFFFF; // what CX of a handle call can say
constexpr std::uint8_t found_entry = 0x00;

// What the record functions answer in AL.
namespace record_answer {
constexpr std::uint8_t done = 0x00;
constexpr std::uint8_t end_of_file = 0x01; // also: the disk is full
constexpr std::uint8_t segment_wrap = 0x02;
constexpr std::uint8_t partial = 0x03;
} // namespace record_answer

constexpr std::uint8_t success = 0x00;
constexpr std::uint8_t failure = 0xFF;

namespace handle_call {
constexpr std::uint8_t close = 0x3E;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t write = 0x40;
constexpr std::uint8_t seek = 0x42;
constexpr std::uint8_t file_time = 0x57;
constexpr std::uint8_t from_start = 0x00;
constexpr std::uint8_t from_end = 0x02;
} // namespace handle_call

} // namespace

// A handle of the current program pointed at an FCB's file for one call.
class FcbServices::LentHandle {
  public:
    // The table byte is set without counting a reference, because the FCB already holds the one
    // this entry has for it. With no handle free the object tests false, and number() must not be
    // called then.
    LentHandle(DosContext& context, std::uint8_t entry)
        : table_(context.memory, context.state.current_psp), handle_(table_.free_handle()) {
        if (handle_) {
            table_.set(*handle_, entry);
        }
    }
    // Clears the handle without releasing the entry, so the file stays open for the FCB after the
    // call. After a close the handle function has already cleared it, and clearing it once more
    // changes nothing.
    ~LentHandle() {
        if (handle_) {
            table_.clear(*handle_);
        }
    }
    // A copy would clear the same handle a second time, perhaps after it had been given to another
    // file.
    LentHandle(const LentHandle&) = delete;
    LentHandle& operator=(const LentHandle&) = delete;

    explicit operator bool() const { return handle_.has_value(); }
    std::uint16_t number() const { return *handle_; }

  private:
    // Must stay declared before handle_, whose initializer asks this table for a free handle.
    HandleTable table_;
    std::optional<std::uint16_t> handle_;
};

FcbServices::FcbServices(DosContext& context, FileServices& files, DirectoryServices& directories)
    : context_(context), files_(files), directories_(directories) {}

// Tells the two kinds of FCB apart by the first byte: FFh marks the 7-byte extended header, whose
// last byte holds the attributes. The body then starts 7 bytes further on, so the other methods
// use one set of offsets for both kinds.
FcbServices::Block FcbServices::block_at(const Registers& registers) const {
    const FarPtr at{registers.ds, registers.dx};
    if (context_.memory.read8(at) != fcb::extended_mark) {
        return Block{at, false, 0};
    }
    return Block{at.plus(fcb::extended_header), true,
                 context_.memory.read8(at.plus(fcb::extended_attributes))};
}

// Builds a path such as C:NAME.EXT from the drive byte and the packed name. A '?' is let through
// because delete and rename work on patterns; open and create pass the path on to a parser that
// refuses wildcards.
Expected<std::string> FcbServices::path_of(const Block& block) const {
    const drives::Drive* drive =
        context_.paths.drive_numbered(context_.memory.read8(block.body.plus(fcb::drive)));
    if (!drive) {
        return DosError::invalid_drive;
    }
    drives::PackedName packed;
    for (std::uint16_t i = 0; i < packed.size(); ++i) {
        const char c = char(context_.memory.read8(block.body.plus(std::uint16_t(fcb::name + i))));
        // Only the letters a to z change; bytes above 7Fh stay as the program wrote them.
        packed[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        // A name holds no path: a backslash or a dot in it names nothing.
        if (!drives::is_name_character(packed[i]) && packed[i] != ' ' && packed[i] != '?') {
            return DosError::file_not_found;
        }
    }
    // The file lies in the current folder of its drive.
    return std::string{drive->letter(), ':'} + drives::unpack_name(packed);
}

// The FCB lies in program memory and may hold anything, so both tests are needed: the mark tells
// that an open filled the field, and the table lookup that the entry is still in use.
std::optional<std::uint8_t> FcbServices::file_entry(const Block& block) const {
    const std::uint8_t entry = context_.memory.read8(block.body.plus(fcb::file_entry));
    if (context_.memory.read8(block.body.plus(fcb::open_mark)) != fcb::open_marker ||
        !context_.files.at(entry)) {
        return std::nullopt;
    }
    return entry;
}

// Never gives zero, which transfer relies on when it divides by the size.
std::uint16_t FcbServices::record_size(const Block& block) const {
    const std::uint16_t size = context_.memory.read16(block.body.plus(fcb::record_size));
    return size == 0 ? default_record_size : size;
}

// Block 2 with record 44 gives 2 * 128 + 44 = 300. The highest possible sum stays far below 32
// bits.
std::uint32_t FcbServices::current_record(const Block& block) const {
    const std::uint32_t number = context_.memory.read16(block.body.plus(fcb::current_block));
    return number * records_per_block + context_.memory.read8(block.body.plus(fcb::current_record));
}

// The reverse of current_record: record 300 is stored as block 300 / 128 = 2 and record 300 % 128
// = 44.
void FcbServices::set_current_record(const Block& block, std::uint32_t record) {
    context_.memory.write16(block.body.plus(fcb::current_block),
                            std::uint16_t(record / records_per_block));
    context_.memory.write8(block.body.plus(fcb::current_record),
                           std::uint8_t(record % records_per_block));
}

// The field is read as four bytes, and the fourth is dropped for records of 64 bytes or more,
// where it does not belong to the number.
std::uint32_t FcbServices::random_record(const Block& block) const {
    const std::uint32_t record = context_.memory.read32(block.body.plus(fcb::random_record));
    return record_size(block) >= three_byte_records_from ? record & three_byte_mask : record;
}

void FcbServices::set_random_record(const Block& block, std::uint32_t record) {
    const FarPtr at = block.body.plus(fcb::random_record);
    // Written as a word and a byte, so that the byte at 24h keeps what the program has there.
    if (record_size(block) >= three_byte_records_from) {
        context_.memory.write16(at, std::uint16_t(record));
        context_.memory.write8(at.plus(2), std::uint8_t(record >> 16));
        return;
    }
    context_.memory.write32(at, record);
}

void FcbServices::hold_open_file(const Block& block, std::uint16_t handle) {
    // The FCB keeps the system file table entry; the program's handle goes back.
    HandleTable table(context_.memory, context_.state.current_psp);
    // The handle was installed just before by open or create, so it has an entry to read.
    const std::uint8_t entry = *table.entry(handle);
    // Must run while the handle still leads to the file, since it asks the handle functions for
    // size and time. Clearing the handle afterwards releases nothing: its reference passes to the
    // FCB.
    fill_opened(block, handle);
    table.clear(handle);
    context_.memory.write8(block.body.plus(fcb::file_entry), entry);
    context_.memory.write8(block.body.plus(fcb::open_mark), fcb::open_marker);
}

void FcbServices::fill_opened(const Block& block, std::uint16_t handle) {
    Memory& memory = context_.memory;
    const std::uint8_t drive_number = memory.read8(block.body.plus(fcb::drive));
    // Drive 0 stands for the current drive. The real number is stored, C: as 3, so that the FCB
    // keeps to its drive when the program changes the current one later.
    if (drive_number == 0) {
        memory.write8(block.body.plus(fcb::drive),
                      std::uint8_t(context_.drives.current() - 'A' + 1));
    }
    memory.write16(block.body.plus(fcb::current_block), 0);
    // Overwrites whatever size the program had set, so another record size has to be stored after
    // the open. The current record byte and the random record are left alone.
    memory.write16(block.body.plus(fcb::record_size), default_record_size);
    Registers call;
    call.set_ah(handle_call::seek);
    call.set_al(handle_call::from_end);
    call.bx = handle;
    // Seeking to the end yields the size in DX:AX. The file pointer stays there, which does no
    // harm because transfer seeks before it moves data.
    files_.seek(call);
    memory.write16(block.body.plus(fcb::file_size), call.ax);
    memory.write16(block.body.plus(std::uint16_t(fcb::file_size + 2)), call.dx);
    call = Registers{};
    call.set_ah(handle_call::file_time);
    call.bx = handle;
    files_.file_time(call);
    memory.write16(block.body.plus(fcb::date), call.carry() ? 0 : call.dx);
    memory.write16(block.body.plus(fcb::time), call.carry() ? 0 : call.cx);
}

// Tries for read and write access first, since an FCB has no field to say which the program wants.
// Only a denied access leads to a second try for reading; other errors are final.
void FcbServices::open(Registers& registers) {
    const Block block = block_at(registers);
    const auto path = path_of(block);
    if (!path) {
        context_.errors.record(path.error());
        return registers.set_al(failure);
    }
    auto handle = files_.open_path(*path, open_mode::read_write);
    if (!handle && handle.error() == DosError::access_denied) {
        handle = files_.open_path(*path, open_mode::read); // a read-only file
    }
    if (!handle) {
        context_.errors.record(handle.error());
        return registers.set_al(failure);
    }
    hold_open_file(block, *handle);
    registers.set_al(success);
}

void FcbServices::create(Registers& registers) {
    const Block block = block_at(registers);
    const auto path = path_of(block);
    if (!path) {
        context_.errors.record(path.error());
        return registers.set_al(failure);
    }
    // A normal FCB has no attribute byte, so its file is created with none.
    const std::uint16_t attributes = block.extended ? block.attributes : 0;
    const auto handle = files_.create_path(*path, attributes, WhenExists::truncate);
    if (!handle) {
        context_.errors.record(handle.error());
        return registers.set_al(failure);
    }
    hold_open_file(block, *handle);
    registers.set_al(success);
}

// Borrows a handle so that the ordinary close can release the entry. The reference it drops is the
// FCB's own, which is why both reserved fields are wiped afterwards, whatever the close answered;
// a second close of the same FCB then fails in file_entry.
void FcbServices::close(Registers& registers) {
    const Block block = block_at(registers);
    const auto entry = file_entry(block);
    if (!entry) {
        context_.errors.record(DosError::invalid_handle);
        return registers.set_al(failure);
    }
    LentHandle handle(context_, *entry);
    if (!handle) {
        context_.errors.record(DosError::too_many_open_files);
        return registers.set_al(failure);
    }
    Registers call;
    call.set_ah(handle_call::close);
    call.bx = handle.number();
    files_.close(call);
    // An entry no longer in use must not be found again through this FCB.
    context_.memory.write8(block.body.plus(fcb::file_entry), psp::unused_handle);
    context_.memory.write8(block.body.plus(fcb::open_mark), 0);
    registers.set_al(call.carry() ? failure : success);
}

// Moves records between the transfer area and the file, starting at an absolute record number, and
// leaves the FCB's position fields to its callers. Gives the AL answer and the number of records
// they should advance by.
std::pair<std::uint8_t, std::uint16_t> FcbServices::transfer(const Block& block,
                                                             Direction direction,
                                                             std::uint32_t record,
                                                             std::uint16_t count) {
    const auto entry = file_entry(block);
    // A record call has no answer of its own for a missing file, so the program sees end of file,
    // and the cause is kept for function 59h.
    if (!entry) {
        context_.errors.record(DosError::invalid_handle);
        return {record_answer::end_of_file, 0};
    }
    LentHandle handle(context_, *entry);
    if (!handle) {
        context_.errors.record(DosError::too_many_open_files);
        return {record_answer::end_of_file, 0};
    }
    const std::uint16_t size = record_size(block);
    const FarPtr area = context_.state.transfer_area;
    // The records must fit in the transfer area's segment, and in one call's count.
    const std::uint32_t room = std::min(segment_bytes - area.offset, largest_count);
    // At offset FF00h there are 256 bytes of room, so 2 records of 128 fit, however many are asked
    // for. At offset 0 the limit is 65535 rather than 65536, which leaves 511 such records and not
    // 512.
    const auto fitting = std::uint16_t(std::min<std::uint32_t>(count, room / size));
    // Not even one record fits. A count of zero goes on, because for a write it has a meaning of
    // its own.
    if (fitting == 0 && count > 0) {
        return {record_answer::segment_wrap, 0};
    }
    seek_to(handle, record * size);
    // The product is at most the room, so it fits the 16 bits of the byte count.
    const std::uint16_t moved = move_bytes(handle, direction, area, std::uint16_t(fitting * size));
    if (direction == Direction::write) {
        update_size(block, handle);
        // A write cut short by a full disk and one cut short by the segment's end give the same
        // answer. Only whole records count: 300 bytes moved of 128 each report 2.
        const bool all = moved == fitting * size && fitting == count;
        return {all ? record_answer::done : record_answer::end_of_file,
                std::uint16_t(moved / size)};
    }
    return read_answer(area, moved, size, fitting, count);
}

// With records of 128 bytes and 300 bytes moved, two are whole and 44 bytes belong to a third. The
// 84 bytes after them are zeroed, and the answer is 03h with 3 records, so that callers step past
// the partial one.
std::pair<std::uint8_t, std::uint16_t> FcbServices::read_answer(FarPtr area, std::uint16_t moved,
                                                                std::uint16_t size,
                                                                std::uint16_t fitting,
                                                                std::uint16_t count) {
    const auto whole = std::uint16_t(moved / size);
    const auto part = std::uint16_t(moved % size);
    if (part != 0) {
        // The rest of a last, partial record reads as zeros.
        context_.memory.fill(area.plus(moved), 0, std::size_t(size - part));
        return {record_answer::partial, std::uint16_t(whole + 1)};
    }
    // The count of fitting records is zero here only when none were asked for, so reading no
    // records answers end of file.
    if (whole < fitting || fitting == 0) {
        return {record_answer::end_of_file, whole};
    }
    // The read got what fitted; the answer tells whether that was the whole request. Of 600
    // records asked for with room for 511, a full read gives 02h and 511.
    return {fitting < count ? record_answer::segment_wrap : record_answer::done, whole};
}

// The file pointer belongs to the entry and may stand anywhere after the last call, so each
// transfer sets it from the FCB's record number, high word in CX and low word in DX.
void FcbServices::seek_to(const LentHandle& handle, std::uint32_t position) {
    Registers call;
    call.set_ah(handle_call::seek);
    call.set_al(handle_call::from_start);
    call.bx = handle.number();
    call.cx = std::uint16_t(position >> 16);
    call.dx = std::uint16_t(position);
    files_.seek(call);
}

std::uint16_t FcbServices::move_bytes(const LentHandle& handle, Direction direction, FarPtr area,
                                      std::uint16_t bytes) {
    Registers call;
    call.set_ah(direction == Direction::read ? handle_call::read : handle_call::write);
    call.bx = handle.number();
    // Zero bytes are passed on as they are: for a write, the handle function then sets the file's
    // length to the position just sought.
    call.cx = bytes;
    call.ds = area.segment;
    call.dx = area.offset;
    if (direction == Direction::read) {
        files_.read(call);
    } else {
        files_.write(call);
    }
    // An error counts as nothing moved, so it reaches the program as end of file or disk full.
    return call.carry() ? 0 : call.ax;
}

void FcbServices::update_size(const Block& block, LentHandle& handle) {
    // Relies on transfer having checked the entry already. A device has no body, and its FCB keeps
    // the size it had.
    const OpenFile* file = context_.files.at(*file_entry(block));
    if (!file || !file->body) {
        return;
    }
    Registers call;
    call.set_ah(handle_call::seek);
    call.set_al(handle_call::from_end);
    call.bx = handle.number();
    files_.seek(call);
    context_.memory.write16(block.body.plus(fcb::file_size), call.ax);
    context_.memory.write16(block.body.plus(std::uint16_t(fcb::file_size + 2)), call.dx);
}

void FcbServices::read_sequential(Registers& registers) {
    const Block block = block_at(registers);
    const std::uint32_t record = current_record(block);
    const auto [answer, moved] = transfer(block, Direction::read, record, 1);
    // A partial record counts as one and moves the position on. At end of file the count is 0 and
    // the position stays.
    if (moved > 0) {
        set_current_record(block, record + 1);
    }
    registers.set_al(answer);
}

void FcbServices::write_sequential(Registers& registers) {
    const Block block = block_at(registers);
    const std::uint32_t record = current_record(block);
    const auto [answer, moved] = transfer(block, Direction::write, record, 1);
    // After a write that moved no whole record the position stays, so the same record can be
    // written again.
    if (moved > 0) {
        set_current_record(block, record + 1);
    }
    registers.set_al(answer);
}

void FcbServices::read_random(Registers& registers) {
    const Block block = block_at(registers);
    const std::uint32_t record = random_record(block);
    // Set before the transfer and whatever it answers. The random record itself does not advance,
    // so a repeated call reaches the same record, while a sequential call afterwards starts there.
    set_current_record(block, record);
    registers.set_al(transfer(block, Direction::read, record, 1).first);
}

void FcbServices::write_random(Registers& registers) {
    const Block block = block_at(registers);
    const std::uint32_t record = random_record(block);
    set_current_record(block, record);
    registers.set_al(transfer(block, Direction::write, record, 1).first);
}

void FcbServices::read_random_block(Registers& registers) {
    registers.set_al(transfer_records(registers, Direction::read));
}

void FcbServices::write_random_block(Registers& registers) {
    registers.set_al(transfer_records(registers, Direction::write));
}

// Unlike the single random calls, this one advances both positions past what was moved: from
// record 10 with 3 moved, each stands at 13. CX returns the count, which may be smaller than the
// one asked for.
std::uint8_t FcbServices::transfer_records(Registers& registers, Direction direction) {
    const Block block = block_at(registers);
    const std::uint32_t record = random_record(block);
    // A block write of no records sets the file's length to the random record.
    const auto [answer, moved] = transfer(block, direction, record, registers.cx);
    registers.cx = moved;
    set_random_record(block, record + moved);
    set_current_record(block, record + moved);
    return answer;
}

void FcbServices::file_size(Registers& registers) {
    const Block block = block_at(registers);
    const auto path = path_of(block);
    // Read directly and not through record_size, because here a size of zero is a failure and does
    // not stand for 128.
    const std::uint16_t size = context_.memory.read16(block.body.plus(fcb::record_size));
    if (!path || size == 0) {
        return registers.set_al(failure);
    }
    const auto handle = files_.open_path(*path, open_mode::read);
    if (!handle) {
        context_.errors.record(handle.error());
        return registers.set_al(failure);
    }
    Registers call;
    call.set_ah(handle_call::seek);
    call.set_al(handle_call::from_end);
    call.bx = *handle;
    files_.seek(call);
    const std::uint32_t bytes = (std::uint32_t(call.dx) << 16) | call.ax;
    call = Registers{};
    call.set_ah(handle_call::close);
    call.bx = *handle;
    files_.close(call);
    // Rounds up so that a partial last record counts: 300 bytes in records of 128 give (300 + 127)
    // / 128 = 3. An empty file gives 0.
    set_random_record(block, (bytes + size - 1) / size);
    registers.set_al(success);
}

void FcbServices::set_random_record(Registers& registers) {
    const Block block = block_at(registers);
    set_random_record(block, current_record(block));
}

// Runs the whole search and collects the names before a caller deletes or renames anything, so
// that the search never walks a folder that is changing under it.
std::vector<drives::PackedName> FcbServices::matches(const Block& block) {
    // Searched from DOS's own copy of the FCB, into DOS's own transfer area.
    Memory& memory = context_.memory;
    const FarPtr search = dos_data::at(dos_data::fcb_search);
    memory.fill(search, 0, fcb::search_length);
    // The copy is made an extended FCB even when the program's is a normal one. That gives one
    // layout to work with, and the found name then lies behind a 7-byte header as well.
    memory.write8(search, fcb::extended_mark);
    memory.write8(search.plus(fcb::extended_attributes), block.attributes);
    const FarPtr body = search.plus(fcb::extended_header);
    // The bound is inclusive because the drive byte comes before the name.
    for (std::uint16_t i = 0; i <= drives::packed_name_length; ++i) {
        memory.write8(body.plus(i), memory.read8(block.body.plus(i)));
    }
    // Puts the program's transfer area back on whichever way the function is left, since the
    // search below writes its results to the current transfer area.
    struct KeepTransferArea {
        DosState& state;
        FarPtr saved;
        ~KeepTransferArea() { state.transfer_area = saved; }
    } keep{context_.state, context_.state.transfer_area};
    context_.state.transfer_area = dos_data::at(dos_data::fcb_found);
    const FarPtr found_name =
        dos_data::at(dos_data::fcb_found).plus(fcb::extended_header + fcb::found_name);
    std::vector<drives::PackedName> names;
    Registers call;
    call.ds = search.segment;
    call.dx = search.offset;
    for (directories_.find_first_fcb(call); call.al() == found_entry;
         directories_.find_next_fcb(call)) {
        drives::PackedName name;
        for (std::uint16_t i = 0; i < name.size(); ++i) {
            name[i] = char(memory.read8(found_name.plus(i)));
        }
        names.push_back(name);
    }
    return names;
}

void FcbServices::delete_files(Registers& registers) {
    const Block block = block_at(registers);
    const auto path = path_of(block);
    if (!path) {
        context_.errors.record(path.error());
        return registers.set_al(failure);
    }
    const std::string drive = path->substr(0, 2);
    bool deleted = false;
    // A file that cannot be deleted does not stop the others. One deletion is enough for success,
    // and the last error stays on record even then.
    for (const auto& name : matches(block)) {
        const DosError error = directories_.erase(drive + drives::unpack_name(name));
        if (error != DosError::none) {
            context_.errors.record(error);
        }
        deleted = deleted || error == DosError::none;
    }
    registers.set_al(deleted ? success : failure);
}

void FcbServices::rename(Registers& registers) {
    const Block block = block_at(registers);
    const auto path = path_of(block);
    if (!path) {
        context_.errors.record(path.error());
        return registers.set_al(failure);
    }
    drives::PackedName pattern;
    for (std::uint16_t i = 0; i < pattern.size(); ++i) {
        const char c =
            char(context_.memory.read8(block.body.plus(std::uint16_t(fcb::new_name + i))));
        pattern[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    const std::string drive = path->substr(0, 2);
    bool renamed = false;
    for (const auto& name : matches(block)) {
        // A '?' in the new name keeps the old name's character there.
        drives::PackedName target = pattern;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] == '?') {
                target[i] = name[i];
            }
        }
        const DosError error = directories_.rename_path(drive + drives::unpack_name(name),
                                                        drive + drives::unpack_name(target));
        // Stops at the first error, unlike delete_files. Files renamed before it keep their new
        // names although the call answers failure.
        if (error != DosError::none) {
            context_.errors.record(error);
            return registers.set_al(failure);
        }
        renamed = true;
    }
    registers.set_al(renamed ? success : failure);
}

} // namespace pc::dos
