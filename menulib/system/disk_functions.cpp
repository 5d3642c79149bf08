/*
 * Answers a program's questions about drives, folders and disk sizes by turning its arguments into
 * DOS drive numbers or paths, making the DOS call and returning the outcome through the call
 * context. Drive letter arguments mostly become numbers that start at 1 for A:, while the current
 * disk, disk selection and interrupt 25h count from 0, so the two forms must not be mixed. The
 * size functions share one reporting step and differ in the figure function they hand to it.
 * Functions that report errors clear the shared error value before their DOS calls; CURDRIVE,
 * DRIVESTR, ISDRIVE and CLUSTERS leave it untouched.
 */
#include "menulib/system/disk_functions.hpp"

#include "menulib/system/file_arguments.hpp"

#include <array>

namespace menulib {

namespace {

using file_arguments::given;
using file_arguments::ScratchBlock;

// In ASCII the two cases of a letter differ only in this bit: 'c' is 0x63 and 'C' is 0x43.
constexpr std::uint8_t case_bit = 0x20;
// A drive letter less this is DOS's drive number (A: is 1); for interrupt 25h, less 'A'.
constexpr std::uint8_t drive_letter_base = '@';
// Goes with drive numbers that start at 0, where drive_letter_base goes with those that start at
// 1.
constexpr char first_drive_letter = 'A';
// letter_of would turn this number into '@', so code that needs a letter tests for it and asks DOS
// for the current disk instead.
constexpr std::uint8_t default_drive = 0;
constexpr std::uint8_t drive_letters = 26;
constexpr char blank = ' ';
constexpr std::string_view root_separator = ":\\";

// ISDRIVE reads logical sector 1 (the first sector of the allocation table).
constexpr std::uint16_t probe_sector = 1;
constexpr std::uint16_t probe_count = 1;
constexpr std::uint32_t probe_buffer_bytes = 1025;
constexpr std::uint16_t transfer_area_bytes = 128;

constexpr std::int32_t failed = -1;

// The count in the type must follow the rows: a row too many does not compile, and a count too
// high leaves an empty entry at the end.
constexpr std::array<host::NamedFunction<DiskFunctions>, 13> disk_functions{{
    {"CHDIR", &DiskFunctions::chdir, "cPath", "makes cPath the current directory; .T. or .F."},
    {"CURDIR", &DiskFunctions::curdir, "[cDrive]",
     "the drive's current directory, as D:\\PATH; \"\" on an error"},
    {"CURDRIVE", &DiskFunctions::curdrive, "", "the default drive, as its letter and a colon"},
    {"DISKSPACE", &DiskFunctions::diskspace, "[cDrive or nDrive]", "the drive's free bytes"},
    {"DISKSIZE", &DiskFunctions::disksize, "[cDrive]", "the drive's total bytes"},
    {"CLUSTERS", &DiskFunctions::clusters, "[cDrive]", "the drive's total clusters"},
    {"CLUSTSIZE", &DiskFunctions::clustsize, "[cDrive]", "the drive's bytes per cluster"},
    {"SECTORS", &DiskFunctions::sectors, "[cDrive]", "the drive's sectors per cluster"},
    {"SECTORSIZE", &DiskFunctions::sectorsize, "[cDrive]", "the drive's bytes per sector"},
    {"DRIVESTR", &DiskFunctions::drivestr, "", "the letters of the drives present"},
    {"GETVOLUME", &DiskFunctions::getvolume, "[cDrive]", "the drive's volume label"},
    {"ISDIR", &DiskFunctions::isdir, "cPath", ".T. when cPath is an existing directory"},
    {"ISDRIVE", &DiskFunctions::isdrive, "[cDrive]", ".T. when the drive can be read"},
}};
static_assert(host::all_library_names(disk_functions));

std::uint8_t upper_code(char character) {
    return std::uint8_t(std::uint8_t(character) & ~case_bit);
}

// For 'c' the bit is cleared to give 'C' (67), and 67 - 64 is 3. The result is cut to eight bits,
// so codes below 64 wrap round: the NUL of an empty argument gives 192.
std::uint8_t drive_number_of(char letter) {
    return std::uint8_t(upper_code(letter) - drive_letter_base);
}

// Undoes drive_number_of for the numbers 1 to 26: 3 gives 'C'.
char letter_of(std::uint8_t drive_number) {
    return char(drive_letter_base + drive_number);
}

// The result is a view into the caller's text, which must outlive it. A text of blanks alone gives
// an empty view.
std::string_view without_leading_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blank);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The path of a path argument: from its first non-blank to the blank after it.
std::string_view path_of(std::string_view text) {
    const std::string_view path = without_leading_blanks(text);
    // With no blank after the path, find gives npos and substr takes all the rest.
    return path.substr(0, path.find(blank));
}

// An empty or missing text reads as its terminating NUL.
char first_character(const runtime::CallContext& call) {
    const std::string text = call.text_argument(1);
    return text.empty() ? '\0' : text.front();
}

// The drive of a drive letter argument; 0 (the default drive) when it is left out.
std::uint8_t drive_argument(const runtime::CallContext& call) {
    return given(call, 1) ? drive_number_of(first_character(call)) : default_drive;
}

// Interrupt 25h counts drives from 0 (A:).
std::uint8_t absolute_drive_of(const runtime::CallContext& call) {
    // Both 'c' and 'C' give 2 here, where drive_number_of gives 3.
    return std::uint8_t(upper_code(first_character(call)) - first_drive_letter);
}

// The cast on the first factor makes the multiplication unsigned. With 4 sectors per cluster, 512
// bytes per sector and 1000 free clusters the result is 2,048,000.
std::uint32_t free_bytes(const guest::DiskSpace& space) {
    return std::uint32_t(space.sectors_per_cluster) * space.bytes_per_sector * space.free_clusters;
}
std::uint32_t total_bytes(const guest::DiskSpace& space) {
    return std::uint32_t(space.sectors_per_cluster) * space.bytes_per_sector * space.total_clusters;
}
std::uint32_t cluster_bytes(const guest::DiskSpace& space) {
    return std::uint32_t(space.sectors_per_cluster) * space.bytes_per_sector;
}
std::uint32_t total_clusters(const guest::DiskSpace& space) {
    return space.total_clusters;
}
std::uint32_t sectors_per_cluster(const guest::DiskSpace& space) {
    return space.sectors_per_cluster;
}
std::uint32_t bytes_per_sector(const guest::DiskSpace& space) {
    return space.bytes_per_sector;
}

} // namespace

void DiskFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the disk functions", *this, disk_functions);
}

char DiskFunctions::default_drive_letter() {
    // DOS reports the current disk from 0, so 2 gives 'C'.
    return char(first_drive_letter + dos_.current_disk());
}

std::uint16_t DiskFunctions::change_folder(runtime::Runtime& runtime, std::string_view path) {
    // DOS takes the path by guest address, so the text goes into a scratch block that must last
    // until the call has returned.
    const ScratchBlock text(runtime, path);
    return dos_.change_directory(text.at()).error;
}

std::optional<std::string> DiskFunctions::current_folder(runtime::Runtime& runtime,
                                                         std::uint8_t drive_number, char letter) {
    const ScratchBlock folder(runtime, guest::dos_value::current_directory_length);
    const guest::DosResult result = dos_.current_directory(drive_number, folder.at());
    if (!result.ok()) {
        // The error is recorded here, so CURDIR and ISDIR only have to deal with the missing
        // value.
        errors_.record(result.error);
        return std::nullopt;
    }
    // DOS gives the folder without drive or leading backslash, so both are put in front: DATA on
    // drive C becomes C:\DATA, and the root, an empty text, becomes C:\.
    return std::string(1, letter) + std::string(root_separator) +
           runtime.cpu().read_asciiz(folder.at(), guest::dos_value::current_directory_length);
}

void DiskFunctions::chdir(runtime::CallContext& call) {
    errors_.clear();
    // The view from path_of points into the temporary text argument, which lives until this whole
    // statement ends and so covers the DOS call.
    const std::uint16_t error = change_folder(call.runtime(), path_of(call.text_argument(1)));
    if (error != 0) {
        errors_.record(error);
    }
    call._retl(error == 0);
}

void DiskFunctions::curdir(runtime::CallContext& call) {
    errors_.clear();
    // The text is kept in a variable because the drive view below points into it.
    const std::string text = call.text_argument(1);
    const std::string_view drive = without_leading_blanks(text);
    // Unlike drive_argument, this skips leading blanks and treats an empty or blank argument as
    // left out: "  c:" gives 3, "  " gives 0.
    const std::uint8_t number =
        given(call, 1) && !drive.empty() ? drive_number_of(drive.front()) : default_drive;
    const char letter = number == default_drive ? default_drive_letter() : letter_of(number);
    const auto folder = current_folder(call.runtime(), number, letter);
    call._retclen(folder.value_or(std::string()));
}

void DiskFunctions::curdrive(runtime::CallContext& call) {
    call._retclen(std::string{default_drive_letter(), ':'});
}

// A silent figure neither clears nor records, so an error left by an earlier function survives it.
// The figure function runs only on a valid answer from DOS; otherwise the result is -1.
void DiskFunctions::report_figure(runtime::CallContext& call, std::uint8_t drive_number,
                                  Figure figure, OnFailure on_failure) {
    if (on_failure == OnFailure::record) {
        errors_.clear();
    }
    const guest::DiskSpace space = dos_.free_space(drive_number);
    if (!space.valid()) {
        if (on_failure == OnFailure::record) {
            errors_.record(library_error::drive_not_ready);
        }
        return call._retnl(failed);
    }
    call._retnl(std::int32_t(figure(space)));
}

void DiskFunctions::diskspace(runtime::CallContext& call) {
    // This one also takes the drive as a number: 0 the default drive, 1 A:.
    const std::uint8_t number =
        file_arguments::is_number(call, 1) ? std::uint8_t(call._parni(1)) : drive_argument(call);
    report_figure(call, number, free_bytes, OnFailure::record);
}

void DiskFunctions::disksize(runtime::CallContext& call) {
    report_figure(call, drive_argument(call), total_bytes, OnFailure::record);
}

void DiskFunctions::clusters(runtime::CallContext& call) {
    report_figure(call, drive_argument(call), total_clusters, OnFailure::stay_silent);
}

void DiskFunctions::clustsize(runtime::CallContext& call) {
    report_figure(call, drive_argument(call), cluster_bytes, OnFailure::record);
}

void DiskFunctions::sectors(runtime::CallContext& call) {
    report_figure(call, drive_argument(call), sectors_per_cluster, OnFailure::record);
}

void DiskFunctions::sectorsize(runtime::CallContext& call) {
    report_figure(call, drive_argument(call), bytes_per_sector, OnFailure::record);
}

void DiskFunctions::drivestr(runtime::CallContext& call) {
    const std::uint8_t noted = dos_.current_disk();
    std::string letters;
    for (std::uint8_t drive = 0; drive < drive_letters; ++drive) {
        // Selecting a drive that does not exist leaves the current disk as it was, so a drive
        // counts as present when DOS reports it back as current. With A:, C: and D: the result is
        // "ACD".
        dos_.select_disk(drive);
        if (dos_.current_disk() == drive) {
            letters.push_back(char(first_drive_letter + drive));
        }
    }
    dos_.select_disk(noted);
    call._retclen(letters);
}

std::optional<std::string> DiskFunctions::volume_label(runtime::Runtime& runtime,
                                                       std::uint8_t drive_number) {
    namespace fcb = guest::extended_fcb;
    // One block holds both the search FCB and, right behind it, the transfer area that receives
    // the entry found.
    const ScratchBlock area(runtime, fcb::size + transfer_area_bytes);
    const guest::FarPtr search = area.at();
    const guest::FarPtr transfer_area = area.at(fcb::size);

    // Starts as zeros, so the fields not set below are 0. The name is filled with the
    // any-character mark so that the attribute alone selects the entry.
    std::array<std::uint8_t, fcb::size> block{};
    block[0] = fcb::flag;
    block[fcb::attribute] = guest::file_attribute::volume_label;
    block[fcb::drive] = drive_number;
    std::fill_n(block.begin() + fcb::name, fcb::name_length, std::uint8_t(fcb::any_character));
    runtime.cpu().write_block(search, block);

    // DOS writes the entry found to the current transfer area, so the program's own is noted first
    // and put back on both outcomes, before the scratch block goes.
    const guest::FarPtr noted = dos_.transfer_area();
    dos_.set_transfer_area(transfer_area);
    std::optional<std::string> label;
    if (dos_.find_first_fcb(search) != guest::dos_value::fcb_not_found) {
        // The entry found is an extended FCB too: name and extension with no dot between.
        label = runtime.read_block(transfer_area.plus(fcb::name), fcb::name_length);
        // A label of blanks alone makes find_last_not_of give npos, and npos + 1 is 0, so the
        // whole text is erased and an empty label is returned.
        label->erase(label->find_last_not_of(blank) + 1);
    }
    dos_.set_transfer_area(noted);
    return label;
}

void DiskFunctions::getvolume(runtime::CallContext& call) {
    errors_.clear();
    const auto label = volume_label(call.runtime(), drive_argument(call));
    if (!label) {
        errors_.record(library_error::drive_not_ready);
    }
    call._retclen(label.value_or(std::string()));
}

void DiskFunctions::isdir(runtime::CallContext& call) {
    errors_.clear();
    runtime::Runtime& runtime = call.runtime();
    const std::string text = call.text_argument(1);
    const std::string_view path = path_of(text);
    // DOS keeps a current folder for each drive, so the folder to save is that of the drive the
    // path names, not necessarily the default one.
    const bool names_drive = path.size() >= 2 && path[1] == ':';
    const std::uint8_t number = names_drive ? drive_number_of(path.front()) : default_drive;
    const char letter = number == default_drive ? default_drive_letter() : letter_of(number);
    const auto saved = current_folder(runtime, number, letter);
    // Without a folder to return to, the trial change is not made; current_folder has already
    // recorded the error.
    if (!saved) {
        return call._retl(false);
    }
    // The test is the change itself: DOS accepts it only for an existing directory. The saved text
    // carries its drive letter, so the change back reaches the same drive.
    const std::uint16_t error = change_folder(runtime, path);
    // Recorded before the folder is put back, whose failure is not reported.
    if (error != 0) {
        errors_.record(error);
    }
    change_folder(runtime, *saved);
    call._retl(error == 0);
}

void DiskFunctions::isdrive(runtime::CallContext& call) {
    // Both branches give a number that starts at 0, as interrupt 25h expects, so the current disk
    // needs no conversion.
    const std::uint8_t drive = given(call, 1) ? absolute_drive_of(call) : dos_.current_disk();
    const ScratchBlock buffer(call.runtime(), probe_buffer_bytes);
    call._retl(dos_.absolute_read(drive, buffer.at(), probe_sector, probe_count).ok());
}

} // namespace menulib
