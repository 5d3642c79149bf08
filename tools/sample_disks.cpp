/*
 * Assembles the sample disks in memory and writes them out as folders. sample_disks() lists the
 * first disks by hand, packing their archives through archive_file(), then appends those of
 * module_disks(), which calls back into sample_module() for its programs. Nothing is cached: every
 * call builds all the archives again. write_sample_disks() only copies the finished bytes to the
 * host.
 */
#include "tools/sample_disks.hpp"

#include "tools/module_disks.hpp"
#include "tools/self_extractor.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools {

// tools/sample_module.asm, assembled at build time.
extern const std::uint8_t sample_module_program[];
// The array is declared without a length, so its size has to come from here.
extern const std::size_t sample_module_program_size;

namespace {

// Every file of the sample disks is dated 1 June 1994, 12:00 local time, so that DOS shows
// the same date in every time zone.
std::time_t sample_time() {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, hence 94 and 5.
    local.tm_year = 1994 - 1900;
    local.tm_mon = 6 - 1;
    local.tm_mday = 1;
    local.tm_hour = 12;
    // Negative lets mktime find out whether summer time applies; a fixed value could move the hour
    // in some zones.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string stand_in(std::string_view name) {
    return std::string(name) +
           ": stand-in file of a WENK sample disk, made by make-sample-disks for trying the\r\n"
           "installer. It is not the real file and holds nothing else.\r\n";
}

ArchiveMember member(std::string path) {
    return {path, stand_in(path)};
}

ArchiveMember module_program(std::string path) {
    return {path, sample_module(path)};
}

// The elements of an initializer_list are const, so the members are copied into the vector, not
// moved.
SampleFile archive_file(std::string name, std::initializer_list<ArchiveMember> members) {
    return {std::move(name),
            build_self_extractor(std::vector<ArchiveMember>(members), sample_time())};
}

SampleFile text_file(std::string name, std::string_view text) {
    return {std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())};
}

// A text screen image of 80 by 25 cells (character, attribute), white on blue, with a title.
SampleFile screen_file(std::string name, std::string_view title) {
    constexpr std::size_t columns = 80;
    constexpr std::size_t rows = 25;
    constexpr std::uint8_t white_on_blue = 0x1F;
    constexpr std::size_t title_row = 12;
    std::vector<std::uint8_t> cells;
    for (std::size_t cell = 0; cell < columns * rows; ++cell) {
        cells.push_back(' ');
        cells.push_back(white_on_blue);
    }
    // The title may have at most 80 characters, or the unsigned subtraction wraps around. One of
    // 31 starts in column (80 - 31) / 2 = 24 of row 12, the middle row: cell 984, byte 1968.
    const std::size_t start = title_row * columns + (columns - title.size()) / 2;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // Only the even byte of a cell changes; the odd one keeps the colour.
        cells[2 * (start + i)] = static_cast<std::uint8_t>(title[i]);
    }
    return {std::move(name), std::move(cells)};
}

} // namespace

std::string sample_module(std::string_view file_name) {
    constexpr std::string_view placeholder = "MODULE  ";
    std::string program(reinterpret_cast<const char*>(sample_module_program),
                        sample_module_program_size);
    std::string name(file_name.substr(0, file_name.find('.')));
    // Padded or cut to exactly the placeholder's 8 characters, "WENKINV.EXE" giving "WENKINV ".
    // The program keeps its length, so nothing after the name moves.
    name.resize(placeholder.size(), ' ');
    // The first match is the one replaced, so the assembled program must not hold this text, two
    // spaces included, ahead of its name field.
    const auto at = program.find(placeholder);
    if (at == std::string::npos) {
        throw std::logic_error("the sample module program has no name field");
    }
    program.replace(at, placeholder.size(), name);
    return program;
}

std::vector<SampleDisk> sample_disks() {
    // In WENKIE.EXE the empty DATA/ member stands ahead of the file inside it; keep that order
    // when adding members.
    std::vector<SampleDisk> disks = {
        {"menu",
         {archive_file("WENKME.EXE", {module_program("WENKMENU.EXE"), member("WENKMENU.HLP"),
                                      member("WENKMENU.CFG")}),
          archive_file("WENKCK.EXE", {module_program("WENKCLOK.EXE")}),
          archive_file("WENKSM.EXE", {member("SYSTEM.DOC")}),
          archive_file("WENKUE.EXE", {module_program("WENKUPDT.EXE")}),
          text_file("MENU.BAT", "@ECHO OFF\r\nCD \\WENK\r\nWENKMENU\r\n")}},
        {"inventory",
         {archive_file("WENKIE.EXE", {module_program("WENKINV.EXE"),
                                      member("WENKINV.HLP"),
                                      {"DATA/", ""},
                                      member("DATA/ITEMS.DAT")})}},
        {"pos",
         {archive_file("WENKPD.EXE", {member("WENKPOS.DOC")}),
          archive_file("WENKPS.EXE", {module_program("WENKPOSS.EXE")})}},
        {"screen",
         {archive_file("WENKSCRN.EXE", {member("WENKSCRN.DOC")}),
          screen_file("WENK1.SCR", "WENK sample screen 1 (stand-in)"),
          screen_file("WENK2.SCR", "WENK sample screen 2 (stand-in)")}},
        {"ce", {archive_file("WENKCE.EXE", {member("WENKCE.DOC")})}},
        {"blank",
         {text_file("README.TXT",
                    "A sample disk that holds none of the WENK module archives.\r\n")}},
    };
    // The same time goes to the module disks, so all archives carry one date. The disks are moved
    // to avoid copying their bytes.
    std::ranges::move(module_disks(sample_time()), std::back_inserter(disks));
    return disks;
}

void write_sample_disks(const std::filesystem::path& folder) {
    for (const SampleDisk& disk : sample_disks()) {
        const std::filesystem::path disk_folder = folder / disk.folder;
        std::filesystem::create_directories(disk_folder);
        for (const SampleFile& file : disk.files) {
            const std::filesystem::path path = disk_folder / file.name;
            // Binary, so that a host which translates line ends leaves the archives and CR LF
            // texts alone.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()),
                      static_cast<std::streamsize>(file.bytes.size()));
            // Flushed before the test, as an error on buffered bytes would otherwise go unseen in
            // the destructor. A file that could not be opened is caught here as well.
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + path.string());
            }
        }
    }
}

} // namespace tools
