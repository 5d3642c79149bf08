// Drives, folders, labels and disk figures on the emulated DOS.
#include "menulib/system/file_library_fixture.hpp"

namespace menulib::testing_support {
namespace {

// The tests run library calls inside the emulated machine that the fixture starts, and compare
// their results, FERROR() and the current folder with what DOS should leave. The machine is built
// from config when on_machine is called, so labels, free bytes, further drives and the DOS version
// have to be set before that. Calls in one on_machine body share a session: the current folder and
// the last error carry over from one call to the next.
class DiskFunctions : public FileLibraryTest {
  protected:
    DiskFunctions() {
        std::filesystem::create_directories(c_folder() / "DATA");
        std::filesystem::create_directories(c_folder() / "WENK");
        write_file("FILE.TXT", "x");
        // Starting below the root makes a lost current folder visible: CURDIR() would then no
        // longer give C:\WENK.
        drive_c().current_folder = "\\WENK";
    }
};

TEST_F(DiskFunctions, CurdirReadsTheDriveLetterAsTheDataModelDoes) {
    // Leading blanks are skipped, case is ignored and only the letter counts. '@' comes just
    // before 'A', which makes it number 0, the default drive for DOS. A letter without a drive, or
    // a character that is no letter, gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"CURDIR()", "C:\\WENK"},      {"CURDIR('c')", "C:\\WENK"},
        {"CURDIR(' C:')", "C:\\WENK"}, {"CURDIR('')", "C:\\WENK"},
        {"CURDIR('@')", "C:\\WENK"},   {"CURDIR('A')", "A:\\"}, // DOS keeps it without the disk
        {"CURDIR('Q')", ""},           {"CURDIR('1')", ""},
        {"CURDRIVE()", "C:"},
    };
    on_machine([&](LibrarySession& session) {
        for (const auto& [call, expected] : cases) {
            EXPECT_EQ(session.text(call), expected) << call;
        }
        // This stands after the loop because the cases above need \WENK as the current folder.
        session.run("CHDIR('\\')");
        EXPECT_EQ(session.text("CURDIR()"), "C:\\");
    });
}

TEST_F(DiskFunctions, ChdirTakesThePathBetweenBlanks) {
    on_machine([](LibrarySession& session) {
        EXPECT_TRUE(session.truth("CHDIR('  \\DATA  ')"));
        EXPECT_EQ(session.text("CURDIR()"), "C:\\DATA");
        // The path ends at the first blank after it, so this is CHDIR('..') and goes from \DATA up
        // to the root.
        EXPECT_TRUE(session.truth("CHDIR('.. ignored')"));
        EXPECT_EQ(session.text("CURDIR()"), "C:\\");
        EXPECT_FALSE(session.truth("CHDIR('NONE')"));
        EXPECT_EQ(session.number("FERROR()"), 3);
        // A file's name is no folder. The CURDIR() after it shows that neither failed call moved
        // away from the root.
        EXPECT_FALSE(session.truth("CHDIR('FILE.TXT')"));
        EXPECT_EQ(session.text("CURDIR()"), "C:\\");
    });
}

TEST_F(DiskFunctions, IsdirLeavesTheFolderAsItWas) {
    const std::pair<const char*, bool> cases[] = {
        {"ISDIR('\\DATA')", true},      {"ISDIR('  c:\\data ')", true}, {"ISDIR('\\')", true},
        {"ISDIR('\\FILE.TXT')", false}, {"ISDIR('\\NONE')", false},     {"ISDIR('Q:\\')", false},
    };
    on_machine([&](LibrarySession& session) {
        for (const auto& [call, expected] : cases) {
            EXPECT_EQ(session.truth(call), expected) << call;
            // A folder that is found must leave 0 and a miss must leave some other code; which
            // code is not compared.
            EXPECT_EQ(session.number("FERROR()") == 0, expected) << call;
            // Checked after hits and misses alike, and also after the path on another drive.
            EXPECT_EQ(session.text("CURDIR()"), "C:\\WENK") << call;
        }
    });
}

TEST_F(DiskFunctions, FiguresComeFromOneCallOfFunction36h) {
    // Only whole clusters count: 1,000,000 / 512 is 1,953.1, so DISKSPACE() gives 1,953 * 512 =
    // 999,936 bytes.
    drive_c().free_bytes = 1'000'000;
    drive_c().size_bytes = 20'480'000; // 40,000 clusters of one sector
    on_machine([](LibrarySession& session) {
        // DISKSPACE takes a number as well as a letter: 0 is the default drive, 3 is C and 17 is
        // Q, which does not exist and gives -1.
        const std::pair<const char*, double> cases[] = {
            {"CLUSTERS()", 40'000},
            {"CLUSTERS('C')", 40'000},
            {"DISKSIZE()", 20'480'000},
            {"DISKSPACE()", 1'953 * 512},
            {"DISKSPACE(3)", 1'953 * 512},
            {"DISKSPACE('c')", 1'953 * 512},
            {"DISKSPACE(0)", 1'953 * 512},
            {"CLUSTSIZE()", 512},
            {"SECTORS()", 1},
            {"SECTORSIZE()", 512},
            {"DISKSPACE(17)", -1},
            {"DISKSIZE('Q')", -1},
            {"CLUSTERS('Q')", -1},
            {"SECTORS('')", -1},
        };
        for (const auto& [call, expected] : cases) {
            EXPECT_EQ(session.number(call), expected) << call;
        }
    });
}

TEST_F(DiskFunctions, AFloppyDiskIsADiskette) {
    pc::DriveSpec a;
    a.letter = 'A';
    a.host_folder = folder("floppy");
    // 1,025 bytes fill two clusters of 512 bytes and put one byte into a third, so three of the
    // 2,847 clusters are in use below.
    std::ofstream(folder("floppy") / "HALF.DAT", std::ios::binary) << std::string(1024 + 1, 'h');
    config.drives.push_back(a);
    on_machine([](LibrarySession& session) {
        EXPECT_EQ(session.number("CLUSTERS('A')"), 2'847);
        EXPECT_EQ(session.number("DISKSPACE('A')"), (2'847 - 3) * 512);
        // DISKSPACE(3) accepts a number in the test above, but DISKSIZE wants a letter and fails
        // even though drive A has a disk.
        EXPECT_EQ(session.number("DISKSIZE(1)"), -1); // a number is the letter's NUL here
    });
}

TEST_F(DiskFunctions, DosTwoKeepsTheLibrarysCodesAndDosThreeTakesItsOwn) {
    struct Case {
        std::uint8_t major, minor;
        const char* call;
        double code;
    };
    // For the missing drive Q, DISKSPACE leaves 21 under DOS 2.11 and 15, invalid drive, under DOS
    // 5.0. CURDIR('Q') gives 15 even under DOS 2.11.
    const Case cases[] = {
        {2, 11, "DISKSPACE('Q')", 21}, {5, 0, "DISKSPACE('Q')", 15},
        {2, 11, "GETVOLUME('Q')", 21}, {5, 0, "GETVOLUME('Q')", 15},
        {2, 11, "GETVOLUME()", 21},    {3, 30, "GETVOLUME()", 18}, // no label: no more files
        {2, 11, "CURDIR('Q')", 15},    {2, 11, "SECTORSIZE('Q')", 21},
    };
    for (const Case& c : cases) {
        // The version goes into config, so it must be set before on_machine. Each case gets a
        // machine of its own, and no error is left over from the case before.
        use_dos(c.major, c.minor);
        on_machine([&](LibrarySession& session) {
            session.value(c.call);
            EXPECT_EQ(session.number("FERROR()"), c.code)
                << c.call << " under DOS " << int(c.major) << "." << int(c.minor);
        });
    }
}

TEST_F(DiskFunctions, OnlySomeFunctionsClearTheLastError) {
    on_machine([](LibrarySession& session) {
        // CLUSTERS('Q') fails, yet the 2 of the FOPEN before it stays: it neither clears the error
        // nor records its own.
        const char* keeping[] = {"CURDRIVE()", "CLUSTERS()",   "CLUSTERS('Q')",
                                 "DRIVESTR()", "ISDRIVE('Q')", "ISDRIVE()"};
        for (const char* call : keeping) {
            // The failed FOPEN records 2, file not found, anew before each call, so a 2 afterwards
            // means that the call left the error alone.
            session.run("FOPEN('NONE')");
            session.value(call);
            EXPECT_EQ(session.number("FERROR()"), 2) << call;
        }
        // These calls all succeed here, so the 0 can only come from clearing the 2.
        const char* clearing[] = {"CHDIR('\\WENK')", "CURDIR()",  "DISKSPACE()",  "DISKSIZE()",
                                  "CLUSTSIZE()",     "SECTORS()", "SECTORSIZE()", "ISDIR('\\')"};
        for (const char* call : clearing) {
            session.run("FOPEN('NONE')");
            session.value(call);
            EXPECT_EQ(session.number("FERROR()"), 0) << call;
        }
    });
}

TEST_F(DiskFunctions, GetvolumeReadsTheLabelAndPutsTheTransferAreaBack) {
    drive_c().label = "DATA 1";
    pc::DriveSpec d;
    d.letter = 'D';
    d.host_folder = folder("d");
    config.drives.push_back(d);
    on_machine([](LibrarySession& session) {
        pc::Registers before;
        // INT 21h function 2Fh returns the address of the disk transfer area in ES:BX. It is taken
        // before the first GETVOLUME and again after the last, so a call that moved the area and
        // left it there would show.
        before.set_ah(0x2F);
        session.machine.cpu().interrupt(0x21, before);
        EXPECT_EQ(session.text("GETVOLUME()"), "DATA 1");
        EXPECT_EQ(session.text("GETVOLUME('c')"), "DATA 1");
        EXPECT_EQ(session.number("FERROR()"), 0);
        // A drive without a label gives an empty text.
        EXPECT_EQ(session.text("GETVOLUME('D')"), "");
        pc::Registers after;
        after.set_ah(0x2F);
        session.machine.cpu().interrupt(0x21, after);
        EXPECT_EQ(after.es, before.es);
        EXPECT_EQ(after.bx, before.bx);
    });
}

TEST_F(DiskFunctions, DrivestrListsTheDrivesAndKeepsTheDefaultDrive) {
    pc::DriveSpec d;
    d.letter = 'F';
    d.host_folder = folder("f");
    config.drives.push_back(d);
    // Drives A and B are listed because the machine has two floppy drives, although config holds
    // no disk for them.
    config.floppy_drives = 2;
    on_machine([](LibrarySession& session) {
        // The letters come in order, and the gap at D and E is left out.
        EXPECT_EQ(session.text("DRIVESTR()"), "ABCF");
        EXPECT_EQ(session.text("CURDRIVE()"), "C:");
    });
}

TEST_F(DiskFunctions, IsdriveReadsASectorWithoutAPrompt) {
    pc::DriveSpec unformatted;
    unformatted.letter = 'D';
    unformatted.host_folder = folder("d");
    unformatted.unformatted = true;
    config.drives.push_back(unformatted);
    on_machine([](LibrarySession& session) {
        // A drive counts only if its disk can be read: A has no disk, D is unformatted and Q does
        // not exist. '@' is no drive here, while CURDIR('@') takes it as the default drive.
        const std::pair<const char*, bool> cases[] = {
            {"ISDRIVE()", true},     {"ISDRIVE('c')", true},  {"ISDRIVE('A')", false}, // no disk
            {"ISDRIVE('D')", false}, {"ISDRIVE('Q')", false}, {"ISDRIVE('@')", false},
        };
        for (const auto& [call, expected] : cases) {
            EXPECT_EQ(session.truth(call), expected) << call;
        }
    });
}

} // namespace
} // namespace menulib::testing_support
