// Folders, directory entries and searches.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

// Checks DOS's folder, rename, attribute and search calls against real host folders, looking from
// both sides: the error or data DOS gives, and what the host folder holds afterwards. The helpers
// fill in registers and scratch memory; `search` walks a whole find-first, find-next sequence and
// copies every match.
class DosDirectories : public DosTest {
  protected:
    // Returns 0 when carry is clear, so one expected number covers both success and a particular
    // error.
    static std::uint16_t error_of(const pc::Registers& registers) {
        return registers.carry() ? registers.ax : 0;
    }
    // Drive 0 is the current one and 3 is C:. The path comes without its leading backslash, so the
    // root gives an empty string. An error is returned as text, which lets one comparison cover
    // both outcomes.
    static std::string current_folder(Calls& calls, std::uint8_t drive) {
        pc::Registers registers;
        registers.set_ah(0x47);
        registers.set_dl(drive);
        registers.ds = calls.data_segment();
        registers.si = Calls::scratch_offset;
        registers = calls.dos(registers);
        if (registers.carry()) {
            return "error " + std::to_string(registers.ax);
        }
        return pc::machine_cpu(calls.cpu()).memory().read_asciiz(calls.at(Calls::scratch_offset));
    }
    // Both names must be in memory at the same time, the old one at DS:DX and the new one at
    // ES:DI, hence the two offsets.
    static pc::Registers rename(Calls& calls, std::string_view from, std::string_view to) {
        calls.put(Calls::path_offset, from);
        calls.put(Calls::second_path_offset, to);
        pc::Registers registers;
        registers.set_ah(0x56);
        registers.ds = calls.data_segment();
        registers.dx = Calls::path_offset;
        registers.es = calls.data_segment();
        registers.di = Calls::second_path_offset;
        return calls.dos(registers);
    }
    struct Found {
        std::string name;
        std::uint8_t attributes;
        std::uint32_t size;
        std::uint16_t date;
    };
    // Every match of a search, with the transfer area at `area`.
    static std::vector<Found> search(Calls& calls, std::string_view pattern,
                                     std::uint8_t attributes, std::uint16_t area = 0x4000) {
        // The area is set before the search starts, because find-first writes its match there and
        // find-next goes on from what is stored there.
        pc::Registers set_area;
        set_area.set_ah(0x1A);
        set_area.ds = calls.data_segment();
        set_area.dx = area;
        calls.dos(set_area);
        std::vector<Found> found;
        auto registers = calls.dos_path(0x4E, pattern, 0, attributes);
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        while (!registers.carry()) {
            const pc::FarPtr at = calls.at(area);
            // The match has its attributes at 15h, date at 18h, size at 1Ah and name at 1Eh. It is
            // copied now because the next find overwrites the area.
            found.push_back({memory.read_asciiz(at.plus(0x1E)), memory.read8(at.plus(0x15)),
                             memory.read32(at.plus(0x1A)), memory.read16(at.plus(0x18))});
            registers = calls.dos(0x4F);
        }
        // A search has to end with 12h, no more files. A pattern in a missing folder gives 03h and
        // would fail here, so that case calls function 4Eh directly.
        EXPECT_EQ(registers.ax, 0x12);
        return found;
    }
    static std::vector<std::string> names(const std::vector<Found>& found) {
        std::vector<std::string> result;
        for (const auto& entry : found) {
            result.push_back(entry.name);
        }
        return result;
    }
};

TEST_F(DosDirectories, FoldersAreMadeEnteredAndRemovedAsDosAllows) {
    c.write("FILE.TXT", "x");
    c.write("FULL/INSIDE.TXT", "x");
    c.write("HIDDEN/a long host name.txt", "DOS cannot see me");
    run([&](Calls& calls) {
        EXPECT_EQ(error_of(calls.dos_path(0x39, "wenk")), 0);
        // Made as "wenk" just above: names differing only in case are the same folder.
        EXPECT_EQ(error_of(calls.dos_path(0x39, "WENK")), 0x05);
        EXPECT_EQ(error_of(calls.dos_path(0x39, "FILE.TXT")), 0x05);
        EXPECT_EQ(error_of(calls.dos_path(0x39, "NOSUCH\\SUB")), 0x03);
        EXPECT_EQ(error_of(calls.dos_path(0x39, "\\")), 0x05);
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "WENK")), 0);
        EXPECT_EQ(current_folder(calls, 0), "WENK");
        EXPECT_EQ(error_of(calls.dos_path(0x39, "DATA")), 0);
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "DATA")), 0);
        EXPECT_EQ(current_folder(calls, 3), "WENK\\DATA");
        // The path leads back to the root and to something that exists, but a file cannot be
        // entered and gives the same error as a missing folder.
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "..\\..\\FILE.TXT")), 0x03);
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "\\NOSUCH")), 0x03);
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "\\WENK")), 0x10); // holds the current folder
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "\\")), 0);
        EXPECT_EQ(current_folder(calls, 0), "");
        // Leaving the folder changes the reason for refusal from 10h to 05h, as DATA is still
        // inside. It can go only after DATA.
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "WENK")), 0x05); // not empty
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "WENK\\DATA")), 0);
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "FULL")), 0x05);
        // The long name does not show in DOS, where the folder looks empty. Refusing protects the
        // host file, which is checked again after the run.
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "HIDDEN")), 0x05); // holds what DOS cannot see
        EXPECT_EQ(error_of(calls.dos_path(0x3A, "FILE.TXT")), 0x03);
        // Drive 26 is Z:, which does not exist; 15 is the decimal form of error 0Fh.
        EXPECT_EQ(current_folder(calls, 26), "error 15");
    });
    EXPECT_TRUE(fs::is_directory(c / "WENK"));
    EXPECT_FALSE(c.exists("WENK/DATA"));
    EXPECT_TRUE(c.exists("HIDDEN/a long host name.txt"));
}

TEST_F(DosDirectories, EachDriveKeepsItsOwnCurrentFolder) {
    TempFolder d;
    fs::create_directory(d / "DATA");
    config.drives.push_back(fixed_drive('D', d.path()));
    run([&](Calls& calls) {
        EXPECT_EQ(error_of(calls.dos_path(0x3B, "d:\\data")), 0);
        // Entering a folder on D: does not make D: the current drive. This function counts from 0,
        // so C: is 2 here and 3 in current_folder.
        EXPECT_EQ(calls.dos(0x19).al(), 2); // still C:
        EXPECT_EQ(current_folder(calls, 4), "DATA");
        EXPECT_EQ(current_folder(calls, 3), "");
        c.write("X.TXT", "on C:");
        d.write("DATA/X.TXT", "on D:");
        std::string text;
        // Without a backslash after the colon the name is taken from D:'s own current folder, so
        // it means D:\DATA\X.TXT. The file of the same name on C: would give itself away by its
        // text.
        calls.read(calls.open("D:X.TXT", 0).ax, 10, &text);
        EXPECT_EQ(text, "on D:");
    });
}

TEST_F(DosDirectories, DeletingAndRenamingFollowDosRules) {
    c.write("PLAIN.TXT", "x");
    c.write("KEEP.TXT", "x");
    // Read permission alone makes the file read-only for DOS, so deleting it gives 05h.
    fs::permissions(c / "KEEP.TXT", fs::perms::owner_read);
    c.write("OPEN.TXT", "x");
    c.write("A.TXT", "a");
    c.write("B.TXT", "b");
    c.write("SUB/INNER.TXT", "x");
    c.write("OTHER/.keep", "");
    TempFolder d;
    config.drives.push_back(fixed_drive('D', d.path()));
    run([&](Calls& calls) {
        // Kept open through the deletions so that OPEN.TXT is refused; after the close the same
        // call succeeds.
        const auto open_handle = calls.open("OPEN.TXT", 0).ax;
        struct Case {
            std::string_view path;
            std::uint16_t error;
        };
        // Wildcards are not expanded: "*.TXT" is simply not found, although several files would
        // match it. The last row shows that lower case finds PLAIN.TXT.
        const Case deletions[] = {{"MISSING.TXT", 0x02}, {"SUB", 0x05},      {"KEEP.TXT", 0x05},
                                  {"OPEN.TXT", 0x05},    {"*.TXT", 0x02},    {"NUL", 0x05},
                                  {"X\\Y.TXT", 0x03},    {"plain.txt", 0x00}};
        for (const auto& [path, error] : deletions) {
            EXPECT_EQ(error_of(calls.dos_path(0x41, path)), error) << path;
        }
        calls.close(open_handle);
        EXPECT_EQ(error_of(calls.dos_path(0x41, "OPEN.TXT")), 0);

        EXPECT_EQ(error_of(rename(calls, "A.TXT", "B.TXT")), 0x05);
        EXPECT_EQ(error_of(rename(calls, "A.TXT", "D:\\A.TXT")), 0x11);
        EXPECT_EQ(error_of(rename(calls, "NONE.TXT", "C.TXT")), 0x02);
        EXPECT_EQ(error_of(rename(calls, "A.TXT", "NOSUCH\\A.TXT")), 0x03);
        // A file may move to another folder on its drive, while the folder below can only change
        // its name where it is.
        EXPECT_EQ(error_of(rename(calls, "A.TXT", "SUB\\MOVED.TXT")), 0);
        EXPECT_EQ(error_of(rename(calls, "SUB", "RENAMED")), 0);
        EXPECT_EQ(error_of(rename(calls, "RENAMED", "OTHER\\SUB")), 0x05); // folders stay put
    });
    EXPECT_FALSE(c.exists("PLAIN.TXT"));
    EXPECT_TRUE(c.exists("KEEP.TXT"));
    // Follows A.TXT through both renames, first to SUB\MOVED.TXT and then, as SUB became RENAMED,
    // to this path.
    EXPECT_EQ(c.read("RENAMED/MOVED.TXT"), "a");
}

TEST_F(DosDirectories, AttributesAreReadAndSet) {
    c.write("FILE.TXT", "x");
    fs::create_directory(c / "FOLDER");
    run([&](Calls& calls) {
        // Folds the outcome into one number: the attributes from CX, or the error made negative,
        // so error 2 comes back as -2 and cannot look like attributes.
        const auto get = [&](std::string_view path) {
            const auto registers = calls.dos_path(0x43, path, 0x00);
            return registers.carry() ? -int(registers.ax) : int(registers.cx);
        };
        EXPECT_EQ(get("FILE.TXT"), 0x20);
        EXPECT_EQ(get("FOLDER"), 0x10);
        EXPECT_EQ(get("MISSING"), -2);
        // No test file of this name was written; DOS provides it in the root as read-only, and it
        // therefore turns up in the searches below.
        EXPECT_EQ(get("\\COMMAND.COM"), 0x01);
        EXPECT_EQ(error_of(calls.dos_path(0x43, "FILE.TXT", 0x01, 0x03)), 0); // read-only, hidden
        EXPECT_EQ(get("FILE.TXT"), 0x03);
        EXPECT_EQ(calls.open("FILE.TXT", 0x01).ax, 0x05);
        // Hidden: found only when the search asks for hidden files.
        EXPECT_EQ(names(search(calls, "*.*", 0x00)), std::vector<std::string>{"COMMAND.COM"});
        // FOLDER is still left out, since folders are listed only when 10h is in the mask.
        EXPECT_EQ(names(search(calls, "*.*", 0x02)),
                  (std::vector<std::string>{"COMMAND.COM", "FILE.TXT"}));
        // 08h marks a volume label, which cannot be given to a file.
        EXPECT_EQ(error_of(calls.dos_path(0x43, "FILE.TXT", 0x01, 0x08)), 0x05);
        // Sets the archive bit alone, which clears read-only. The host file must become writable
        // again, as checked after the run.
        EXPECT_EQ(error_of(calls.dos_path(0x43, "FILE.TXT", 0x01, 0x20)), 0);
        EXPECT_EQ(error_of(calls.dos_path(0x43, "FILE.TXT", 0x07)), 0x01);
    });
    EXPECT_NE(fs::status(c / "FILE.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(DosDirectories, SearchesListAFolderInNameOrderWithTheDosLayout) {
    c.write("WENK/ZED.TXT", "zz");
    c.write("WENK/alpha.txt", "a");
    c.write("WENK/Menu.bat", "@echo off\r\n");
    c.write("WENK/long file name.txt", "invisible");
    fs::create_directory(c / "WENK" / "DATA");
    config.date = {1994, 3, 15};
    run([&](Calls& calls) {
        const auto all = search(calls, "\\WENK\\*.*", 0x10);
        // The dot entries come first, then files and folders together by name in capitals. The
        // long host name is left out.
        EXPECT_EQ(names(all), (std::vector<std::string>{".", "..", "ALPHA.TXT", "DATA", "MENU.BAT",
                                                        "ZED.TXT"}));
        EXPECT_EQ(all[0].attributes, 0x10);
        EXPECT_EQ(all[3].attributes, 0x10);
        EXPECT_EQ(all[4].attributes, 0x20);
        // "@echo off" is 9 characters, and the carriage return and line feed make 11.
        EXPECT_EQ(all[4].size, 11u);
        EXPECT_EQ(names(search(calls, "WENK\\*.*", 0x00)),
                  (std::vector<std::string>{"ALPHA.TXT", "MENU.BAT", "ZED.TXT"}));
        // 16h also asks for hidden and system files and folders, but DATA does not match the
        // pattern.
        EXPECT_EQ(names(search(calls, "WENK\\*.TXT", 0x16)),
                  (std::vector<std::string>{"ALPHA.TXT", "ZED.TXT"}));
        // A folder named without a pattern after it is found as an entry itself; its contents are
        // not listed.
        EXPECT_EQ(names(search(calls, "WENK", 0x10)), std::vector<std::string>{"WENK"});
        EXPECT_TRUE(search(calls, "WENK\\*.EXE", 0x00).empty());
        EXPECT_EQ(error_of(calls.dos_path(0x4E, "NOSUCH\\*.*")), 0x03);
        // A file made through DOS carries DOS's date.
        calls.close(calls.create("WENK\\NEW.DAT").ax);
        const auto made = search(calls, "WENK\\NEW.DAT", 0x00);
        ASSERT_EQ(made.size(), 1u);
        // The year since 1980 sits above bit 9, the month above bit 5 and the day below: 14 * 512
        // + 3 * 32 + 15 = 7279.
        EXPECT_EQ(made[0].date, ((1994 - 1980) << 9) | (3 << 5) | 15);
    });
}

TEST_F(DosDirectories, SearchesInTwoTransferAreasGoOnIndependently) {
    for (const auto* name : {"A1", "A2", "A3", "B1", "B2"}) {
        c.write(name, "x");
    }
    run([&](Calls& calls) {
        const auto set_area = [&](std::uint16_t offset) {
            pc::Registers registers;
            registers.set_ah(0x1A);
            registers.ds = calls.data_segment();
            registers.dx = offset;
            calls.dos(registers);
        };
        const auto name_at = [&](std::uint16_t offset) {
            return pc::machine_cpu(calls.cpu())
                .memory()
                .read_asciiz(calls.at(std::uint16_t(offset + 0x1E)));
        };
        // Find-next takes no pattern, so it must tell the searches apart by the current area. A1
        // and B1 are found first, then switching areas has to give A2, B2 and A3 in turn, with no
        // fourth match for A.
        set_area(0x4000);
        calls.dos_path(0x4E, "A*", 0, 0);
        set_area(0x5000);
        calls.dos_path(0x4E, "B*", 0, 0);
        set_area(0x4000);
        calls.dos(0x4F);
        EXPECT_EQ(name_at(0x4000), "A2");
        set_area(0x5000);
        calls.dos(0x4F);
        EXPECT_EQ(name_at(0x5000), "B2");
        set_area(0x4000);
        calls.dos(0x4F);
        EXPECT_EQ(name_at(0x4000), "A3");
        EXPECT_EQ(error_of(calls.dos(0x4F)), 0x12);
    });
}

TEST_F(DosDirectories, TheVolumeLabelIsFoundThroughAnExtendedFcb) {
    // The label and the folder are set in `config` before run, while the machine can still be
    // described.
    config.drives[0].label = "DATA 1";
    // The label lives in the root, whatever the current folder.
    std::filesystem::create_directories(config.drives[0].host_folder.value() / "WENK");
    config.drives[0].current_folder = "\\WENK";
    TempFolder d;
    config.drives.push_back(fixed_drive('D', d.path()));
    run([&](Calls& calls) {
        // Searches with an extended FCB: FFh in front, the wanted attribute 08h at 6, the drive at
        // 7 and eleven question marks from 8 to match any name. The return type is written out
        // because one return gives a literal and the other a string.
        const auto label_of = [&](std::uint8_t drive) -> std::string {
            auto& memory = pc::machine_cpu(calls.cpu()).memory();
            const pc::FarPtr fcb = calls.at(0x3000);
            memory.fill(fcb, 0, 44);
            memory.write8(fcb, 0xFF);
            memory.write8(fcb.plus(6), 0x08);
            memory.write8(fcb.plus(7), drive);
            memory.fill(fcb.plus(8), '?', 11);
            pc::Registers area;
            area.set_ah(0x1A);
            area.ds = calls.data_segment();
            // Kept apart from the FCB at 3000h, which function 12h needs again to continue the
            // search.
            area.dx = 0x3100;
            calls.dos(area);
            pc::Registers find;
            find.set_ah(0x11);
            find.ds = calls.data_segment();
            find.dx = 0x3000;
            if (calls.dos(find).al() != 0) {
                return "none";
            }
            EXPECT_EQ(memory.read8(calls.at(0x3100)), 0xFF);
            EXPECT_EQ(memory.read8(calls.at(0x3106)), 0x08);
            find.set_ah(0x12);
            EXPECT_EQ(calls.dos(find).al(), 0xFF); // one label a disk
            // The result has the same extended prefix, so the name starts 8 bytes in and is padded
            // with spaces to 11.
            return calls.text_at(0x3108, 11);
        };
        EXPECT_EQ(label_of(3), "DATA 1     ");
        // Drive 0 stands for the current drive, so it finds the label of C: again.
        EXPECT_EQ(label_of(0), "DATA 1     ");
        EXPECT_EQ(label_of(4), "none");
        // A drive that does not exist answers like D:, which has no label: nothing found.
        EXPECT_EQ(label_of(9), "none");
        // The handle search gives the same label without its padding, and asking for 08h alone
        // keeps files and folders out.
        EXPECT_EQ(names(search(calls, "C:\\*.*", 0x08)), std::vector<std::string>{"DATA 1"});
    });
}

} // namespace
