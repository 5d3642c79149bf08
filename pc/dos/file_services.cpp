/*
 * Carries out the handle functions of interrupt 21h. A handle is a byte in the current program's
 * table that leads to an OpenFile in the system file table; several handles and programs may share
 * one entry, and with it the file position. Setting a handle therefore goes with adding or
 * referencing an entry, and clearing one with releasing it. Opening resolves a path to a device or
 * a directory entry, checks sharing and installs a handle. Transfers first make sure that the
 * file's own disk is in the drive, then move data and let the drive's time pass.
 */
#include "pc/dos/file_services.hpp"

#include "pc/dos/in_dos.hpp"
#include "pc/dos/program_segment_prefix.hpp"
#include "pc/dos/share.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

using drives::CharacterDevice;

// A count in CX is at most FFFFh, so one call's data fits the transfer buffer in one piece.
constexpr std::size_t largest_transfer = 0x10000;
// Far more than conventional memory holds, and than any self-extracting archive on a diskette.
constexpr std::uint64_t largest_program_file = 64ull * 1024 * 1024;
// DOS keeps sizes and file pointers in 32 bits: a larger host file cannot be opened, and no
// write takes a file past this.
constexpr std::uint64_t largest_dos_file = 0xFFFFFFFF;
constexpr std::uint8_t highest_sharing_mode = open_mode::deny_none;
constexpr std::uint16_t creatable_attributes = drives::attribute::changeable;
constexpr std::uint8_t standard_device_handles = 5;
constexpr std::uint16_t standard_error_handle = 2;
constexpr double ns_per_second = 1e9;

// The standard handles (0 to 4) as DOS's first command interpreter has them: CON three times,
// then AUX and PRN, in system file table entries 0 (AUX), 1 (CON) and 2 (PRN).
namespace standard_entry {
constexpr std::uint8_t auxiliary = 0;
constexpr std::uint8_t console = 1;
constexpr std::uint8_t printer = 2;
} // namespace standard_entry
// The positions are handle numbers and the values entry numbers, which hold only if
// open_standard_devices fills the table in that order.
constexpr std::uint8_t standard_handles[standard_device_handles] = {
    standard_entry::console, standard_entry::console, standard_entry::console,
    standard_entry::auxiliary, standard_entry::printer};

// Function 44h subfunctions (AL).
namespace ioctl {
constexpr std::uint8_t get_information = 0x00;
constexpr std::uint8_t set_information = 0x01;
constexpr std::uint8_t input_status = 0x06;
constexpr std::uint8_t output_status = 0x07;
constexpr std::uint8_t removable = 0x08;
constexpr std::uint8_t drive_remote = 0x09;
constexpr std::uint8_t handle_remote = 0x0A;
constexpr std::uint8_t logical_drive_map = 0x0E;
} // namespace ioctl

// Device information words (Ralf Brown's interrupt list, table 01423).
namespace device_info {
constexpr std::uint16_t console = 0x80D3;
constexpr std::uint16_t null = 0x8084;
constexpr std::uint16_t printer = 0xA0C0;
constexpr std::uint16_t auxiliary = 0x80C0;
constexpr std::uint16_t clock = 0x80C8;
constexpr std::uint16_t raw_mode = 0x0020;
constexpr std::uint16_t file_not_written = 0x0040;
constexpr std::uint16_t drive_mask = 0x003F;
} // namespace device_info

// Function 5Ch (AL).
namespace lock_action {
constexpr std::uint8_t lock = 0x00;
constexpr std::uint8_t unlock = 0x01;
} // namespace lock_action

constexpr std::uint8_t status_ready = 0xFF;
constexpr std::uint8_t status_not_ready = 0x00;

// Function 57h (AL) and 42h (AL) and 6Ch (DL, CX).
constexpr std::uint8_t get_time = 0x00;
constexpr std::uint8_t set_time = 0x01;
constexpr std::uint8_t from_start = 0;
constexpr std::uint8_t from_current = 1;
constexpr std::uint8_t from_end = 2;
// DL of function 6Ch has the action for an existing file in its low half and the one for a missing
// file in its high half. 12h thus replaces an existing file and creates a missing one.
constexpr std::uint8_t exists_action_mask = 0x0F;
constexpr std::uint8_t exists_open = 0x01;
constexpr std::uint8_t exists_replace = 0x02;
constexpr std::uint8_t missing_action_mask = 0xF0;
constexpr std::uint8_t missing_create = 0x10;
constexpr std::uint16_t action_opened = 1;
constexpr std::uint16_t action_created = 2;
constexpr std::uint16_t action_replaced = 3;

DeviceKind kind_of(CharacterDevice device) {
    switch (device) {
    case CharacterDevice::console: return DeviceKind::console;
    case CharacterDevice::printer: return DeviceKind::printer;
    case CharacterDevice::null: return DeviceKind::null;
    case CharacterDevice::auxiliary: return DeviceKind::auxiliary;
    case CharacterDevice::clock: return DeviceKind::clock;
    }
    return DeviceKind::null;
}

// Access and sharing bits are checked separately, each against its highest valid value. The
// no-inherit bit is not looked at and may be set with any mode.
bool mode_is_valid(std::uint8_t mode) {
    return (mode & open_mode::access_mask) <= open_mode::read_write &&
           (mode & open_mode::sharing_mask) <= highest_sharing_mode;
}

// True for write-only as well as read and write access.
bool writes(std::uint8_t mode) {
    return (mode & open_mode::access_mask) != open_mode::read;
}

// A device named without any folder is found without reaching a disk, as DOS does.
bool names_bare_device(std::string_view text, const drives::DosPath& path) {
    return text.find_first_of("\\/") == std::string_view::npos && !path.names_root() &&
           drives::device_named(path.last());
}

} // namespace

FileServices::FileServices(DosContext& context)
    : context_(context), state_(context.state), memory_(context.memory), files_(context.files),
      transfer_(largest_transfer), timed_drives_(!context.board.config.fast_disks) {}

// ---- handles and entries

inline OpenFile* FileServices::file_of(std::uint16_t handle) {
    // Null for a handle outside the table, an unused one, or one whose entry is not in use, so
    // callers test a single pointer. The pointer holds only until the entry is released.
    const auto index = HandleTable(memory_, state_.current_psp).entry(handle);
    return index ? files_.at(*index) : nullptr;
}

// Puts an opened file into the table and gives it the first free handle of the current program.
// The handle is looked for first, so a full handle table adds no entry that nothing would release.
Expected<std::uint16_t> FileServices::install(OpenFile file) {
    HandleTable table(context_.memory, context_.state.current_psp);
    const auto handle = table.free_handle();
    if (!handle) {
        return DosError::too_many_open_files;
    }
    const auto index = context_.files.add(std::move(file));
    if (!index) {
        return DosError::too_many_open_files;
    }
    table.set(*handle, *index);
    return *handle;
}

// Drops one reference to an entry and finishes the file when the table hands it back as closed.
// The caller has to clear the handle itself.
void FileServices::release(std::uint8_t index) {
    auto closed = context_.files.release(index);
    // Devices have no locks, no host file and no directory entry to update.
    if (!closed || closed->kind != DeviceKind::file || !closed->body) {
        return;
    }
    share::unlock_all(*closed);
    // A file held only in memory is no HostFile and has no marks to renew.
    if (auto* host = dynamic_cast<drives::HostFile*>(closed->body.get())) {
        share::mark_remaining(context_.files, *host);
    }
    // A file that was only read keeps its old time.
    if (!closed->written) {
        return;
    }
    // DOS writes the directory entry when a file that was written is closed.
    closed->body->set_modified(drives::time_of(closed->stamp.value_or(context_.calendar.stamp())));
    // The directory update takes drive time, and only a file on a drive has one to wait for.
    if (closed->drive != nullptr) {
        wait_for_directory_update(*closed->drive);
    }
}

// The drive's time, from its timing model, passes while DOS waits for it. The BIOS waits with
// interrupts enabled (the disk controller's own interrupt ends the wait), so the timer keeps
// ticking meanwhile. --fast-disks leaves the drives without time of their own.
void FileServices::wait_for_drive(std::uint64_t nanoseconds) {
    // Held for the whole wait, during which interrupt handlers of the program can run.
    const InDos busy(context_.memory);
    Cpu& cpu = context_.cpu;
    // A program may have called with interrupts disabled. Its setting is restored after the wait,
    // and without enabling them the timer could not tick meanwhile.
    const bool enabled = cpu.interrupts_enabled();
    cpu.sti();
    // Nanoseconds become seconds for the clock, which converts them to cycles of the machine's
    // processor.
    cpu.spend_long(context_.board.clock.cycles_for_seconds(double(nanoseconds) / ns_per_second));
    if (!enabled) {
        cpu.cli();
    }
}

std::uint64_t FileServices::now_ns() const {
    return std::uint64_t(context_.board.clock.seconds() * ns_per_second);
}

// Charges only bytes that really came from or went to the disk, so a count of zero costs nothing.
// The position is where the transfer began, which the timing model needs besides the length.
void FileServices::wait_for_transfer(OpenFile& file, std::uint64_t position, std::uint64_t bytes) {
    if (timed_drives_ && bytes > 0) {
        wait_for_drive(
            file.drive->timing().transfer_ns(now_ns(), file.body.get(), position, bytes));
    }
}

void FileServices::wait_for_directory_update(drives::Drive& drive) {
    if (timed_drives_) {
        wait_for_drive(drive.timing().directory_update_ns(now_ns()));
    }
}

// Gives an entry without a body or a drive, so code that handles any OpenFile must ask for its
// kind before using those. The result always holds a value, and callers take it without a test.
std::optional<OpenFile> FileServices::make_device_entry(CharacterDevice device, std::uint8_t mode,
                                                        std::string name) const {
    OpenFile file;
    file.kind = kind_of(device);
    file.mode = mode;
    file.name = std::move(name);
    return file;
}

// Must run while the system file table is still empty: the order AUX, CON, PRN then gives them
// entries 0, 1 and 2, which standard_handles counts on.
void FileServices::open_standard_devices() {
    const std::pair<CharacterDevice, const char*> devices[] = {{CharacterDevice::auxiliary, "AUX"},
                                                               {CharacterDevice::console, "CON"},
                                                               {CharacterDevice::printer, "PRN"}};
    for (const auto& [device, name] : devices) {
        context_.files.add(*make_device_entry(device, open_mode::read_write, name));
    }
}

// Each handle counts as a reference of its own, so CON gains three here. Whatever the table held
// before is overwritten without being released, so the PSP should be a new one.
void FileServices::install_standard_handles(std::uint16_t psp) {
    HandleTable table(context_.memory, psp);
    for (std::uint16_t handle = 0; handle < standard_device_handles; ++handle) {
        table.set(handle, standard_handles[handle]);
        context_.files.reference(standard_handles[handle]);
    }
}

// Gives the child the parent's entries under the same handle numbers, so both share one file
// position. Only the default number of handles is looked at, even when the parent has a larger
// table.
void FileServices::inherit_handles(std::uint16_t parent, std::uint16_t child) {
    const HandleTable from(context_.memory, parent);
    HandleTable to(context_.memory, child);
    for (std::uint16_t handle = 0; handle < psp::default_handles; ++handle) {
        const auto index = from.entry(handle);
        const OpenFile* file = index ? context_.files.at(*index) : nullptr;
        // A file opened with the no-inherit bit stays with the parent, and the child's handle is
        // left as it was.
        if (file && (file->mode & open_mode::no_inherit) == 0) {
            to.set(handle, *index);
            context_.files.reference(*index);
        }
    }
}

// The count is the table's own, so handles beyond the default ones are closed too.
void FileServices::close_all(std::uint16_t psp) {
    HandleTable table(context_.memory, psp);
    const std::uint16_t count = table.count();
    for (std::uint16_t handle = 0; handle < count; ++handle) {
        if (const auto index = table.entry(handle)) {
            // Cleared before the release, which may wait for the drive with interrupts enabled;
            // the handle must not lead to an entry that is going away.
            table.clear(handle);
            release(*index);
        }
    }
}

// ---- opening and creating

Expected<std::uint16_t> FileServices::open_device(CharacterDevice device, std::uint8_t mode,
                                                  std::string name) {
    return install(*make_device_entry(device, mode, std::move(name)));
}

// Opens the bytes behind a directory entry for open_entry and read_file. The writable flag is what
// the caller needs, while host_writable is what the disk and the entry allow, and the two can
// differ in both directions.
Expected<FileServices::Body> FileServices::open_body(const Location& location, bool writable) {
    const drives::DirectoryEntry& entry = *location.entry;
    // Such a file is served from memory and has no identity, so the sharing check in open_entry
    // passes it by.
    if (entry.virtual_file) {
        return Body{std::make_shared<drives::MemoryFile>(entry.virtual_file->bytes), std::nullopt};
    }
    // The file is opened for writing when the disk allows it, so that one open file can serve
    // every handle of it; a write-protected disk's files are only ever read.
    const bool host_writable = !location.drive->write_protected() && !entry.read_only();
    auto opened = location.drive->open_file(entry.place, host_writable ? drives::Access::read_write
                                                                       : drives::Access::read);
    // The host may refuse writing although the attributes allow it. A caller that only reads is
    // then served by a second, read-only open.
    if (!opened && host_writable && !writable) {
        opened = location.drive->open_file(entry.place, drives::Access::read);
    }
    if (!opened) {
        return opened.error();
    }
    auto body = context_.files.share(*opened);
    // Checked only after the open, because the size comes from the body.
    if (body->size() > largest_dos_file) {
        return DosError::access_denied;
    }
    // On a write-protected disk the open succeeds and the first write meets the critical error.
    if (writable && !body->writable() && !location.drive->write_protected()) {
        return DosError::access_denied;
    }
    return Body{std::move(body), opened->identity};
}

// Makes an open file of a located entry, with the refusals in order: no such file, a folder or
// read-only file, what the host says, and sharing last. Sharing needs the identity that only the
// open provides; a refusal there drops the body again.
Expected<std::uint16_t> FileServices::open_entry(const Location& location, std::uint8_t mode) {
    if (location.path.names_root() || !location.entry) {
        return DosError::file_not_found;
    }
    const drives::DirectoryEntry& entry = *location.entry;
    if (entry.is_folder() || (writes(mode) && entry.read_only())) {
        return DosError::access_denied;
    }
    auto body = open_body(location, writes(mode));
    if (!body) {
        return body.error();
    }
    if (body->identity && context_.files.sharing_conflict(*body->identity, mode)) {
        return DosError::sharing_violation;
    }
    OpenFile file;
    file.mode = mode;
    file.body = std::move(body->bytes);
    file.identity = body->identity;
    if (auto* host = dynamic_cast<drives::HostFile*>(file.body.get())) {
        // The first check compares the mode with the files open in this table, this one with the
        // marks on the host file. Both have to agree.
        if (const DosError refused = share::admit(*host, mode); refused != DosError::none) {
            return refused;
        }
        // With others allowed to write, bytes kept from an earlier read could be out of date.
        if (share::others_may_write(mode)) {
            host->read_through();
        }
    }
    file.drive = location.drive;
    // Remembers which disk was in the drive, so that a later read or write can tell when another
    // one has taken its place.
    file.disk_identity = location.drive->disk_identity();
    file.name = location.path.text();
    return install(std::move(file));
}

// Looks for a device twice. A bare name such as CON is recognised before any disk is touched,
// while one with a folder in front is looked up first, so that its path can fail before the device
// is opened.
Expected<std::uint16_t> FileServices::open_path(std::string_view text, std::uint8_t mode) {
    if (!mode_is_valid(mode)) {
        return DosError::invalid_access_code;
    }
    const auto path = context_.paths.parse(text, drives::Wildcards::refused);
    if (!path) {
        return path.error();
    }
    if (names_bare_device(text, *path)) {
        return open_device(*drives::device_named(path->last()), mode, path->last());
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    if (!path->names_root()) {
        if (const auto device = drives::device_named(path->last())) {
            return open_device(*device, mode, path->last());
        }
    }
    return open_entry(*location, mode);
}

// Creates or empties the file at a location and opens it for reading and writing. Everything that
// can refuse the call, apart from a full handle table, comes before the old contents are cut.
Expected<std::uint16_t> FileServices::create_at(const Location& location, std::uint16_t attributes,
                                                WhenExists when_exists) {
    drives::Drive& drive = *location.drive;
    if (location.path.names_root()) {
        return DosError::access_denied;
    }
    // Asks for the disk before anything on it is changed.
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    std::shared_ptr<drives::FileBody> body;
    drives::FileIdentity identity;
    drives::VolumePath place;
    bool replacing = false;
    if (location.entry) {
        const drives::DirectoryEntry& entry = *location.entry;
        // Functions 5Bh and 6Ch want a file that did not exist, so even one that could be replaced
        // is an error for them.
        if (when_exists == WhenExists::fail) {
            return DosError::file_exists;
        }
        if (entry.is_folder() || entry.read_only() || entry.virtual_file) {
            return DosError::access_denied;
        }
        const auto opened = drive.open_file(entry.place, drives::Access::read_write);
        if (!opened) {
            return opened.error();
        }
        body = context_.files.share(*opened);
        identity = opened->identity;
        auto* host = dynamic_cast<drives::HostFile*>(body.get());
        // The host marks are asked for only when no file in the table conflicts. A refusal by
        // either is reported as a sharing violation.
        if (context_.files.sharing_conflict(identity, open_mode::read_write) ||
            (host && share::admit(*host, open_mode::read_write) != DosError::none)) {
            return DosError::sharing_violation;
        }
        if (!body->writable()) {
            return DosError::access_denied;
        }
        // The old size goes back to the drive's free room before the resize, after which the body
        // would no longer tell it.
        drive.shrank(body->size());
        replacing = body->size() > 0;
        if (replacing) {
            body->resize(0);
        }
        place = entry.place;
    } else {
        const auto created =
            drive.volume().create_file(location.folder, location.path.last(), location.folder_seen);
        if (!created) {
            return created.error();
        }
        body = context_.files.share(*created);
        identity = created->identity;
        place = location.folder / location.path.last();
        if (auto* host = dynamic_cast<drives::HostFile*>(body.get())) {
            share::admit(*host, open_mode::read_write);
        }
    }
    // The archive bit is added to whatever the program asked for.
    drive.set_attributes(place, std::uint8_t(attributes | drives::attribute::archive));
    // The read-only mark comes after the body was opened for writing, so whoever created the file
    // can still fill it through this handle.
    if ((attributes & drives::attribute::read_only) != 0) {
        drive.volume().set_read_only(place, true);
    }
    OpenFile file;
    file.mode = open_mode::read_write;
    file.identity = identity;
    file.body = std::move(body);
    file.drive = &drive;
    file.disk_identity = drive.disk_identity();
    file.name = location.path.text();
    // Counts as written from the start, so that even a file left empty gets its time when it is
    // closed.
    file.written = true;
    file.replacing = replacing;
    ++context_.state.disk_changes;
    wait_for_directory_update(drive);
    return install(std::move(file));
}

Expected<std::uint16_t> FileServices::create_path(std::string_view text, std::uint16_t attributes,
                                                  WhenExists when_exists) {
    // Bits beyond the changeable attributes are refused before the path is even parsed.
    if ((attributes & ~creatable_attributes) != 0) {
        return DosError::access_denied;
    }
    auto path = context_.paths.parse(text, drives::Wildcards::refused);
    if (!path) {
        // When creating, a missing file is no error in itself, so a name the parser does not find
        // is reported as a missing path.
        return path.error() == DosError::file_not_found ? DosError::path_not_found : path.error();
    }
    if (names_bare_device(text, *path)) {
        return open_device(*drives::device_named(path->last()), open_mode::read_write,
                           path->last());
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    if (!path->names_root()) {
        if (const auto device = drives::device_named(path->last())) {
            return open_device(*device, open_mode::read_write, path->last());
        }
    }
    return create_at(*location, attributes, when_exists);
}

// Reads a whole file into one buffer that the object keeps. The span it returns is good only until
// the next call, which overwrites the buffer or replaces it with a larger one.
Expected<std::span<const std::uint8_t>> FileServices::read_file(const Location& location) {
    if (!location.entry || location.entry->is_folder()) {
        return DosError::file_not_found;
    }
    auto body = open_body(location, false);
    if (!body) {
        return body.error();
    }
    drives::FileBody& bytes = *body->bytes;
    // Refused before a buffer is allocated for it.
    if (bytes.size() > largest_program_file) {
        return DosError::insufficient_memory;
    }
    // The buffer stays from one program file to the next, and is never cleared: the read
    // fills what is used of it.
    const auto size = std::size_t(bytes.size());
    // The buffer only grows: after a file of 40000 bytes, one of 10000 uses the same memory again.
    if (program_image_size_ < size) {
        program_image_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        program_image_size_ = size;
    }
    const auto transfer = bytes.read(0, std::span<std::uint8_t>(program_image_.get(), size));
    if (transfer.failed) {
        return DosError::access_denied;
    }
    // Holds the bytes actually read, which may be fewer than the size reported before.
    return std::span<const std::uint8_t>(program_image_.get(), transfer.count);
}

// ---- reading and writing

namespace {
// Whether the file's disk is in its drive, ready for the operation, with nothing to ask.
bool disk_at_hand(const OpenFile& file, Operation operation) {
    const drives::Drive* drive = file.drive;
    // Zero means that no disk is ready. The second comparison keeps a file from being read on or
    // written to a different disk than the one it was opened on.
    const std::uint32_t ready_disk = drive->ready_disk_identity();
    return ready_disk != 0 && ready_disk == file.disk_identity &&
           (operation == Operation::read || !drive->write_protected());
}
} // namespace

// The common case is settled without asking. Otherwise the disk the file belongs to is asked for
// by its identity, and the user may also choose to ignore the error, which the callers have to
// handle.
DiskAccess FileServices::require_file_disk(const OpenFile& file, Operation operation) {
    if (disk_at_hand(file, operation)) {
        return DiskAccess::granted;
    }
    return context_.paths.require_disk(*file.drive, operation, DiskArea::data, IgnoreAllowed::yes,
                                       file.disk_identity);
}

// Reads from the keyboard through the transfer buffer and stores only what was received, so the
// rest of the program's buffer keeps its contents.
std::uint16_t FileServices::read_device(OpenFile& file, FarPtr buffer, std::uint16_t count) {
    if (file.kind != DeviceKind::console || count == 0) {
        return 0; // NUL, AUX, PRN and CLOCK$ have nothing to read: end of file
    }
    std::span<std::uint8_t> into(transfer_.data(), count);
    std::size_t got = 0;
    // In raw mode the read ends only when the full count has arrived. Otherwise the console
    // decides how many characters a read delivers.
    if (file.raw) {
        for (; got < count; ++got) {
            into[got] = context_.console.read_character();
        }
    } else {
        got = context_.console.read_cooked(into);
    }
    context_.memory.write_block(buffer, into.first(got));
    return std::uint16_t(got);
}

std::uint16_t FileServices::read_file_data(OpenFile& file, FarPtr buffer, std::uint16_t count) {
    // The counter is compared before and after the read to find how much had to come from the
    // disk. A read served from bytes already held leaves it unchanged and costs no drive time.
    const std::uint64_t fetched_before = file.body->fetched_bytes();
    const auto got = file.body->read(file.position, std::span(transfer_.data(), count));
    // Comes before the position moves, because the timing needs the place where the read started.
    wait_for_transfer(file, file.position, file.body->fetched_bytes() - fetched_before);
    context_.memory.write_block(buffer, std::span(transfer_.data(), got.count));
    // Near the end of the file the count is shorter than the one asked for, and at the end it is
    // 0. Neither is an error.
    file.position += std::uint32_t(got.count);
    return std::uint16_t(got.count);
}

inline void FileServices::copy_to_program(FarPtr buffer, std::span<const std::uint8_t> bytes) {
    // One-byte reads are frequent enough to get the direct store in place of the block copy.
    if (bytes.size() == 1) {
        return memory_.write8(buffer, bytes.front());
    }
    memory_.write_block(buffer, bytes);
}

// A line reader's one-byte reads mostly find the byte in memory already: that case goes straight
// through, and everything else (errors, devices, a disk to ask for, the host) out of line.
void FileServices::read(Registers& registers) {
    OpenFile* file = file_of(registers.bx);
    if (file && !file->is_device() && file->can_read() && disk_at_hand(*file, Operation::read))
        [[likely]] {
        const std::uint16_t count = registers.cx;
        // Taken only when the whole count is held. A partial run is dropped, and the full path
        // reads from the same position again, since nothing has moved yet.
        if (const auto held = file->body->held(file->position, count); held.size() == count)
            [[likely]] {
            copy_to_program(FarPtr{registers.ds, registers.dx}, held);
            file->position += count;
            registers.ax = count;
            return ExtendedError::succeed(registers);
        }
    }
    read_in_full(registers, file);
}

// Takes the file as read looked it up, null included. An unknown handle is reported before missing
// read access, and a device never reaches the disk check, as it has no drive.
void FileServices::read_in_full(Registers& registers, OpenFile* file) {
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    if (!file->can_read()) {
        return context_.errors.fail(registers, DosError::access_denied);
    }
    const FarPtr buffer{registers.ds, registers.dx};
    if (file->is_device()) {
        registers.ax = read_device(*file, buffer, registers.cx);
        return ExtendedError::succeed(registers);
    }
    switch (require_file_disk(*file, Operation::read)) {
    case DiskAccess::granted: registers.ax = read_file_data(*file, buffer, registers.cx); break;
    // An ignored disk error looks to the program like the end of the file, and the position stays
    // where it was.
    case DiskAccess::ignored: registers.ax = 0; break;
    case DiskAccess::failed:
        return context_.errors.fail(registers, DosError::fail_on_critical_error);
    }
    ExtendedError::succeed(registers);
}

// Copies the program's bytes to the transfer buffer before the device sees them. They stay there
// after the call, which tell_error_output depends on.
Expected<std::uint16_t> FileServices::write_device(OpenFile& file, FarPtr buffer,
                                                   std::uint16_t count) {
    std::span<std::uint8_t> bytes(transfer_.data(), count);
    context_.memory.read_block(buffer, bytes);
    if (file.kind == DeviceKind::console) {
        // A pending break is handled before the first character appears.
        context_.console.check_break();
        for (const std::uint8_t byte : bytes) {
            context_.console.write(byte);
        }
    } else if (file.kind == DeviceKind::printer) {
        // When the printer does not take the bytes, a critical error is raised. Fail ends the call
        // with an error, ignore leaves the loop as if the bytes were printed, and any other
        // resolution offers the same bytes again.
        while (!context_.printer.print(bytes)) {
            const CriticalError error{CriticalCode::write_fault,
                                      Operation::write,
                                      DiskArea::data,
                                      0,
                                      CharacterDevice::printer,
                                      true};
            const Resolution resolution = context_.critical.raise(error);
            if (resolution == Resolution::fail) {
                return DosError::fail_on_critical_error;
            }
            if (resolution == Resolution::ignore) {
                break;
            }
        }
    }
    // The full count is reported for every device. Those that are neither console nor printer
    // simply swallow the data.
    return count;
}

// What went to the screen through the standard error, still in the transfer buffer, is also
// meant for whoever runs the machine.
void FileServices::tell_error_output(std::uint16_t count) {
    // Must directly follow write_device, before anything else uses the buffer. The view points
    // into the buffer, so an observer that wants to keep the text has to copy it.
    context_.board.events.notify(
        &MachineObserver::error_output,
        std::string_view(reinterpret_cast<const char*>(transfer_.data()), count));
}

// Makes the file end at its position, the effect of a write of zero bytes. Growth is limited by
// the disk: with 1000 bytes, a position of 4000 and room for 2000 more, the file ends at 3000. The
// position itself does not change.
Expected<std::uint16_t> FileServices::set_length(OpenFile& file) {
    drives::Drive& drive = *file.drive;
    const std::uint64_t old_size = file.body->size();
    std::uint64_t length = file.position;
    if (length > old_size) {
        length = old_size + drive.room_for(length - old_size);
    }
    if (!file.body->resize(length)) {
        return DosError::access_denied;
    }
    // Tells the drive by how much its free room changed. An unchanged length counts as shrinking
    // by 0.
    if (length > old_size) {
        drive.grew(length - old_size);
    } else {
        drive.shrank(old_size - length);
    }
    file.written = true;
    ++context_.state.disk_changes;
    return std::uint16_t(0);
}

// Writes as much as the 32-bit size and the free room allow, and returns that count. A full disk
// is no error here: the program notices it by a count smaller than the one in CX.
Expected<std::uint16_t> FileServices::write_file_data(OpenFile& file, FarPtr buffer,
                                                      std::uint16_t count) {
    drives::Drive& drive = *file.drive;
    if (count == 0) {
        return set_length(file);
    }
    const std::uint64_t old_size = file.body->size();
    // At position FFFFFFF0h only 15 bytes are left below the limit, whatever the count.
    std::uint64_t fitting = std::min<std::uint64_t>(count, largest_dos_file - file.position);
    const std::uint64_t end = file.position + fitting;
    // Only growth needs room, so data inside the file can be overwritten even on a full disk.
    if (end > old_size) {
        const std::uint64_t room_end = old_size + drive.room_for(end - old_size);
        // With 1000 bytes in the file, 500 to write at 900 and room for 200, the file may reach
        // 1200 and 300 bytes fit. A gap between the old end and the position uses room too, and
        // when it takes all of it nothing is written.
        fitting = room_end > file.position ? std::min(fitting, room_end - file.position) : 0;
    }
    const auto put = file.body->write(file.position, bytes_at(buffer, std::size_t(fitting)));
    // A failure after some bytes were stored is reported as a short write, so that the program
    // learns what did get through.
    if (put.failed && put.count == 0) {
        return DosError::access_denied;
    }
    const std::uint64_t new_size = file.body->size();
    // Uses the size the file really reached, which may be below the one planned.
    if (new_size > old_size) {
        drive.grew(new_size - old_size);
    }
    // Waits for the bytes that were written, from the position where they began, so it has to come
    // before the position moves.
    wait_for_transfer(file, file.position, put.count);
    file.position += std::uint32_t(put.count);
    file.written = true;
    ++context_.state.disk_changes;
    return std::uint16_t(put.count);
}

// Gives the program's bytes without a copy where they lie in one piece. The view is good only
// until that memory or the transfer buffer changes, so it is used at once.
std::span<const std::uint8_t> FileServices::bytes_at(FarPtr buffer, std::size_t count) {
    // 32 bytes at offset FFF0h continue at offset 0 of the same segment. A run is then shorter
    // than the count and cannot be used.
    if (const auto run = context_.memory.run_at(buffer, count); run.size() == count) {
        return run;
    }
    // A buffer that wraps within its segment is gathered first.
    std::span<std::uint8_t> bytes(transfer_.data(), count);
    context_.memory.read_block(buffer, bytes);
    return bytes;
}

void FileServices::write(Registers& registers) {
    OpenFile* file = file_of(registers.bx);
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    if (!file->can_write()) {
        return context_.errors.fail(registers, DosError::access_denied);
    }
    const FarPtr buffer{registers.ds, registers.dx};
    Expected<std::uint16_t> written = std::uint16_t(0);
    if (file->is_device()) {
        written = write_device(*file, buffer, registers.cx);
        // Goes by the handle number, so the same console reached through another handle is not
        // reported.
        if (file->kind == DeviceKind::console && registers.bx == standard_error_handle) {
            tell_error_output(registers.cx);
        }
    } else {
        switch (require_file_disk(*file, Operation::write)) {
        case DiskAccess::granted: written = write_file_data(*file, buffer, registers.cx); break;
        // Claims the full count for data that went nowhere, and leaves the file and its position
        // as they were.
        case DiskAccess::ignored: written = registers.cx; break;
        case DiskAccess::failed: written = DosError::fail_on_critical_error; break;
        }
    }
    context_.errors.answer_in_ax(registers, written);
}

// Moves the shared position of the entry, so the change shows through each duplicate of the
// handle. No disk is touched, and a position past the end is accepted; a later write there makes
// the file longer.
void FileServices::seek(Registers& registers) {
    OpenFile* file = file_of(registers.bx);
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    // Negative distances need no case of their own because the 32-bit sum wraps: FFFFh:FFFEh from
    // the end of a 100-byte file gives 98.
    const auto offset = std::uint32_t((std::uint32_t(registers.cx) << 16) | registers.dx);
    std::uint32_t base = 0;
    switch (registers.al()) {
    case from_start: base = 0; break;
    case from_current: base = file->position; break;
    case from_end:
        // Limited to what 32 bits can hold, since the body counts its size in 64. A device has no
        // size and uses 0.
        base = file->body ? std::uint32_t(std::min(file->body->size(), largest_dos_file)) : 0;
        break;
    default: return context_.errors.fail(registers, DosError::invalid_function);
    }
    // A device keeps no position, so the answer is 0 whatever was asked.
    file->position = file->is_device() ? 0 : base + offset;
    registers.ax = std::uint16_t(file->position);
    registers.dx = std::uint16_t(file->position >> 16);
    ExtendedError::succeed(registers);
}

// ---- the functions by name

void FileServices::open(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    // A path that cannot be read from the program's memory is treated as one that does not exist.
    const auto handle =
        text ? open_path(*text, registers.al()) : Expected<std::uint16_t>(DosError::path_not_found);
    context_.errors.answer_in_ax(registers, handle);
}

void FileServices::create(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    const auto handle = text ? create_path(*text, registers.cx, WhenExists::truncate)
                             : Expected<std::uint16_t>(DosError::path_not_found);
    context_.errors.answer_in_ax(registers, handle);
}

void FileServices::create_new(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    // Differs from create only in that an existing file is an error and is left untouched.
    const auto handle = text ? create_path(*text, registers.cx, WhenExists::fail)
                             : Expected<std::uint16_t>(DosError::path_not_found);
    context_.errors.answer_in_ax(registers, handle);
}

// Combines open, create and replace. It opens the file first to learn whether it exists, and then
// keeps that handle, replaces the file, refuses it or creates it, as DL says. CX reports which of
// these happened; AX and CX change only on success, except for the error code.
void FileServices::extended_open(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.si});
    if (!text) {
        return context_.errors.fail(registers, DosError::path_not_found);
    }
    if (registers.al() != 0) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    const std::uint8_t mode = registers.bl();
    const std::uint8_t when_exists = registers.dl() & exists_action_mask;
    const std::uint8_t when_missing = registers.dl() & missing_action_mask;
    auto handle = open_path(*text, mode);
    std::uint16_t action = action_opened;
    if (handle && when_exists == exists_replace) {
        // The probing handle is closed before the file is created again, because it would
        // otherwise count as another open of the same file in the sharing check. The new handle
        // reads and writes, whatever mode was asked for.
        Registers closing;
        closing.bx = *handle;
        close(closing);
        handle = create_path(*text, registers.cx, WhenExists::truncate);
        action = action_replaced;
    } else if (handle && when_exists != exists_open) {
        Registers closing;
        closing.bx = *handle;
        close(closing);
        handle = DosError::file_exists;
    } else if (!handle && handle.error() == DosError::file_not_found &&
               when_missing == missing_create) {
        // Only a missing file is created; a missing folder or a refused access remains an error.
        handle = create_path(*text, registers.cx, WhenExists::fail);
        action = action_created;
    }
    if (!handle) {
        return context_.errors.fail(registers, handle.error());
    }
    registers.ax = *handle;
    registers.cx = action;
    ExtendedError::succeed(registers);
}

// Uses nothing but BX of the registers it is given, so extended_open and the FCB functions can
// call it with a fresh set.
void FileServices::close(Registers& registers) {
    HandleTable table(context_.memory, context_.state.current_psp);
    const auto index = table.entry(registers.bx);
    if (!index || !context_.files.at(*index)) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    // The handle goes first, since the release may wait for the drive with interrupts enabled.
    table.clear(registers.bx);
    release(*index);
    ExtendedError::succeed(registers);
}

void FileServices::lock_region(Registers& registers) {
    OpenFile* file = file_of(registers.bx);
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    // CX:DX is the start of the region and SI:DI its length, high words first.
    const LockedRegion region{std::uint32_t(registers.cx) << 16 | registers.dx,
                              std::uint32_t(registers.si) << 16 | registers.di};
    // Stays in force when AL names neither action.
    DosError outcome = DosError::invalid_function;
    if (registers.al() == lock_action::lock) {
        outcome = share::lock(context_.files, *file, region);
    } else if (registers.al() == lock_action::unlock) {
        outcome = share::unlock(*file, region);
    }
    if (outcome != DosError::none) {
        return context_.errors.fail(registers, outcome);
    }
    ExtendedError::succeed(registers);
}

// Both handles lead to the same entry, so they share its position and mode. The added reference
// keeps the file open until both are closed.
void FileServices::duplicate(Registers& registers) {
    HandleTable table(context_.memory, context_.state.current_psp);
    const auto index = table.entry(registers.bx);
    if (!index || !context_.files.at(*index)) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    const auto handle = table.free_handle();
    if (!handle) {
        return context_.errors.fail(registers, DosError::too_many_open_files);
    }
    table.set(*handle, *index);
    context_.files.reference(*index);
    registers.ax = *handle;
    ExtendedError::succeed(registers);
}

void FileServices::force_duplicate(Registers& registers) {
    HandleTable table(context_.memory, context_.state.current_psp);
    const auto index = table.entry(registers.bx);
    // The target must lie within the table but need not be in use.
    if (!index || !context_.files.at(*index) || registers.cx >= table.count()) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    // Duplicating a handle onto itself must do nothing: the steps below would release its entry
    // and then point the handle at it again.
    if (registers.cx != registers.bx) {
        // Whatever the target handle had open is closed first. If it already led to the same
        // entry, the reference of BX keeps that entry alive meanwhile.
        if (const auto previous = table.entry(registers.cx)) {
            table.clear(registers.cx);
            release(*previous);
        }
        table.set(registers.cx, *index);
        context_.files.reference(*index);
    }
    ExtendedError::succeed(registers);
}

void FileServices::file_time(Registers& registers) {
    OpenFile* file = file_of(registers.bx);
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    if (registers.al() == set_time) {
        // The directory entry takes the time when the file is closed, as DOS writes it then.
        file->stamp = drives::DosStamp{registers.dx, registers.cx};
        // Setting a time counts as a write for a file, as release would otherwise leave the host
        // file's time alone. A device has nothing to store.
        file->written = file->kind == DeviceKind::file;
        return ExtendedError::succeed(registers);
    }
    if (registers.al() != get_time) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    // The present time is the answer when nothing better is known, which covers devices and files
    // written since they were opened. A time the program set comes first, then the stored time of
    // an unwritten file.
    drives::DosStamp stamp = context_.calendar.stamp();
    if (file->stamp) {
        stamp = *file->stamp;
    } else if (!file->is_device() && !file->written) {
        // A file only the emulation holds has no time of its own.
        if (const auto modified = file->body->modified()) {
            stamp = drives::stamp_of(*modified);
        }
    }
    registers.cx = stamp.time;
    registers.dx = stamp.date;
    ExtendedError::succeed(registers);
}

// Moves the handle table to a block of the right size, or back into the PSP when the default
// number is enough. The order matters: check, allocate, copy, switch the pointer, and only then
// free the old block, so that a failure leaves the old table in use.
void FileServices::set_handle_count(Registers& registers) {
    const std::uint16_t psp_segment = context_.state.current_psp;
    HandleTable table(context_.memory, psp_segment);
    const std::uint16_t wanted = registers.bx;
    const std::uint16_t current = table.count();
    // The table in the PSP already has the default number of slots, so a smaller wish changes
    // nothing.
    if (wanted <= psp::default_handles && current <= psp::default_handles) {
        return ExtendedError::succeed(registers);
    }
    // Going from 50 handles to 30 fails while handle 35 is open, because its entry could no longer
    // be reached or closed.
    for (std::uint16_t handle = wanted; handle < current; ++handle) {
        if (table.entry(handle)) {
            return context_.errors.fail(registers, DosError::too_many_open_files);
        }
    }
    const FarPtr old_table = table.table();
    FarPtr new_table{psp_segment, psp::handle_table};
    if (wanted > psp::default_handles) {
        // Each handle takes one byte, so 50 of them need 4 paragraphs. The block belongs to the
        // program that owns the table.
        const auto segment = context_.arena.allocate(paragraphs_for(wanted), psp_segment);
        if (!segment) {
            return context_.errors.fail(registers, segment.error());
        }
        new_table = FarPtr{*segment, 0};
    }
    // The count never falls below the default, even when fewer handles were asked for.
    const std::uint16_t size = std::max(wanted, psp::default_handles);
    for (std::uint16_t handle = 0; handle < size; ++handle) {
        // Slots beyond the old table start unused. The entries only move, so no reference is added
        // or dropped.
        const std::uint8_t entry =
            handle < current ? context_.memory.read8(old_table.plus(handle)) : psp::unused_handle;
        context_.memory.write8(new_table.plus(handle), entry);
    }
    // Pointer and count change only after the new table is filled.
    context_.memory.write_far(FarPtr{psp_segment, psp::handle_pointer}, new_table);
    context_.memory.write16(FarPtr{psp_segment, psp::handle_count}, size);
    // A table this function made before goes back to the arena.
    const bool own_block = old_table.offset == 0 && old_table.segment != psp_segment &&
                           context_.arena.block_at(old_table.segment) &&
                           context_.arena.block_at(old_table.segment)->owner == psp_segment;
    if (own_block) {
        context_.arena.release(old_table.segment);
    }
    ExtendedError::succeed(registers);
}

void FileServices::commit(Registers& registers) {
    // Writes reach the host at once, so there is nothing left to flush.
    if (!file_of(registers.bx)) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    ExtendedError::succeed(registers);
}

// ---- function 44h

std::uint16_t FileServices::device_information(const OpenFile& file) const {
    const std::uint16_t raw = file.raw ? device_info::raw_mode : 0;
    switch (file.kind) {
    case DeviceKind::console: return std::uint16_t(device_info::console | raw);
    case DeviceKind::null: return device_info::null;
    case DeviceKind::printer: return std::uint16_t(device_info::printer | raw);
    case DeviceKind::auxiliary: return std::uint16_t(device_info::auxiliary | raw);
    case DeviceKind::clock: return device_info::clock;
    case DeviceKind::file: break;
    }
    // The low bits carry the drive index, and bit 6 is set while the file is unwritten: a file on
    // drive index 2 gives 0042h, and 0002h after its first write.
    const auto drive = std::uint16_t(file.drive->index() & device_info::drive_mask);
    return std::uint16_t(drive | (file.written ? 0 : device_info::file_not_written));
}

// The subfunctions that ask about a drive take it from BL and are answered first, because BX then
// holds no handle. The others need an open handle, even when the answer is the same for each file.
void FileServices::device_control(Registers& registers) {
    const std::uint8_t function = registers.al();
    if (function == ioctl::removable || function == ioctl::drive_remote) {
        const drives::Drive* drive = context_.paths.drive_numbered(registers.bl());
        if (!drive) {
            return context_.errors.fail(registers, DosError::invalid_drive);
        }
        if (function == ioctl::removable) {
            // 0 means removable and 1 fixed; only floppy drives count as removable.
            registers.ax = drive->kind() == drives::MediaKind::floppy ? 0 : 1;
        } else {
            registers.dx = 0;
        }
        return ExtendedError::succeed(registers);
    }
    if (function == ioctl::logical_drive_map) {
        // AL 0 tells that the drive has just one letter assigned to it.
        registers.set_al(0);
        return ExtendedError::succeed(registers);
    }
    OpenFile* file = file_of(registers.bx);
    if (!file) {
        return context_.errors.fail(registers, DosError::invalid_handle);
    }
    switch (function) {
    case ioctl::get_information: registers.dx = device_information(*file); break;
    case ioctl::set_information:
        // A disk file has no raw mode to set.
        if (!file->is_device()) {
            return context_.errors.fail(registers, DosError::invalid_function);
        }
        // Only the raw bit of DX is taken over. It decides how read_device gathers characters and
        // shows up again in the information word.
        file->raw = (registers.dx & device_info::raw_mode) != 0;
        break;
    case ioctl::input_status: {
        // The console is ready when a key waits, a file as long as its position is before the end.
        // The other devices have nothing to read and stay not ready.
        bool ready = false;
        if (file->kind == DeviceKind::console) {
            ready = context_.console.key_waiting();
        } else if (!file->is_device()) {
            ready = file->position < file->body->size();
        }
        registers.set_al(ready ? status_ready : status_not_ready);
        break;
    }
    // Output is reported ready for files and devices alike, without asking the printer.
    case ioctl::output_status: registers.set_al(status_ready); break;
    case ioctl::handle_remote: registers.dx = 0; break;
    default: return context_.errors.fail(registers, DosError::invalid_function);
    }
    ExtendedError::succeed(registers);
}

} // namespace pc::dos
