// Module archives run from the command interpreter as the installer runs them: the archive on
// drive A:, unpacking into the current folder of the current drive, through DOS.
#include "dos_programs/archive/archive_support.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "shell_machine.hpp"
#include "tools/sample_disks.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using archive_test::have_shared_archives;
using archive_test::md5;
using archive_test::read_file;

// Runs module archives through the command interpreter and checks from the host side what they
// leave behind. A test first fills the host folder behind drive A:, with a shared archive, the
// sample menu disk or bytes of its own, and then gives run a command line. Results are read from
// the host folder behind drive C: or from the screen text. Files must be in place and closed
// before run, since the program is loaded from them.
class ModuleArchiveTest : public dos_test::ShellTest {
  protected:
    void put_on_disk(std::string_view shared_name, std::string_view dos_name) {
        // copy_file throws when the target exists, so a test must give a new DOS name for each
        // archive it puts on the disk.
        fs::copy_file(archive_test::shared_archive(shared_name), drive_a() / dos_name);
    }
};

TEST_F(ModuleArchiveTest, RealArchivesUnpackIntoTheCurrentFolderWithTheirContents) {
    // Without the shared archives the test passes with nothing checked.
    if (!have_shared_archives()) {
        return;
    }
    const struct {
        std::string_view shared_name;
        std::string_view program;
        std::vector<std::pair<std::string, std::string>> files; // DOS path on C: and MD5
    } cases[] = {
        {"pkzip110-implode.zip",
         "WENKIE.EXE",
         {{"4MAP.EXE", "60a22c420a0454f990a7adc712508198"},
          {"PUTMAP.EXE", "f9ab6cb8b2d1272d004b6aaad8bba370"},
          {"MAPDEF", "89ed049fce594b371a3a288ae643739e"}}},
        {"rar-sfx.exe",
         "WENKPE.EXE",
         {{"TEST.TXT", "22bdcca706d19e6d73da148dc2d65c31"},
          {"TESTDIR/TEST.TXT", "22bdcca706d19e6d73da148dc2d65c31"}}},
        {"lha-lh6.lzh", "WENKAE.EXE", {{"FILE1", "9f348626c6a84b91537327656c98e113"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        put_on_disk(c.shared_name, c.program);
        // The folder is M and the fifth and sixth letters of the program: WENKIE.EXE gives MIE,
        // WENKAE.EXE gives MAE. A folder for each archive keeps equal file names apart.
        const std::string folder = "M" + std::string(c.program.substr(4, 2));
        run("MD \\" + folder);
        run("CD \\" + folder);
        run("A:" + std::string(c.program.substr(0, c.program.find('.'))) + " -O");
        for (const auto& [path, sum] : c.files) {
            EXPECT_EQ(md5(read_file(drive_c() / folder / path)), sum) << path;
        }
    }
    // The links of the LHA archive are refused, never followed.
    EXPECT_FALSE(fs::exists(drive_c() / "MAE" / "DIR2" / "SYMLINK1"));
}

TEST_F(ModuleArchiveTest, AsksBeforeReplacingAFileUnlessToldToOverwrite) {
    tools::write_sample_disks(host / "disks");
    fs::copy(host / "disks" / "menu", drive_a());
    run("A:WENKCK -O");
    ASSERT_TRUE(fs::exists(drive_c() / "WENKCLOK.EXE"));
    // Cut to one byte, the file shows by its size alone whether a later run replaced it.
    fs::resize_file(drive_c() / "WENKCLOK.EXE", 1);

    // The answer waits in the keyboard buffer before the command starts, scan code 31h and
    // character 6Eh.
    machine().keyboard().store_key(0x316E); // n
    run("A:WENKCK");
    EXPECT_NE(screen().find("WENKCLOK.EXE exists. Overwrite (Y/N/A)? "), std::string::npos)
        << screen();
    EXPECT_EQ(fs::file_size(drive_c() / "WENKCLOK.EXE"), 1u);

    run("A:WENKCK -O");
    EXPECT_GT(fs::file_size(drive_c() / "WENKCLOK.EXE"), 1u);
}

TEST_F(ModuleArchiveTest, AFullDiskLeavesNoPartialFile) {
    tools::write_sample_disks(host / "disks");
    fs::copy(host / "disks" / "menu", drive_a());
    machine(100);
    run("A:WENKME -O");
    // The bound is the same 100 the machine was given, so a larger file left anywhere on the drive
    // fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(drive_c())) {
        if (entry.is_regular_file()) {
            EXPECT_LE(entry.file_size(), 100u) << entry.path();
        }
    }
}

// The code takes 8 bytes from 0100h, which puts the text at 0108h, the address in DX; the dollar
// sign ends it for function 09h.
TEST_F(ModuleArchiveTest, AProgramThatIsNoArchiveRunsItsOwnCode) {
    // MOV AH,09h; MOV DX,0108h; INT 21h; RET; and the text.
    std::ofstream(drive_a() / "OTHER.EXE", std::ios::binary)
        << "\xB4\x09\xBA\x08\x01\xCD\x21\xC3x86 code ran$";
    run("A:OTHER");
    EXPECT_NE(screen().find("x86 code ran"), std::string::npos) << screen();
}

TEST_F(ModuleArchiveTest, ADamagedSelfExtractorSaysItIsDamaged) {
    tools::write_sample_disks(host / "disks");
    const fs::path archive = host / "disks" / "menu" / "WENKME.EXE";
    std::string bytes;
    {
        std::ifstream file(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The stub and the first entry's header kept, the rest garbled: no header can be read.
    const std::size_t first_entry = bytes.find("PK\x03\x04");
    ASSERT_NE(first_entry, std::string::npos);
    // Starting 4 past the match keeps the signature itself, and the XOR alters each byte after it.
    for (std::size_t at = first_entry + 4; at < bytes.size(); ++at) {
        bytes[at] = char(bytes[at] ^ 0x5A);
    }
    // The unnamed stream closes at the end of this statement, so the bytes are on the disk before
    // the run.
    std::ofstream(drive_a() / "WENKME.EXE", std::ios::binary) << bytes;
    run("A:WENKME -O");
    EXPECT_NE(screen().find("this module archive is damaged"), std::string::npos) << screen();
}

} // namespace
