// The command interpreter stand-in, run as the installer runs it: "/C" and one command line.
#include "dos_test_support.hpp"
#include "pc/board/machine.hpp"
#include "pc/shell/command_interpreter.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs whole commands through the interpreter on an emulated machine and judges them by two
// things: the text left in screen memory and the files left in two temporary host folders, which
// stand for drives A: and C:. The machine is built on first use and then kept, while each run
// gives it a fresh interpreter, so a changed drive or folder must live in the machine to reach the
// next command. A test that wants a clean start drops the machine and lets the next call build
// another; the host folders stay as they are.
class CommandInterpreterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place with a unique ending, so it needs a writable
        // buffer and not a literal.
        std::string pattern = (fs::temp_directory_path() / "shell-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "c");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_host_file(const fs::path& relative, std::string_view text) {
        // An output stream does not create folders, so the parents must exist before the file is
        // opened.
        fs::create_directories((root_ / relative).parent_path());
        // Binary mode keeps CR LF pairs and control bytes as given. The unnamed stream is closed
        // at the end of this statement, so the text is on disk before the next command reads it.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    std::string read_host_file(const fs::path& relative) {
        std::ifstream in(root_ / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pc::Machine& machine() {
        if (!machine_) {
            pc::MachineConfig config;
            config.mouse = false;
            config.drives.push_back(dos_test::fixed_drive('A', root_ / "a"));
            config.drives.push_back(dos_test::fixed_drive('C', root_ / "c"));
            config.current_drive = 'C';
            machine_ = std::make_unique<pc::Machine>(config);
        }
        return *machine_;
    }

    // Runs one command and gives the screen as text, one line a row, blanks at the end cut.
    std::string run(const std::string& command) {
        machine().run(std::make_unique<pc::CommandInterpreter>(), "C:\\COMMAND.COM",
                      " /C " + command);
        return screen();
    }

    std::string screen() {
        std::string text;
        for (std::uint16_t row = 0; row < 25; ++row) {
            std::string line;
            for (std::uint16_t column = 0; column < 80; ++column) {
                // A cell takes two bytes, the character first and its attribute second, hence the
                // doubling. The last cell, row 24 and column 79, is number 1999 and lies at offset
                // 3998.
                const auto at = pc::FarPtr{0xB800, std::uint16_t((row * 80 + column) * 2)};
                const auto character = machine().memory().read8(at);
                line.push_back(character == 0 ? ' ' : char(character));
            }
            // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
            // erased.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
        return text;
    }

    fs::path root_;
    std::unique_ptr<pc::Machine> machine_;
};

TEST_F(CommandInterpreterTest, ReportsWhatItCannotDoInTheUsualWords) {
    const struct {
        std::string command;
        // May span two rows, as for RD: with the blanks cut, the end of one row and the start of
        // the next are parted by a single line feed.
        std::string message;
    } cases[] = {
        {"NOSUCH", "Bad command or file name"},
        {"A:NOSUCH -O", "Bad command or file name"},
        {"Q:", "Invalid drive specification"},
        {"CD\\MISSING", "Invalid directory"},
        {"DEL NOTHERE.TXT", "File not found"},
        {"TYPE NOTHERE.TXT", "File not found"},
        {"RD MISSING", "Invalid path, not directory,\nor directory not empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A new machine for each case keeps the message of an earlier one off the screen. Several
        // cases expect the same words and could otherwise pass on old text.
        machine_.reset();
        EXPECT_NE(run(c.command).find(c.message), std::string::npos) << screen();
    }
}

TEST_F(CommandInterpreterTest, DriveChangesAndFoldersStayInForceAfterItEnds) {
    fs::create_directories(root_ / "c" / "WENK");
    run("A:");
    run("C:");
    run("CD\\WENK");
    // The name is relative, so SUB lands in WENK only if the drive and folder set by the three
    // earlier runs still hold.
    run("MD SUB");
    EXPECT_TRUE(fs::is_directory(root_ / "c" / "WENK" / "SUB"));
    const std::string shown = run("CD");
    EXPECT_NE(shown.find("C:\\WENK"), std::string::npos) << shown;
}

TEST_F(CommandInterpreterTest, CopiesEveryFileOfADriveRootOrOneNamedFile) {
    write_host_file("a/MENU.BAT", "@ECHO OFF\r\nWENKMENU\r\n");
    write_host_file("a/WENKSCRN.EXE", "screens");
    write_host_file("a/SUB/DEEP.TXT", "not copied");
    fs::create_directories(root_ / "c" / "WENK");
    run("CD\\WENK");
    // With no target named, the files go to the current folder, C:\WENK. The count is 2 because
    // SUB is a folder and its file is left out.
    const std::string all = run("COPY A:\\");
    EXPECT_NE(all.find("2 file(s) copied"), std::string::npos) << all;
    EXPECT_EQ(read_host_file("c/WENK/WENKSCRN.EXE"), "screens");
    EXPECT_FALSE(fs::exists(root_ / "c" / "WENK" / "DEEP.TXT"));

    // The first COPY already brought this file over; without removing it the last check would pass
    // even if the second COPY did nothing.
    fs::remove(root_ / "c" / "WENK" / "MENU.BAT");
    const std::string one = run("COPY A:MENU.BAT");
    EXPECT_NE(one.find("1 file(s) copied"), std::string::npos) << one;
    EXPECT_EQ(read_host_file("c/WENK/MENU.BAT"), "@ECHO OFF\r\nWENKMENU\r\n");
}

TEST_F(CommandInterpreterTest, RefusesToCopyAFileOntoItself) {
    write_host_file("c/SAME.TXT", "kept");
    // The missing target means the current folder, so source and target are both C:\SAME.TXT. The
    // contents are checked too, because a target emptied before the comparison would already have
    // lost them.
    const std::string shown = run("COPY SAME.TXT");
    EXPECT_NE(shown.find("File cannot be copied onto itself"), std::string::npos) << shown;
    EXPECT_EQ(read_host_file("c/SAME.TXT"), "kept");
}

TEST_F(CommandInterpreterTest, TypesAFileUpToItsEndMarkAndDeletesByPattern) {
    // The escape stops before the h, which is no hexadecimal digit, so it gives the single byte
    // 1Ah, the DOS end-of-text mark.
    write_host_file("c/NOTE.TXT", "visible\x1Ahidden");
    const std::string shown = run("TYPE NOTE.TXT");
    EXPECT_NE(shown.find("visible"), std::string::npos);
    EXPECT_EQ(shown.find("hidden"), std::string::npos);

    write_host_file("c/ONE.TMP", "1");
    write_host_file("c/TWO.TMP", "2");
    run("DEL *.TMP");
    EXPECT_FALSE(fs::exists(root_ / "c" / "ONE.TMP"));
    EXPECT_FALSE(fs::exists(root_ / "c" / "TWO.TMP"));
    EXPECT_TRUE(fs::exists(root_ / "c" / "NOTE.TXT"));
}

TEST_F(CommandInterpreterTest, RunsABatchFileLineByLineWithItsParameters) {
    // The parameter NEWDIR replaces %1 in both lines, giving MD NEWDIR and ECHO done NEWDIR. One
    // check looks at the host folder, the other at the screen.
    write_host_file("c/GO.BAT", "@ECHO OFF\r\nMD %1\r\nECHO done %1\r\n");
    const std::string shown = run("GO NEWDIR");
    EXPECT_TRUE(fs::is_directory(root_ / "c" / "NEWDIR"));
    EXPECT_NE(shown.find("done NEWDIR"), std::string::npos) << shown;
}

} // namespace
