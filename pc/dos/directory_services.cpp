/*
 * Carries out DOS's folder, delete, attribute, rename and search calls on the volumes behind the
 * drives. The calls that change a disk parse and locate their path, refuse what DOS refuses, ask
 * for a writable directory, change the volume and then count state.disk_changes up. The searches
 * depend on that counter: they keep one folder listing and build it again when the counter, the
 * folder or the disk differs. The position of a search lives in the program's memory, in the
 * transfer area or the file control block, so a find-next call needs the record that its
 * find-first left there.
 */
#include "pc/dos/directory_services.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

namespace attribute = drives::attribute;
using drives::PackedName;

// The search record at the start of the transfer area (undocumented, kept as DOS 3.3+ lays it
// out: drive, pattern, attributes, entry number, folder) and the found entry after it.
namespace search {
// The pattern takes 11 bytes, 01h to 0Bh, which is why the attributes follow at 0Ch. The next and
// folder words are this code's own position in a search: an index into the folder's listing and a
// folder number.
constexpr std::uint16_t drive = 0x00;
constexpr std::uint16_t pattern = 0x01;
constexpr std::uint16_t attributes = 0x0C;
constexpr std::uint16_t next = 0x0D;
constexpr std::uint16_t folder = 0x0F;
constexpr std::uint16_t found_attributes = 0x15;
constexpr std::uint16_t found_time = 0x16;
constexpr std::uint16_t found_date = 0x18;
constexpr std::uint16_t found_size = 0x1A;
constexpr std::uint16_t found_name = 0x1E;
} // namespace search

// File control blocks: a normal one, and the extended one with a 7-byte header in front.
namespace fcb {
// In the first byte, where a normal block has its drive number, this value says that the 7-byte
// header comes first; the offsets of the normal block then count from behind that header.
constexpr std::uint8_t extended_mark = 0xFF;
constexpr std::uint16_t extended_attributes = 0x06;
constexpr std::uint16_t extended_header = 0x07;
constexpr std::uint16_t drive = 0x00;
constexpr std::uint16_t name = 0x01;
constexpr std::uint16_t next = 0x0C; // the current block and record size words keep the search
constexpr std::uint16_t folder = 0x0E;
constexpr std::uint8_t found = 0x00;
constexpr std::uint8_t none = 0xFF;
// A found entry is a drive byte followed by its 32-byte directory entry.
constexpr std::uint16_t entry_attributes = 0x0B;
constexpr std::uint16_t entry_time = 0x16;
constexpr std::uint16_t entry_date = 0x18;
constexpr std::uint16_t entry_size = 0x1C;
constexpr std::size_t entry_length = 32;
} // namespace fcb

namespace attributes_function {
constexpr std::uint8_t get = 0x00;
constexpr std::uint8_t set = 0x01;
} // namespace attributes_function

constexpr std::uint16_t current_folder_answer = 0x0100;
// Eight characters, a dot, three characters and the closing zero.
constexpr std::size_t found_name_length = 13;
// Entries with one of these bits are found only by a search that asks for that bit.
constexpr std::uint8_t hidden_bits = attribute::hidden | attribute::system | attribute::directory;

// The two dot entries keep their dots as the first characters of the packed name, padded with
// blanks, instead of being split into name and extension.
PackedName packed_of(std::string_view name) {
    if (name == "." || name == "..") {
        PackedName packed;
        packed.fill(' ');
        std::copy(name.begin(), name.end(), packed.begin());
        return packed;
    }
    return drives::pack_name(name);
}

// A label is one run of characters without a dot, so it is copied straight into the packed field:
// a longer one is cut, a shorter one padded with blanks.
PackedName packed_label(std::string_view label) {
    PackedName packed;
    packed.fill(' ');
    std::copy_n(label.begin(), std::min(label.size(), packed.size()), packed.begin());
    return packed;
}

// A search for exactly the volume label finds labels and nothing else; with other bits beside it,
// the label comes in addition to the files. For the rest, no hidden, system or directory bit may
// be left over that was not asked for: an entry both hidden and system is not found by a search
// that asks for hidden alone. Read-only and archive bits never keep an entry out.
bool attributes_match(std::uint8_t entry, std::uint8_t wanted) {
    if (wanted == attribute::volume_label) {
        return (entry & attribute::volume_label) != 0;
    }
    if ((entry & attribute::volume_label) != 0) {
        return (wanted & attribute::volume_label) != 0;
    }
    return (entry & hidden_bits & ~wanted) == 0;
}

// Keeps the name in two forms: the packed one is compared with patterns, the other is what a
// search by path reports.
DirectoryServices::Candidate candidate_of(const drives::DirectoryEntry& entry) {
    return {packed_of(entry.name), entry.name, entry.attributes, entry.stamp, entry.size};
}

// Both dot entries get the time of the folder being searched, and an empty stamp when the volume
// gives none.
DirectoryServices::Candidate dot_entry(std::string_view name, const drives::Drive& drive,
                                       const drives::VolumePath& folder) {
    const std::optional<std::time_t> modified = drive.volume().modified_time(folder);
    const drives::DosStamp stamp = modified ? drives::stamp_of(*modified) : drives::DosStamp{};
    return {packed_of(name), std::string(name), attribute::directory, stamp, 0};
}

// For calls that report a bad path as a missing folder; other errors pass unchanged.
DosError path_error(DosError error) {
    return error == DosError::file_not_found ? DosError::path_not_found : error;
}

} // namespace

DirectoryServices::DirectoryServices(DosContext& context) : context_(context) {}

// The common frame of the calls that take one path at DS:DX and answer with just an error or
// success. The member function does the work and need not know about registers; it is not called
// when no path can be read.
void DirectoryServices::answer_path_call(Registers& registers, PathCall call) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    context_.errors.answer(registers, text ? (this->*call)(*text) : DosError::path_not_found);
}

// ---- folders

DosError DirectoryServices::make(std::string_view text) {
    const auto path = context_.paths.parse(text, drives::Wildcards::refused);
    if (!path) {
        return path_error(path.error());
    }
    // The root must be ruled out first, since last() needs a component to return. A device name
    // cannot become a folder.
    if (path->names_root() || drives::device_named(path->last())) {
        return DosError::access_denied;
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    // Whatever has the name already, file or folder, stands in the way.
    if (location->entry) {
        return DosError::access_denied;
    }
    drives::Drive& drive = *location->drive;
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    if (drive.room_for(1) == 0) {
        return DosError::access_denied; // no cluster left for the new folder's entries
    }
    const DosError made =
        drive.volume().make_folder(location->folder, path->last(), location->folder_seen);
    if (made == DosError::none) {
        // Makes the kept listing stale, so that a search made after this one sees the new folder.
        // Each successful change below does the same.
        ++context_.state.disk_changes;
        // The new folder takes its time from DOS's calendar, which need not agree with the clock
        // of the host.
        drive.volume().set_modified(location->folder / path->last(),
                                    drives::time_of(context_.calendar.stamp()));
    }
    return made;
}

DosError DirectoryServices::remove(std::string_view text) {
    const auto path = context_.paths.parse(text, drives::Wildcards::refused);
    if (!path) {
        return path_error(path.error());
    }
    if (path->names_root()) {
        return DosError::access_denied;
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    if (!location->entry || !location->entry->is_folder()) {
        return DosError::path_not_found;
    }
    drives::Drive& drive = *location->drive;
    // Neither the current folder nor one above it may go. With \A\B current, \A and \A\B are
    // refused, and \A\C is not. The size test comes first because std::equal would otherwise read
    // past the end of a shorter current folder.
    const auto current = drives::folder_components(drive.current_folder());
    if (current.size() >= path->components.size() &&
        std::equal(path->components.begin(), path->components.end(), current.begin())) {
        return DosError::remove_current_directory;
    }
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    // A host folder that holds files DOS cannot see is not empty either.
    if (drive.volume().holds_anything(location->entry->place)) {
        return DosError::access_denied;
    }
    const DosError removed = drive.volume().remove_folder(location->entry->name_place);
    if (removed == DosError::none) {
        ++context_.state.disk_changes;
        drive.forget_attributes(location->entry->place);
    }
    return removed;
}

DosError DirectoryServices::change(std::string_view text) {
    if (text.empty()) {
        return DosError::path_not_found; // DOS names no folder by an empty path
    }
    const auto path = context_.paths.parse(text, drives::Wildcards::refused);
    if (!path) {
        return path_error(path.error());
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    // The root has no directory entry, so it passes without one; any other path must lead to a
    // folder.
    if (!path->names_root() && (!location->entry || !location->entry->is_folder())) {
        return DosError::path_not_found;
    }
    // The text is built again from the parsed components, so the length limit applies to the full
    // path from the root and not to what the program typed.
    const std::string folder = drives::folder_text(path->components);
    if (folder.size() > drives::max_folder_length) {
        return DosError::path_not_found;
    }
    // Set only after every check, so a failing call leaves the old folder in force. This changes
    // the folder of the path's drive and does not switch to that drive.
    location->drive->set_current_folder(folder);
    return DosError::none;
}

void DirectoryServices::make_folder(Registers& registers) {
    answer_path_call(registers, &DirectoryServices::make);
}

void DirectoryServices::remove_folder(Registers& registers) {
    answer_path_call(registers, &DirectoryServices::remove);
}

void DirectoryServices::change_folder(Registers& registers) {
    answer_path_call(registers, &DirectoryServices::change);
}

void DirectoryServices::current_folder(Registers& registers) {
    const drives::Drive* drive = context_.paths.drive_numbered(registers.dl());
    if (!drive) {
        return context_.errors.fail(registers, DosError::invalid_drive);
    }
    // DOS gives the folder without the drive and the leading backslash.
    const std::string& folder = drive->current_folder();
    // Skipping the first character needs a stored folder of at least one character, since substr
    // throws beyond the end. A lone backslash gives the empty string.
    context_.memory.write_asciiz(FarPtr{registers.ds, registers.si},
                                 std::string_view(folder).substr(1));
    registers.ax = current_folder_answer;
    ExtendedError::succeed(registers);
}

// ---- entries

DosError DirectoryServices::erase(std::string_view text) {
    const auto location = context_.paths.locate_existing(text, DosError::access_denied);
    if (!location) {
        return location.error();
    }
    const drives::DirectoryEntry& entry = *location->entry;
    if (entry.is_folder() || entry.read_only() || entry.virtual_file) {
        return DosError::access_denied;
    }
    drives::Drive& drive = *location->drive;
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    // As with SHARE loaded: an open file is not deleted.
    if (const auto identity = drive.volume().identity(entry.place);
        identity && context_.files.is_open(*identity)) {
        return DosError::access_denied;
    }
    // The name is removed, not the place it leads to; the two differ for a link.
    const DosError removed = drive.volume().remove_file(entry.name_place);
    const bool is_link = entry.name_place != entry.place;
    if (removed == DosError::none) {
        ++context_.state.disk_changes;
        // Deleting a link frees none of the target's space, and the target lives on with its
        // attributes. Only a real file gives back its size and loses its kept attributes, which a
        // new file at the same place would otherwise inherit.
        if (!is_link) {
            drive.shrank(entry.size);
            drive.forget_attributes(entry.place);
        }
    }
    return removed;
}

void DirectoryServices::delete_file(Registers& registers) {
    answer_path_call(registers, &DirectoryServices::erase);
}

// Reads the attributes when set is false and otherwise replaces them with value. A get returns
// before the test for a writable directory, so it also works on a disk that cannot be written.
Expected<std::uint16_t> DirectoryServices::attributes_of(std::string_view text, bool set,
                                                         std::uint16_t value) {
    const auto location = context_.paths.locate_existing(text, DosError::file_not_found);
    if (!location) {
        return location.error();
    }
    const drives::DirectoryEntry& entry = *location->entry;
    if (!set) {
        return std::uint16_t(entry.attributes);
    }
    // A folder's attributes as read contain the directory bit, so a program may hand that bit back
    // for a folder; for a file it is refused. One bit outside the allowed ones refuses the whole
    // call, and nothing is changed.
    const std::uint16_t allowed =
        attribute::changeable | (entry.is_folder() ? attribute::directory : 0);
    if ((value & ~allowed) != 0 || entry.virtual_file) {
        return DosError::access_denied;
    }
    drives::Drive& drive = *location->drive;
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    // The read-only bit of a file is also set on the volume, and that comes first: if it fails,
    // the drive's kept attributes stay as they were. For a folder only the kept attributes change.
    if (!entry.is_folder()) {
        const DosError changed =
            drive.volume().set_read_only(entry.place, (value & attribute::read_only) != 0);
        if (changed != DosError::none) {
            return changed;
        }
    }
    drive.set_attributes(entry.place, std::uint8_t(value));
    ++context_.state.disk_changes;
    return value;
}

void DirectoryServices::attributes(Registers& registers) {
    const std::uint8_t function = registers.al();
    // Tested before the path is read, so an unknown subfunction gives its own error even when the
    // path is bad too.
    if (function != attributes_function::get && function != attributes_function::set) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    const auto result =
        text ? attributes_of(*text, function == attributes_function::set, registers.cx)
             : Expected<std::uint16_t>(DosError::path_not_found);
    if (!result) {
        return context_.errors.fail(registers, result.error());
    }
    // CX is an answer of the get function only; a set leaves the caller's value alone.
    if (function == attributes_function::get) {
        registers.cx = *result;
    }
    ExtendedError::succeed(registers);
}

// An error in the old name is passed on as it is, while one in the new name goes through
// path_error. The old entry must exist and the new one must not, so renaming something to its
// present name is refused as well.
DosError DirectoryServices::rename_path(std::string_view from, std::string_view to) {
    const auto old_path = context_.paths.parse(from, drives::Wildcards::refused);
    if (!old_path) {
        return old_path.error();
    }
    const auto new_path = context_.paths.parse(to, drives::Wildcards::refused);
    if (!new_path) {
        return path_error(new_path.error());
    }
    // A rename changes directory entries and copies no data, so both names must be on one drive.
    if (new_path->drive != old_path->drive) {
        return DosError::not_same_device;
    }
    if (old_path->names_root() || new_path->names_root() ||
        drives::device_named(old_path->last()) || drives::device_named(new_path->last())) {
        return DosError::access_denied;
    }
    const auto old_location = context_.paths.locate(*old_path);
    if (!old_location) {
        return old_location.error();
    }
    if (!old_location->entry) {
        return DosError::file_not_found;
    }
    const auto new_location = context_.paths.locate(*new_path);
    if (!new_location) {
        return new_location.error();
    }
    const drives::DirectoryEntry& entry = *old_location->entry;
    // A file may move to another folder on the way, as from \A\X.TXT to \B\Y.TXT. A folder can
    // only get a new name where it is: from \A to \B\A is refused.
    const bool folder_moves = entry.is_folder() && new_location->folder != old_location->folder;
    if (new_location->entry || entry.virtual_file || folder_moves) {
        return DosError::access_denied;
    }
    drives::Drive& drive = *old_location->drive;
    if (const DosError refused = context_.paths.require_writable_directory(drive);
        refused != DosError::none) {
        return refused;
    }
    const DosError renamed =
        drive.volume().rename(entry.name_place, new_location->folder, new_path->last());
    // A renamed link still leads to the same target, which keeps its attributes.
    if (renamed == DosError::none && entry.name_place == entry.place) {
        // The drive keeps attributes by place, so they have to follow the file to its new one.
        drive.move_attributes(entry.place, new_location->folder / new_path->last());
    }
    if (renamed == DosError::none) {
        ++context_.state.disk_changes;
    }
    return renamed;
}

void DirectoryServices::rename(Registers& registers) {
    // The old name is at DS:DX and the new one at ES:DI; both must be readable before anything is
    // tried.
    const auto from = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    const auto to = read_path(context_.memory, FarPtr{registers.es, registers.di});
    context_.errors.answer(registers,
                           from && to ? rename_path(*from, *to) : DosError::path_not_found);
}

// ---- searches

std::uint16_t DirectoryServices::folder_number(char drive,
                                               const std::vector<std::string>& components) {
    // Gives the folder a number that fits the two-byte field of a search record, where a path
    // would not. The number is the position in searched_folders_ plus one, leaving 0 for no
    // folder. A folder seen before keeps its number, and no entry is taken out here, so the
    // numbers held in programs' records go on meaning the same folder.
    for (std::size_t i = 0; i < searched_folders_.size(); ++i) {
        if (searched_folders_[i].drive == drive && searched_folders_[i].components == components) {
            return std::uint16_t(i + 1);
        }
    }
    searched_folders_.push_back({drive, components});
    return std::uint16_t(searched_folders_.size());
}

const std::vector<DirectoryServices::Candidate>&
DirectoryServices::candidates(drives::Drive& drive, std::uint16_t folder) {
    // The folder must be a valid number, which next_match checks first. All three values have to
    // agree: another disk in the drive or a counted change makes the listing stale. The reference
    // returned is good until a call for another folder, or after a change, replaces the listing.
    const bool fresh = listing_.folder == folder && listing_.disk == drive.disk_identity() &&
                       listing_.changes == context_.state.disk_changes;
    if (fresh) {
        return listing_.entries;
    }
    // The keys are stored before the folder is looked up, so a folder that is gone is kept as an
    // empty listing and not looked up again until something changes.
    listing_ = Listing{folder, drive.disk_identity(), context_.state.disk_changes, {}};
    const auto& components = searched_folders_[folder - 1].components;
    const auto place = drive.folder_place(components);
    if (!place) {
        return listing_.entries;
    }
    auto& entries = listing_.entries;
    // The root has a volume label and no dot entries; every other folder has the dot entries and
    // no label. They go in front of the files, as the position in a search counts them too.
    if (components.empty()) {
        if (const auto& label = drive.label()) {
            const PackedName packed = packed_label(*label);
            entries.push_back(
                {packed, drives::unpack_name(packed), attribute::volume_label, {}, 0});
        }
    } else {
        entries.push_back(dot_entry(".", drive, *place));
        entries.push_back(dot_entry("..", drive, *place));
    }
    for (const auto& entry : drive.entries(*place)) {
        entries.push_back(candidate_of(entry));
    }
    return entries;
}

// Goes on from state.next and leaves it behind the entry it returns, so the caller must store the
// state again or the same entry is found twice. With the entries ., .., A.TXT and B.TXT, a search
// of *.TXT for plain files passes over 0 and 1, returns entry 2 and leaves next at 3.
Expected<DirectoryServices::Candidate> DirectoryServices::next_match(SearchState& state) {
    // The state was read from memory that the program can write, so the folder number is checked
    // before it is used as an index.
    if (state.folder == 0 || state.folder > searched_folders_.size()) {
        return DosError::no_more_files;
    }
    // Drives count from 1 in a search state: 3 means index 2. The 0 that find_next_fcb stores for
    // an unknown drive wraps round to index 255.
    drives::Drive* drive = context_.drives.drive_at(std::uint8_t(state.drive - 1));
    if (!drive) {
        return DosError::no_more_files;
    }
    // Asked at every step, as the disk may have been taken out between two calls.
    if (context_.paths.require_disk(*drive, Operation::read, DiskArea::directory,
                                    IgnoreAllowed::no) != DiskAccess::granted) {
        return DosError::fail_on_critical_error;
    }
    const auto& entries = candidates(*drive, state.folder);
    while (state.next < entries.size()) {
        const Candidate& entry = entries[state.next++];
        if (attributes_match(entry.attributes, state.attributes) &&
            drives::matches(state.pattern, entry.packed)) {
            return entry;
        }
    }
    return DosError::no_more_files;
}

Expected<DirectoryServices::SearchState> DirectoryServices::start_search(std::string_view text,
                                                                         std::uint8_t attributes) {
    const auto path = context_.paths.parse(text, drives::Wildcards::allowed);
    if (!path) {
        // A search reports a name that cannot exist as no match, where other calls speak of a
        // missing file.
        return path.error() == DosError::file_not_found ? DosError::no_more_files : path.error();
    }
    // The root has no last component to serve as a pattern.
    if (path->names_root()) {
        return DosError::path_not_found;
    }
    const auto location = context_.paths.locate(*path);
    if (!location) {
        return location.error();
    }
    const auto folders = path->folders();
    SearchState state;
    state.drive = std::uint8_t(location->drive->index() + 1);
    state.pattern = packed_of(path->last());
    state.attributes = attributes;
    // Only the folders in front of the last component count; the last one is the pattern.
    state.folder = folder_number(path->drive, {folders.begin(), folders.end()});
    return state;
}

// The counterpart of write_state; the two must agree on every offset. Since the whole state is in
// the record, a program can run several searches at once by giving each its own transfer area.
DirectoryServices::SearchState DirectoryServices::read_state(FarPtr at) const {
    SearchState state;
    state.drive = context_.memory.read8(at.plus(search::drive));
    for (std::uint16_t i = 0; i < state.pattern.size(); ++i) {
        state.pattern[i] = char(context_.memory.read8(at.plus(std::uint16_t(search::pattern + i))));
    }
    state.attributes = context_.memory.read8(at.plus(search::attributes));
    state.next = context_.memory.read16(at.plus(search::next));
    state.folder = context_.memory.read16(at.plus(search::folder));
    return state;
}

// Fills the first 11h bytes of the record; write_found fills the part from 15h on.
void DirectoryServices::write_state(FarPtr at, const SearchState& state) {
    context_.memory.write8(at.plus(search::drive), state.drive);
    for (std::uint16_t i = 0; i < state.pattern.size(); ++i) {
        context_.memory.write8(at.plus(std::uint16_t(search::pattern + i)),
                               std::uint8_t(state.pattern[i]));
    }
    context_.memory.write8(at.plus(search::attributes), state.attributes);
    context_.memory.write16(at.plus(search::next), state.next);
    context_.memory.write16(at.plus(search::folder), state.folder);
}

void DirectoryServices::write_found(FarPtr transfer_area, const Candidate& found) {
    Memory& memory = context_.memory;
    memory.write8(transfer_area.plus(search::found_attributes), found.attributes);
    memory.write16(transfer_area.plus(search::found_time), found.stamp.time);
    memory.write16(transfer_area.plus(search::found_date), found.stamp.date);
    memory.write32(transfer_area.plus(search::found_size), found.size);
    // Clearing all 13 bytes first leaves nothing of a longer name from the previous match behind a
    // shorter one. The text is cut to 12 characters so that the closing zero still fits.
    memory.fill(transfer_area.plus(search::found_name), 0, found_name_length);
    memory.write_asciiz(transfer_area.plus(search::found_name),
                        std::string_view(found.name).substr(0, found_name_length - 1));
}

void DirectoryServices::find_first(Registers& registers) {
    const auto text = read_path(context_.memory, FarPtr{registers.ds, registers.dx});
    auto state = text ? start_search(*text, registers.cl())
                      : Expected<SearchState>(DosError::path_not_found);
    // A path that cannot be searched leaves the transfer area untouched.
    if (!state) {
        return context_.errors.fail(registers, state.error());
    }
    const FarPtr transfer_area = context_.state.transfer_area;
    const auto found = next_match(*state);
    // Written after next_match, which moved the position on, and also when nothing was found: a
    // find-next that follows then goes on from the end instead of using an older record.
    write_state(transfer_area, *state);
    if (!found) {
        return context_.errors.fail(registers, found.error());
    }
    write_found(transfer_area, *found);
    ExtendedError::succeed(registers);
}

// Takes nothing from the registers: the drive, pattern and position come from the record in the
// transfer area now in force, which must be the one find_first filled.
void DirectoryServices::find_next(Registers& registers) {
    const FarPtr transfer_area = context_.state.transfer_area;
    SearchState state = read_state(transfer_area);
    const auto found = next_match(state);
    write_state(transfer_area, state);
    if (!found) {
        return context_.errors.fail(registers, found.error());
    }
    write_found(transfer_area, *found);
    ExtendedError::succeed(registers);
}

// ---- searches by file control block

void DirectoryServices::write_fcb_found(FarPtr transfer_area, bool extended, std::uint8_t drive,
                                        const Candidate& found) {
    // The answer has the form of the block that was searched with: after an extended block, the
    // 7-byte header comes first and the rest moves up by 7. The name is written packed, without a
    // dot, and entry fields not set here stay zero.
    Memory& memory = context_.memory;
    FarPtr at = transfer_area;
    if (extended) {
        memory.fill(at, 0, fcb::extended_header);
        memory.write8(at, fcb::extended_mark);
        memory.write8(at.plus(fcb::extended_attributes), found.attributes);
        at = at.plus(fcb::extended_header);
    }
    memory.write8(at.plus(fcb::drive), drive);
    const FarPtr entry = at.plus(fcb::name);
    memory.fill(entry, 0, fcb::entry_length);
    for (std::uint16_t i = 0; i < found.packed.size(); ++i) {
        memory.write8(entry.plus(i), std::uint8_t(found.packed[i]));
    }
    memory.write8(entry.plus(fcb::entry_attributes), found.attributes);
    memory.write16(entry.plus(fcb::entry_time), found.stamp.time);
    memory.write16(entry.plus(fcb::entry_date), found.stamp.date);
    memory.write32(entry.plus(fcb::entry_size), found.size);
}

// Sets the position and folder in the program's own block and leaves the search to find_next_fcb,
// which reads them back from there. The result comes in AL, 00h for a match and FFh for none,
// while the cause is kept for the extended error.
void DirectoryServices::find_first_fcb(Registers& registers) {
    const FarPtr block{registers.ds, registers.dx};
    const bool extended = context_.memory.read8(block) == fcb::extended_mark;
    const FarPtr body = extended ? block.plus(fcb::extended_header) : block;
    // A normal block has no attribute byte, so it finds only files without hidden, system or
    // directory bits.
    const std::uint8_t attributes =
        extended ? context_.memory.read8(block.plus(fcb::extended_attributes)) : 0;
    const std::uint8_t number = context_.memory.read8(body.plus(fcb::drive));
    drives::Drive* drive = context_.paths.drive_numbered(number);
    if (!drive) {
        context_.errors.record(DosError::invalid_drive);
        return registers.set_al(fcb::none);
    }
    if (context_.paths.require_disk(*drive, Operation::read, DiskArea::directory,
                                    IgnoreAllowed::no) != DiskAccess::granted) {
        return registers.set_al(fcb::none);
    }
    // An FCB names its file in the current folder of its drive.
    SearchState state;
    state.drive = std::uint8_t(drive->index() + 1);
    for (std::uint16_t i = 0; i < state.pattern.size(); ++i) {
        const char c = char(context_.memory.read8(body.plus(std::uint16_t(fcb::name + i))));
        state.pattern[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    state.attributes = attributes;
    // The volume label lives in the root, whatever the current folder.
    const bool label_search = attributes == attribute::volume_label;
    // The folder is fixed by its number at this point, so the search stays in it even if the
    // program changes its current folder between two calls.
    state.folder = folder_number(drive->letter(),
                                 label_search ? std::vector<std::string>{}
                                              : drives::folder_components(drive->current_folder()));
    context_.memory.write16(body.plus(fcb::folder), state.folder);
    context_.memory.write16(body.plus(fcb::next), 0);
    find_next_fcb(registers);
}

// Builds the state from the block at each call: drive, pattern and attributes as the program gave
// them, position and folder as find_first_fcb and earlier calls left them. The program must
// therefore keep the block unchanged between calls.
void DirectoryServices::find_next_fcb(Registers& registers) {
    const FarPtr block{registers.ds, registers.dx};
    const bool extended = context_.memory.read8(block) == fcb::extended_mark;
    const FarPtr body = extended ? block.plus(fcb::extended_header) : block;
    SearchState state;
    const std::uint8_t number = context_.memory.read8(body.plus(fcb::drive));
    const drives::Drive* drive = context_.paths.drive_numbered(number);
    state.drive = drive ? std::uint8_t(drive->index() + 1) : 0;
    for (std::uint16_t i = 0; i < state.pattern.size(); ++i) {
        const char c = char(context_.memory.read8(body.plus(std::uint16_t(fcb::name + i))));
        // Lower-case letters from a to z become capitals; other characters, wildcards among them,
        // are kept.
        state.pattern[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    state.attributes = extended ? context_.memory.read8(block.plus(fcb::extended_attributes)) : 0;
    state.next = context_.memory.read16(body.plus(fcb::next));
    state.folder = context_.memory.read16(body.plus(fcb::folder));
    const auto found = next_match(state);
    // Stored before the result is looked at, so the block also records that the end was reached.
    // The match itself goes to the transfer area, not into this block.
    context_.memory.write16(body.plus(fcb::next), state.next);
    if (!found) {
        context_.errors.record(found.error());
        return registers.set_al(fcb::none);
    }
    write_fcb_found(context_.state.transfer_area, extended, state.drive, *found);
    registers.set_al(fcb::found);
}

} // namespace pc::dos
