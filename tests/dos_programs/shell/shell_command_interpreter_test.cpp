// The command interpreter stand-in, run as the installer runs it: "/C" and one command line.
#include "shell_machine.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using CommandInterpreterTest = dos_test::ShellTest;

TEST_F(CommandInterpreterTest, ReportsWhatItCannotDoInTheUsualWords) {
    const struct {
        std::string command;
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
        // A fresh machine gives each case an empty screen. Two cases expect the same message, and
        // on a shared screen the text left by the first would satisfy the second.
        forget_machine();
        // The RD message takes two rows. It can be searched for with a line break in it because
        // screen() cuts the blanks at the end of a row and joins the rows with "\n".
        EXPECT_NE(run(c.command).find(c.message), std::string::npos) << screen();
    }
}

// Each run() starts a new interpreter on the same machine, so the current drive and folder must
// live in the machine and not in the interpreter. Were CD\WENK forgotten, MD SUB would create
// C:\SUB instead of C:\WENK\SUB.
TEST_F(CommandInterpreterTest, DriveChangesAndFoldersStayInForceAfterItEnds) {
    fs::create_directories(drive_c() / "WENK");
    run("A:");
    run("C:");
    run("CD\\WENK");
    run("MD SUB");
    EXPECT_TRUE(fs::is_directory(drive_c() / "WENK" / "SUB"));
    const std::string shown = run("CD");
    EXPECT_NE(shown.find("C:\\WENK"), std::string::npos) << shown;
}

TEST_F(CommandInterpreterTest, CopiesEveryFileOfADriveRootOrOneNamedFile) {
    host.write("a/MENU.BAT", "@ECHO OFF\r\nWENKMENU\r\n");
    host.write("a/WENKSCRN.EXE", "screens");
    host.write("a/SUB/DEEP.TXT", "not copied");
    fs::create_directories(drive_c() / "WENK");
    run("CD\\WENK");
    // With no target the files go to the current folder, C:\WENK. The two files in the root of A:
    // are counted; DEEP.TXT lies in a subfolder and is passed over.
    const std::string all = run("COPY A:\\");
    EXPECT_NE(all.find("2 file(s) copied"), std::string::npos) << all;
    EXPECT_EQ(host.read("c/WENK/WENKSCRN.EXE"), "screens");
    EXPECT_FALSE(fs::exists(drive_c() / "WENK" / "DEEP.TXT"));

    // Removed so that the file found at the end must come from the second copy. The screen may
    // still show "2 file(s) copied", which does not contain the text "1 file(s) copied".
    fs::remove(drive_c() / "WENK" / "MENU.BAT");
    const std::string one = run("COPY A:MENU.BAT");
    EXPECT_NE(one.find("1 file(s) copied"), std::string::npos) << one;
    EXPECT_EQ(host.read("c/WENK/MENU.BAT"), "@ECHO OFF\r\nWENKMENU\r\n");
}

TEST_F(CommandInterpreterTest, RefusesToCopyAFileOntoItself) {
    host.write("c/SAME.TXT", "kept");
    const std::string shown = run("COPY SAME.TXT");
    EXPECT_NE(shown.find("File cannot be copied onto itself"), std::string::npos) << shown;
    // Refusing is not enough: opening the target for writing before the check would already have
    // emptied the source.
    EXPECT_EQ(host.read("c/SAME.TXT"), "kept");
}

TEST_F(CommandInterpreterTest, CopiesIntoTheDotFoldersAndFromADevice) {
    host.write("c/X.TXT", "x");
    fs::create_directories(drive_c() / "SUB");
    // The dot stands for the current folder, the root of C:, so the target resolves to X.TXT
    // itself.
    const std::string onto_itself = run("COPY X.TXT .");
    EXPECT_NE(onto_itself.find("File cannot be copied onto itself"), std::string::npos)
        << onto_itself;
    // Only the machine is dropped. The host folders stay, so X.TXT and SUB are still there, while
    // the screen and the current folder start afresh.
    forget_machine();
    run("CD SUB");
    // The current folder is C:\SUB: \X.TXT is looked up from the root, and ..\Y.TXT goes one level
    // up to C:\Y.TXT.
    const std::string into_parent = run("COPY \\X.TXT ..\\Y.TXT");
    EXPECT_NE(into_parent.find("1 file(s) copied"), std::string::npos) << into_parent;
    EXPECT_EQ(host.read("c/Y.TXT"), "x");
    forget_machine();
    // NUL is at its end from the first read, so the copy creates a file of 0 bytes and still
    // counts it as copied.
    const std::string from_nul = run("COPY NUL N.TXT");
    EXPECT_NE(from_nul.find("1 file(s) copied"), std::string::npos) << from_nul;
    ASSERT_TRUE(fs::exists(drive_c() / "N.TXT"));
    EXPECT_EQ(fs::file_size(drive_c() / "N.TXT"), 0u);
}

TEST_F(CommandInterpreterTest, ListsTheDotFoldersByTheirNames) {
    fs::create_directories(drive_c() / "SUB");
    // A DOS root folder has no dot entries, so the listing is made inside a subfolder.
    run("CD SUB");
    const std::string shown = run("DIR");
    // The leading line break ties the name to the start of a row, and the padding puts <DIR> in
    // the same column for both names.
    EXPECT_NE(shown.find("\n.            <DIR>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n..           <DIR>"), std::string::npos) << shown;
}

TEST_F(CommandInterpreterTest, TypesAFileUpToItsEndMarkAndDeletesByPattern) {
    // 0x1A is the DOS end-of-file character (Ctrl-Z). The escape ends before "hidden" because h is
    // not a hexadecimal digit.
    host.write("c/NOTE.TXT", "visible\x1Ahidden");
    const std::string shown = run("TYPE NOTE.TXT");
    EXPECT_NE(shown.find("visible"), std::string::npos);
    EXPECT_EQ(shown.find("hidden"), std::string::npos);

    host.write("c/ONE.TMP", "1");
    host.write("c/TWO.TMP", "2");
    run("DEL *.TMP");
    EXPECT_FALSE(fs::exists(drive_c() / "ONE.TMP"));
    EXPECT_FALSE(fs::exists(drive_c() / "TWO.TMP"));
    EXPECT_TRUE(fs::exists(drive_c() / "NOTE.TXT"));
}

TEST_F(CommandInterpreterTest, RunsABatchFileLineByLineWithItsParameters) {
    // With echo off the batch lines themselves are not shown, so "done NEWDIR" on the screen is
    // the output of ECHO. The parameter must be put in place of %1 in both lines, once for the
    // folder and once for the text.
    host.write("c/GO.BAT", "@ECHO OFF\r\nMD %1\r\nECHO done %1\r\n");
    const std::string shown = run("GO NEWDIR");
    EXPECT_TRUE(fs::is_directory(drive_c() / "NEWDIR"));
    EXPECT_NE(shown.find("done NEWDIR"), std::string::npos) << shown;
}

} // namespace
