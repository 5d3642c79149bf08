#include "dos_programs/archive/dos_name.hpp"

#include <gtest/gtest.h>

namespace {

using pc::archive::to_dos_path;

struct NameCase {
    const char* stored;
    const char* dos; // nullptr: refused
};

class DosNameMapping : public testing::TestWithParam<NameCase> {};

TEST_P(DosNameMapping, MapsOrRefusesTheStoredPath) {
    const NameCase& c = GetParam();
    const pc::archive::DosName name = to_dos_path(c.stored);
    if (c.dos == nullptr) {
        EXPECT_TRUE(name.refused()) << c.stored << " gave " << name.path;
        EXPECT_TRUE(name.path.empty());
    } else {
        EXPECT_FALSE(name.refused()) << c.stored << ": " << name.refusal;
        EXPECT_EQ(name.path, c.dos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosNameMapping,
    testing::Values(
        // Upper case, components joined by '\', trailing '/' of folders dropped.
        NameCase{"wenkmenu.exe", "WENKMENU.EXE"}, NameCase{"sub/file.txt", "SUB\\FILE.TXT"},
        NameCase{"def/", "DEF"}, NameCase{"dir\\file", "DIR\\FILE"},
        // Base cut to 8 and extension to 3, as DOS unpackers did.
        NameCase{"longfilename.text", "LONGFILE.TEX"}, NameCase{"testshortcut.lnk", "TESTSHOR.LNK"},
        NameCase{"verylongfoldername/x", "VERYLONG\\X"},
        // The last dot separates the extension; earlier dots become '_'.
        NameCase{"archive.tar.gz", "ARCHIVE_.GZ"}, NameCase{"a.b.c", "A_B.C"},
        // Leading dots dropped; a trailing dot leaves no extension.
        NameCase{".profile", "PROFILE"}, NameCase{"name.", "NAME"},
        // Characters DOS does not take become '_'; its punctuation stays.
        NameCase{"my file+1.txt", "MY_FILE_.TXT"}, NameCase{"a[1];b=c", "A_1__B_C"},
        NameCase{"$data~1.{x}", "$DATA~1.{X}"}, NameCase{"caf\xc3\xa9.txt", "CAF__.TXT"},
        // "." and empty components are dropped; the folder itself maps to nothing.
        NameCase{"./a//b/./c", "A\\B\\C"}, NameCase{"./", ""}, NameCase{"", ""},
        // Refused: leaving the folder, absolute paths, drive letters, devices, too long.
        NameCase{"..", nullptr}, NameCase{"../evil.txt", nullptr},
        NameCase{"sub/../../evil", nullptr}, NameCase{"a/.../b", nullptr},
        NameCase{"..\\evil", nullptr}, NameCase{"/etc/passwd", nullptr},
        NameCase{"\\dos\\file", nullptr}, NameCase{"C:file.txt", nullptr},
        NameCase{"c:\\autoexec.bat", nullptr}, NameCase{"a/b:stream", nullptr},
        NameCase{"con", nullptr}, NameCase{"NUL.TXT", nullptr}, NameCase{"sub/aux.dat", nullptr},
        NameCase{"com1", nullptr}, NameCase{"lpt9.prn", nullptr}, NameCase{"clock$", nullptr},
        NameCase{"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/a/b/c/d/e/f/g/h", nullptr},
        // Not devices: longer names and COM0.
        NameCase{"console.txt", "CONSOLE.TXT"}, NameCase{"com0", "COM0"}));

TEST(DosNameMapping, PathsUpToTheLongestLengthAreKept) {
    const std::string folders = "abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/";
    EXPECT_EQ(to_dos_path(folders + "x").path.size(), pc::archive::max_dos_path_length);
    EXPECT_TRUE(to_dos_path(folders + "xy").refused());
}

TEST(PrintableName, ShowsOtherBytesAsQuestionMarksAndCutsLongNames) {
    EXPECT_EQ(pc::archive::printable_name("dir2/symlink1"), "dir2/symlink1");
    EXPECT_EQ(pc::archive::printable_name("a\nb\x01\xff"), "a?b??");
    const std::string shown = pc::archive::printable_name(std::string(100, 'x'));
    EXPECT_EQ(shown.size(), 48u);
    EXPECT_TRUE(shown.ends_with("..."));
}

} // namespace
