// Module archives run from the command interpreter as the installer runs them: the archive on
// drive A:, unpacking into the current folder of the current drive, through DOS.
#include "archive_support.hpp"
#include "dos_test_support.hpp"
#include "pc/archive/sample_disks.hpp"
#include "pc/board/machine.hpp"
#include "pc/input/keyboard_bios.hpp"
#include "pc/shell/command_interpreter.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using archive_test::md5;
using archive_test::read_file;

// Runs archives as programs from drive A: and checks what they leave in the host folder behind C:
// or on the screen. A test first puts files into the host folder of A:, then runs commands, then
// reads the results straight from the host. One machine serves all the runs of a test, so folder
// changes carry over from one command to the next. It is built by the first call that needs it, so
// special settings must come before the first run.
class ModuleArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_.path() / "a");
        fs::create_directories(folder_.path() / "c");
    }

    // The free space counts only in the call that builds the machine; later calls ignore it, which
    // lets run and screen call this with no argument.
    pc::Machine& machine(std::optional<std::uint64_t> free_bytes = std::nullopt) {
        if (!machine_) {
            pc::MachineConfig config;
            config.mouse = false;
            config.drives.push_back(dos_test::fixed_drive('A', folder_.path() / "a"));
            pc::DriveSpec c = dos_test::fixed_drive('C', folder_.path() / "c");
            c.free_bytes = free_bytes;
            config.drives.push_back(c);
            machine_ = std::make_unique<pc::Machine>(config);
        }
        return *machine_;
    }

    void run(const std::string& command) {
        machine().run(std::make_unique<pc::CommandInterpreter>(), "C:\\COMMAND.COM",
                      " /C " + command);
    }

    std::string screen() {
        std::string text;
        for (std::uint16_t cell = 0; cell < 80 * 25; ++cell) {
            const auto character =
                machine().memory().read8(pc::FarPtr{0xB800, std::uint16_t(cell * 2)});
            text.push_back(character == 0 ? ' ' : char(character));
            // Column 79 ends a row, as in cells 79 and 159. Blanks at the end of a row are kept,
            // so a text that wraps would be split by the line feed.
            if (cell % 80 == 79) {
                text.push_back('\n');
            }
        }
        return text;
    }

    void put_on_disk(std::string_view shared_name, std::string_view dos_name) {
        fs::copy_file(archive_test::shared_archive(shared_name), folder_.path() / "a" / dos_name);
    }

    fs::path c_drive() const { return folder_.path() / "c"; }

    // Declared before machine_ so that it is destroyed after it: the drives of the machine stand
    // on folders in here.
    archive_test::TempFolder folder_;
    std::unique_ptr<pc::Machine> machine_;
};

TEST_F(ModuleArchiveTest, RealArchivesUnpackIntoTheCurrentFolderWithTheirContents) {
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
        // The three archives have different extensions at their source but all get an .EXE name
        // here, so the name cannot tell one format from another.
        put_on_disk(c.shared_name, c.program);
        // Takes the two letters after WENK: WENKIE.EXE gives the folder MIE, WENKAE.EXE gives MAE.
        // Separate folders keep the cases apart on their shared machine.
        const std::string folder = "M" + std::string(c.program.substr(4, 2));
        run("MD \\" + folder);
        run("CD \\" + folder);
        run("A:" + std::string(c.program.substr(0, c.program.find('.'))) + " -O");
        for (const auto& [path, sum] : c.files) {
            EXPECT_EQ(md5(read_file(c_drive() / folder / path)), sum) << path;
        }
    }
    // The links of the LHA archive are refused, never followed.
    EXPECT_FALSE(fs::exists(c_drive() / "MAE" / "DIR2" / "SYMLINK1"));
}

TEST_F(ModuleArchiveTest, AsksBeforeReplacingAFileUnlessToldToOverwrite) {
    pc::archive::write_sample_disks(folder_.path() / "disks");
    // Without the recursive option this copies the files directly in menu, into the folder of A:
    // that already exists.
    fs::copy(folder_.path() / "disks" / "menu", folder_.path() / "a");
    run("A:WENKCK -O");
    ASSERT_TRUE(fs::exists(c_drive() / "WENKCLOK.EXE"));
    // Cut to one byte, the file shows by its size what happened next: 1 means it was kept, more
    // means it was unpacked again.
    fs::resize_file(c_drive() / "WENKCLOK.EXE", 1);

    // The key must be waiting before the run, since run does not return until the command has
    // ended. The low byte 6Eh is the character, the high byte 31h its scan code.
    machine().keyboard().store_key(0x316E); // n
    run("A:WENKCK");
    EXPECT_NE(screen().find("WENKCLOK.EXE exists. Overwrite (Y/N/A)? "), std::string::npos)
        << screen();
    EXPECT_EQ(fs::file_size(c_drive() / "WENKCLOK.EXE"), 1u);

    // No key is stored this time, so the switch has to do without an answer.
    run("A:WENKCK -O");
    EXPECT_GT(fs::file_size(c_drive() / "WENKCLOK.EXE"), 1u);
}

TEST_F(ModuleArchiveTest, AFullDiskLeavesNoPartialFile) {
    pc::archive::write_sample_disks(folder_.path() / "disks");
    fs::copy(folder_.path() / "disks" / "menu", folder_.path() / "a");
    // Must come before the first run, because this call builds the machine and so sets the 100
    // free bytes.
    machine(100);
    run("A:WENKME -O");
    for (const auto& entry : fs::recursive_directory_iterator(c_drive())) {
        // Small files that fit in the free space may stay, and an empty drive passes too.
        if (entry.is_regular_file()) {
            EXPECT_LE(entry.file_size(), 100u) << entry.path();
        }
    }
}

TEST_F(ModuleArchiveTest, AProgramThatIsNoArchiveSaysItCannotRunHere) {
    // The file starts with the MZ mark of a DOS program but holds no archive. It is run as OTHER,
    // so the interpreter has to find the .EXE by itself.
    std::ofstream(folder_.path() / "a" / "OTHER.EXE") << "MZ not an archive";
    run("A:OTHER");
    EXPECT_NE(screen().find("cannot run here"), std::string::npos) << screen();
}

} // namespace
