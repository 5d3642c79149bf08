// The handle functions: create, open, close, read, write, seek, duplicate, time, devices.
#include "dos_test_support.hpp"
#include "guest/dos.hpp"

#include <functional>
#include <sys/stat.h>

namespace {

using namespace dos_test;

// Adds nothing to DosTest; it only gives the handle tests a suite name of their own. Whatever a
// test puts in `config` has to be there before `run` starts the program.
class DosFiles : public DosTest {};

// Each failing open must give its own error code, not merely fail: programs tell a missing file
// (02h) from a missing folder (03h) and act on the difference.
TEST_F(DosFiles, OpenAndHandleErrorsAreThoseOfDos) {
    c.write("EXISTS.TXT", "x");
    c.write("SUB/INNER.TXT", "x");
    c.write("LOCKED.TXT", "x");
    // With only the owner's read permission left on the host, modes 01h and 02h must get access
    // denied, while mode 00h still opens the file further down.
    fs::permissions(c / "LOCKED.TXT", fs::perms::owner_read);
    struct Case {
        std::string_view path;
        std::uint8_t mode;
        std::uint16_t error;
    };
    // A missing last name gives 02h; a missing folder, an unknown drive or a climb above the root
    // gives 03h. Mode 03h has an access value beyond read/write (2), and 50h has a sharing value
    // of 5 where 4 is the highest, so both give 0Ch. The wildcard is not expanded: it is simply a
    // name that is not found.
    const Case cases[] = {
        {"MISSING.TXT", 0x00, 0x02},
        {"NOSUCH\\EXISTS.TXT", 0x00, 0x03},
        {"SUB", 0x00, 0x05},
        {"LOCKED.TXT", 0x01, 0x05},
        {"LOCKED.TXT", 0x02, 0x05},
        {"EXISTS.TXT", 0x03, 0x0C},
        {"EXISTS.TXT", 0x50, 0x0C},
        {"Z:\\EXISTS.TXT", 0x00, 0x03},
        {"..\\EXISTS.TXT", 0x00, 0x03},
        {"WILD*.TXT", 0x00, 0x02},
    };
    run([&](Calls& calls) {
        for (const auto& [path, mode, error] : cases) {
            const auto answer = calls.open(path, mode);
            EXPECT_TRUE(answer.failed) << path;
            EXPECT_EQ(answer.ax, error) << path;
        }
        // DOS names ignore case, so a path in lower case must reach the folder and file made in
        // upper case on the host.
        EXPECT_FALSE(calls.open("sub\\inner.txt", 0x00).failed);
        EXPECT_FALSE(calls.open("LOCKED.TXT", 0x00).failed);
        // AX carries either the count or the error code. Only one byte is asked for, so a 6 here
        // cannot be mistaken for a count.
        EXPECT_EQ(calls.read(99, 1).ax, 0x06);
        const auto handle = calls.open("EXISTS.TXT", 0x00).ax;
        EXPECT_EQ(calls.write(handle, "no").ax, 0x05);
        EXPECT_FALSE(calls.close(handle).failed);
        // The first close freed the handle, so the second one must find it invalid rather than
        // succeed quietly.
        EXPECT_EQ(calls.close(handle).ax, 0x06);
        const auto write_only = calls.open("EXISTS.TXT", 0x01).ax;
        EXPECT_EQ(calls.read(write_only, 1).ax, 0x05);
    });
}

// The three calls move one pointer, so each expected value depends on the calls before it. Keep
// the order when adding steps.
TEST_F(DosFiles, ReadsWritesAndSeeksShareOneFilePointer) {
    run([](Calls& calls) {
        const auto handle = calls.create("NOTES.TXT").ax;
        EXPECT_EQ(calls.write(handle, "hello world").ax, 11);
        EXPECT_EQ(calls.seek(handle, 0, 0), 0u);
        std::string text;
        calls.read(handle, 5, &text);
        EXPECT_EQ(text, "hello");
        // Origin 1 counts from the current position: the read left the pointer at 5, and one more
        // skips the space to reach 6.
        EXPECT_EQ(calls.seek(handle, 1, 1), 6u);
        // Asking for more than is left gives what there is: 5 of the 100 bytes.
        calls.read(handle, 100, &text);
        EXPECT_EQ(text, "world");
        // Origin 2 counts from the end, so -5 in an 11-byte file lands on 6.
        EXPECT_EQ(calls.seek(handle, -5, 2), 6u);
        // A seek past the end is allowed. A read there reports end of file as a count of 0 with
        // carry clear, not as an error, and the length stays 11, as the host file shows after the
        // run.
        EXPECT_EQ(calls.seek(handle, 100, 0), 100u);
        const auto at_end = calls.read(handle, 10);
        EXPECT_FALSE(at_end.failed);
        EXPECT_EQ(at_end.ax, 0);
        pc::Registers bad_origin;
        bad_origin.set_ah(0x42);
        bad_origin.set_al(3);
        bad_origin.bx = handle;
        EXPECT_EQ(Calls::answer(calls.dos(bad_origin)).ax, 0x01);
    });
    EXPECT_EQ(c.read("NOTES.TXT"), "hello world");
}

TEST_F(DosFiles, AWriteOfNoBytesSetsTheLengthToThePointer) {
    c.write("DATA.BIN", "0123456789");
    run([](Calls& calls) {
        const auto handle = calls.open("DATA.BIN").ax;
        calls.seek(handle, 4, 0);
        // The pointer is at 4, so this empty write cuts the ten-byte file to four bytes. It is a
        // request to set the length, not a call that does nothing.
        const auto cut = calls.write(handle, "");
        EXPECT_FALSE(cut.failed);
        EXPECT_EQ(cut.ax, 0);
        EXPECT_EQ(calls.seek(handle, 0, 2), 4u);
        // The same call with the pointer beyond the end lengthens the file from 4 to 8 bytes, and
        // the gap must read as zeros.
        calls.seek(handle, 8, 0);
        calls.write(handle, "");
        calls.close(handle);
    });
    // The explicit length of 8 is needed: built from the literal alone, the string would end at
    // the first zero byte.
    EXPECT_EQ(c.read("DATA.BIN"), std::string("0123\0\0\0\0", 8));
}

TEST_F(DosFiles, AFullDiskGivesAShortCountWithoutCarryAndDeletingGivesSpaceBack) {
    // The limit is chosen so that the second write only fits in part: 600 bytes go in, then 400 of
    // the next 600, then none.
    config.drives[0].free_bytes = 1000;
    std::uint16_t free_after_write = 0;
    std::uint16_t free_after_delete = 0;
    run([&](Calls& calls) {
        const auto handle = calls.create("BIG.DAT").ax;
        EXPECT_EQ(calls.write(handle, std::string(600, 'a')).ax, 600);
        const auto short_write = calls.write(handle, std::string(600, 'b'));
        // DOS does not treat a full disk as an error. Programs detect it by comparing AX with the
        // count they asked for, so carry must stay clear.
        EXPECT_FALSE(short_write.failed);
        EXPECT_EQ(short_write.ax, 400);
        EXPECT_EQ(calls.write(handle, "more").ax, 0);
        calls.close(handle);
        pc::Registers space;
        space.set_ah(0x36);
        space.set_dl(3);
        // The answer overwrites the registers that held the request, which is why AH and DL are
        // set again before the second query. BX is the number of free clusters.
        space = calls.dos(space);
        free_after_write = space.bx;
        calls.dos_path(0x41, "BIG.DAT");
        space.set_ah(0x36);
        space.set_dl(3);
        free_after_delete = calls.dos(space).bx;
    });
    EXPECT_EQ(free_after_write, 0);
    // Only an increase is checked, because the exact number depends on the cluster size reported
    // for the drive.
    EXPECT_GT(free_after_delete, 0);
    EXPECT_FALSE(c.exists("BIG.DAT"));
}

TEST_F(DosFiles, EveryHandleOfAFileSeesWhatAnotherWroteAtOnce) {
    c.write("LOG.TXT", "first\r\n");
    run([](Calls& calls) {
        // Modes 40h and 41h are deny none with read and with write access, so the two opens can
        // stand side by side.
        const auto reader = calls.open("LOG.TXT", 0x40).ax;
        const auto writer = calls.open("LOG.TXT", 0x41).ax;
        // A fresh open starts at offset 0; without this seek the write would replace "first"
        // instead of following it. The writer is not closed before the reader looks, so the new
        // bytes must be visible straight away.
        calls.seek(writer, 0, 2);
        calls.write(writer, "second\r\n");
        std::string line;
        std::string byte;
        // A line reader's way: one byte a call.
        while (calls.read(reader, 1, &byte).ax == 1) {
            line += byte;
        }
        EXPECT_EQ(line, "first\r\nsecond\r\n");
        calls.seek(writer, 0, 0);
        // This changes bytes the reader has already fetched. Reading them again must give the new
        // text, so nothing kept from the earlier reads may be served.
        calls.write(writer, "FIRST");
        calls.seek(reader, 0, 0);
        calls.read(reader, 5, &line);
        EXPECT_EQ(line, "FIRST");
    });
}

// A program may rewrite or move its own handle table at any time: every read goes by the table
// as the program left it, even where the byte it asks for is in memory already.
TEST_F(DosFiles, EachReadFollowsTheHandleTableAsTheProgramLeftIt) {
    c.write("ONE.TXT", "abcd");
    c.write("TWO.TXT", "wxyz");
    run([](Calls& calls) {
        pc::Memory& memory = calls.cpu().memory();
        const std::uint16_t psp = calls.context().psp_segment();
        const auto one = calls.open("ONE.TXT", 0x00).ax;
        const auto two = calls.open("TWO.TXT", 0x00).ax;
        std::string byte;
        // One byte is read from each file so that both pointers stand at 1. The letters expected
        // later show which file, and which position, a handle leads to.
        calls.read(one, 1, &byte);
        EXPECT_EQ(byte, "a");
        calls.read(two, 1, &byte);
        EXPECT_EQ(byte, "w");
        // The PSP holds a far pointer to the table rather than the table's fixed place. The table
        // has one byte per handle, indexed by the handle number, naming the open file behind it.
        const pc::FarPtr table = memory.read_far({psp, guest::psp::handle_table});
        // Kept because the next step overwrites it. Without this byte there would be no way back
        // to ONE.TXT's open file.
        const std::uint8_t one_entry = memory.read8(table.plus(one));

        // Handle `one` made a second name of TWO.TXT's entry, then closed by hand.
        memory.write8(table.plus(one), memory.read8(table.plus(two)));
        // Both handles now name one open file, so this read goes on from TWO.TXT's shared pointer
        // at 1 and moves it to 2.
        calls.read(one, 1, &byte);
        EXPECT_EQ(byte, "x");
        memory.write8(table.plus(one), guest::psp::unused_handle);
        EXPECT_EQ(calls.read(one, 1).ax, 0x06);

        // The table moved into the program's data and made longer, ONE.TXT as handle 25.
        constexpr std::uint16_t moved_offset = 0x0200;
        constexpr std::uint16_t moved_count = 30;
        constexpr std::uint16_t high_handle = 25;
        // The entries past the copied ones must be filled with the unused mark, otherwise whatever
        // lay in the program's data would be taken for open files.
        for (std::uint16_t handle = 0; handle < moved_count; ++handle) {
            const bool copied = handle < guest::psp::own_handle_entries;
            memory.write8(calls.at(std::uint16_t(moved_offset + handle)),
                          copied ? memory.read8(table.plus(handle)) : guest::psp::unused_handle);
        }
        memory.write8(calls.at(moved_offset + high_handle), one_entry);
        // The count and the pointer belong together: handle 25 is valid only once the count
        // exceeds it and the pointer leads to the longer table.
        memory.write16({psp, guest::psp::handle_count}, moved_count);
        memory.write_far({psp, guest::psp::handle_table}, calls.at(moved_offset));
        // Overwriting the table byte did not close ONE.TXT. Its open file kept its pointer at 1,
        // so the next byte is "b".
        calls.read(high_handle, 1, &byte);
        EXPECT_EQ(byte, "b");
        // TWO.TXT gave "w" through its own handle and "x" through the borrowed one, so "y" is
        // next.
        calls.read(two, 1, &byte);
        EXPECT_EQ(byte, "y");

        // A handle at or above the count is no handle.
        memory.write16({psp, guest::psp::handle_count}, two);
        // With the count equal to `two`, the highest valid handle is one below it, although the
        // table byte for `two` is still filled in.
        EXPECT_EQ(calls.read(two, 1).ax, 0x06);
        memory.write16({psp, guest::psp::handle_count}, moved_count);
    });
}

TEST_F(DosFiles, SharingModesRefuseWhatAnotherOpenDenies) {
    c.write("SHARED.DBF", "x");
    struct Case {
        std::uint8_t first;
        std::uint8_t second;
        bool allowed;
    };
    // The high digit of a mode is the sharing rule and the low digit the access. A pair is checked
    // both ways: the second open must respect what the first denies, and must not deny what the
    // first already has.
    const Case cases[] = {
        {0x40, 0x42, true},  // deny none, deny none
        {0x10, 0x40, false}, // deny all refuses everyone
        {0x20, 0x40, true},  // deny write lets a reader in
        {0x20, 0x41, false}, // but no writer
        {0x30, 0x40, false}, // deny read refuses a reader
        {0x30, 0x41, true},
        {0x42, 0x20, false}, // a writer is already in: deny write cannot be had
        {0x00, 0x02, true},  // compatibility mode counts as deny none
    };
    run([&](Calls& calls) {
        for (const auto& [first, second, allowed] : cases) {
            const auto held = calls.open("SHARED.DBF", first);
            ASSERT_FALSE(held.failed);
            const auto other = calls.open("SHARED.DBF", second);
            EXPECT_EQ(!other.failed, allowed) << int(first) << " " << int(second);
            if (other.failed) {
                // 20h is the sharing violation, distinct from the access denied (05h) of a
                // read-only file.
                EXPECT_EQ(other.ax, 0x20);
            } else {
                calls.close(other.ax);
            }
            // The first open has to go before the next row. Left open, the deny-all of the second
            // row would refuse every open after it.
            calls.close(held.ax);
        }
    });
}

TEST_F(DosFiles, CreatingEmptiesAFileAndRefusesWhatCannotBeReplaced) {
    c.write("OLD.TXT", "old contents");
    c.write("SAFE.TXT", "keep");
    fs::permissions(c / "SAFE.TXT", fs::perms::owner_read);
    fs::create_directory(c / "FOLDER");
    run([](Calls& calls) {
        const auto replaced = calls.create("old.txt");
        ASSERT_FALSE(replaced.failed);
        // A seek to the end returns the length, so 0 shows that the old contents are gone. The
        // lower-case name replaced OLD.TXT.
        EXPECT_EQ(calls.seek(replaced.ax, 0, 2), 0u);
        EXPECT_EQ(calls.create("SAFE.TXT").ax, 0x05);
        EXPECT_EQ(calls.create("FOLDER").ax, 0x05);
        EXPECT_EQ(calls.create("NOSUCH\\NEW.TXT").ax, 0x03);
        EXPECT_EQ(calls.create("BAD|NAME").ax, 0x03);
        // Attribute 08h is the volume label, which cannot be created as a file through this call.
        EXPECT_EQ(calls.create("LABEL", 0x08).ax, 0x05);
        // Function 5Bh creates only new files: where 3Ch would empty OLD.TXT, it answers 50h, file
        // exists.
        EXPECT_EQ(Calls::answer(calls.dos_path(0x5B, "OLD.TXT")).ax, 0x50);
        const auto fresh = Calls::answer(calls.dos_path(0x5B, "FRESH.TXT"));
        EXPECT_FALSE(fresh.failed);
        // The read-only attribute binds later opens, not the handle that made the file. That
        // handle can still write, yet the host file must end up without write permission.
        const auto guarded = calls.create("GUARDED.TXT", 0x01);
        ASSERT_FALSE(guarded.failed);
        EXPECT_EQ(calls.write(guarded.ax, "still writable").ax, 14);
    });
    EXPECT_EQ(c.read("SAFE.TXT"), "keep");
    EXPECT_EQ(c.read("GUARDED.TXT"), "still writable");
    EXPECT_EQ(fs::status(c / "GUARDED.TXT").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_TRUE(c.exists("FRESH.TXT"));
}

// A program looks for a name, the host then adds a file DOS only finds through the folder's
// listing (its host name is in lower case), and the program makes its own name: DOS's change
// must not hide the host's.
TEST_F(DosFiles, AHostChangeBetweenALookupAndACreateIsStillSeen) {
    struct Case {
        std::string_view what;
        std::function<bool(Calls&)> make; // whether the call succeeded
    };
    const Case cases[] = {
        {"create", [](Calls& calls) { return !calls.create("NEW.TXT").failed; }},
        {"create new",
         [](Calls& calls) { return !Calls::answer(calls.dos_path(0x5B, "NEW.TXT")).failed; }},
        {"make folder",
         [](Calls& calls) { return !Calls::answer(calls.dos_path(0x39, "NEW.TXT")).failed; }},
    };
    for (const auto& [what, make] : cases) {
        // The name may be left over from the row before as a file or, after the last kind of call,
        // as a folder. Both removals accept a name that is not there.
        fs::remove_all(c / "NEW.TXT");
        fs::remove(c / "late.txt");
        run([&](Calls& calls) {
            // The failed open comes first on purpose: it makes DOS look through the folder before
            // the host adds its file. In another order the test would prove nothing.
            EXPECT_EQ(calls.open("NEW.TXT").ax, 0x02) << what;
            c.write("late.txt", "from the host");
            EXPECT_TRUE(make(calls)) << what;
            EXPECT_FALSE(calls.open("LATE.TXT", 0x00).failed) << what;
        });
    }
}

TEST_F(DosFiles, ExtendedOpenTellsWhatItDid) {
    c.write("THERE.TXT", "abc");
    struct Case {
        std::string_view name;
        std::uint8_t action;
        bool failed;
        // On failure this is the error in AX; on success it is what CX reports: 1 opened, 2
        // created, 3 replaced.
        std::uint16_t ax_or_cx;
    };
    // The low digit of the action says what to do if the file exists (0 fail, 1 open, 2 replace),
    // the high digit what to do if it does not (0 fail, 1 create). So 12h replaces or creates. The
    // rows run in order on the same files.
    const Case cases[] = {
        {"THERE.TXT", 0x01, false, 1},   // open if it exists
        {"THERE.TXT", 0x12, false, 3},   // replace it
        {"THERE.TXT", 0x10, true, 0x50}, // fail if it exists
        {"NEW.TXT", 0x10, false, 2},     // create if it does not
        {"NONE.TXT", 0x01, true, 0x02},  // fail if it does not
    };
    run([&](Calls& calls) {
        for (const auto& [name, action, failed, ax_or_cx] : cases) {
            calls.put(Calls::path_offset, name);
            pc::Registers registers;
            registers.set_ah(0x6C);
            registers.set_bl(0x02);
            registers.set_dl(action);
            registers.ds = calls.data_segment();
            // Unlike the older open and create calls, 6Ch takes the path in DS:SI, and the action
            // in DL.
            registers.si = Calls::path_offset;
            registers = calls.dos(registers);
            EXPECT_EQ(registers.carry(), failed) << name << " " << int(action);
            EXPECT_EQ(failed ? registers.ax : registers.cx, ax_or_cx) << name;
            if (!failed) {
                calls.close(registers.ax);
            }
        }
    });
    EXPECT_EQ(c.read("THERE.TXT"), "");
}

TEST_F(DosFiles, DuplicatedHandlesShareTheFilePointer) {
    c.write("DUP.TXT", "abcdef");
    run([](Calls& calls) {
        const auto handle = calls.open("DUP.TXT").ax;
        pc::Registers duplicate;
        duplicate.set_ah(0x45);
        duplicate.bx = handle;
        const auto copy = calls.dos(duplicate).ax;
        EXPECT_NE(copy, handle);
        std::string text;
        calls.read(handle, 2, &text);
        // The first handle took "ab", so the copy starts at "cd". Closing the original afterwards
        // must not close the file under the copy.
        calls.read(copy, 2, &text);
        EXPECT_EQ(text, "cd");
        calls.close(handle);
        calls.read(copy, 2, &text);
        EXPECT_EQ(text, "ef");
        // 46h makes handle 1 (the console) the file, closing what it was.
        pc::Registers force;
        force.set_ah(0x46);
        force.bx = copy;
        force.cx = 1;
        EXPECT_FALSE(calls.dos(force).carry());
        // Moving by 0 from the current position just reports it. The copy has read all six bytes,
        // so 6 shows that handle 1 shares its pointer.
        EXPECT_EQ(calls.seek(1, 0, 1), 6u);
    });
}

TEST_F(DosFiles, DevicesAreOpenedByNameInAnyExistingFolder) {
    fs::create_directory(c / "SUB");
    run([](Calls& calls) {
        // An extension or a folder in front does not stop a device name from being one, and upper
        // and lower case are alike.
        for (const auto* name : {"NUL", "nul.txt", "C:\\SUB\\NUL", "\\SUB\\CON.DAT", "PRN"}) {
            const auto handle = calls.open(name, 0x02);
            ASSERT_FALSE(handle.failed) << name;
            pc::Registers info;
            info.set_ah(0x44);
            info.set_al(0x00);
            info.bx = handle.ax;
            // Bit 7 of the information word marks a device, so an ordinary file created under that
            // name would be caught here.
            EXPECT_NE(calls.dos(info).dx & 0x80, 0) << name;
            calls.close(handle.ax);
        }
        // IF EXIST DIR\NUL: the device is there only where the folder is.
        EXPECT_EQ(calls.open("NOSUCH\\NUL").ax, 0x03);
        const auto null = calls.create("NUL.TXT").ax;
        // NUL claims to have taken every byte and gives end of file on reading. The host folder
        // must show no file for it afterwards.
        EXPECT_EQ(calls.write(null, "discarded").ax, 9);
        EXPECT_EQ(calls.read(null, 10).ax, 0);
    });
    EXPECT_FALSE(c.exists("NUL.TXT"));
    EXPECT_FALSE(c.exists("NUL"));
}

TEST_F(DosFiles, DeviceInformationTellsDevicesFromFiles) {
    struct Case {
        std::uint16_t handle;
        std::uint16_t information;
    };
    run([](Calls& calls) {
        const auto file = calls.create("D:\\X.TXT"); // no drive D:
        EXPECT_EQ(file.ax, 0x03);
        const auto on_c = calls.create("X.TXT").ax;
        const Case cases[] = {
            {0, 0x80D3}, {1, 0x80D3}, {2, 0x80D3},
            {3, 0x80C0}, {4, 0xA0C0}, {on_c, 0x0002}, // drive C: (2), written
        };
        // For a file, the low bits are the drive number and bit 6 is set while nothing has been
        // written. A file just created already counts as written, hence 0002h rather than 0042h.
        for (const auto& [handle, information] : cases) {
            pc::Registers info;
            info.set_ah(0x44);
            info.bx = handle;
            const auto answer = calls.dos(info);
            EXPECT_FALSE(answer.carry());
            EXPECT_EQ(answer.dx, information) << handle;
        }
        const auto reader = calls.open("X.TXT", 0x40).ax;
        pc::Registers info;
        info.set_ah(0x44);
        info.bx = reader;
        EXPECT_EQ(calls.dos(info).dx, 0x0042); // not written since opened
    });
}

TEST_F(DosFiles, PrinterOutputGoesToThePrinterFile) {
    TempFolder host;
    // The printer file lies in a folder of its own, outside the drive the program sees.
    config.printer_file = host / "printer.out";
    run([](Calls& calls) {
        // Three ways to the printer are used in turn: standard handle 4, function 05h and the
        // device opened by name. All must add to one file in the order of the calls.
        EXPECT_EQ(calls.write(4, "LINE 1\r\n").ax, 8);
        pc::Registers character;
        character.set_ah(0x05);
        character.set_dl('!');
        calls.dos(character);
        const auto printer = calls.open("LPT1", 0x01).ax;
        calls.write(printer, "\f");
    });
    EXPECT_EQ(host.read("printer.out"), "LINE 1\r\n!\f");
}

TEST_F(DosFiles, AWrittenFileIsStampedWithTheDosDateWhenClosedUnlessTimeWasSet) {
    config.date = {1994, 3, 15};
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t dos_time = 0;
    run([&](Calls& calls) {
        const auto now = calls.dos(0x2C);
        // A DOS time packs the hour from bit 11, the minute from bit 5 and the seconds halved, so
        // it only resolves two seconds.
        dos_time = std::uint16_t((now.ch() << 11) | (now.cl() << 5) | (now.dh() / 2));
        auto handle = calls.create("STAMPED.TXT").ax;
        calls.write(handle, "x");
        calls.close(handle);
        handle = calls.create("SET.TXT").ax;
        pc::Registers set;
        set.set_ah(0x57);
        set.set_al(0x01);
        set.bx = handle;
        // 13:45:00 on 31 December 1989, with the year counted from 1980. It differs from the
        // configured date, so a stamp made at close would show.
        set.cx = (13 << 11) | (45 << 5);
        set.dx = ((1989 - 1980) << 9) | (12 << 5) | 31;
        calls.dos(set);
        // Written after the time was set: neither this write nor the close may replace the time
        // the program chose.
        calls.write(handle, "later write");
        calls.close(handle);
        handle = calls.open("STAMPED.TXT", 0).ax;
        pc::Registers get;
        get.set_ah(0x57);
        get.bx = handle;
        get = calls.dos(get);
        date = get.dx;
        time = get.cx;
    });
    // (14 << 9) | (3 << 5) | 15 is 7168 + 96 + 15 = 7279.
    EXPECT_EQ(date, ((1994 - 1980) << 9) | (3 << 5) | 15);
    EXPECT_EQ(time, dos_time);
    // The host's own file time is checked here, in local time, because DOS times carry no time
    // zone.
    struct stat status {};
    ASSERT_EQ(::stat((c / "SET.TXT").c_str(), &status), 0);
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 1989);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);
}

TEST_F(DosFiles, TheVirtualCommandInterpreterCanBeReadButNotChanged) {
    std::string start;
    run([&](Calls& calls) {
        const auto handle = calls.open("C:\\COMMAND.COM", 0x00);
        // A failed ASSERT leaves only this lambda, so the checks after `run` are still made.
        ASSERT_FALSE(handle.failed);
        calls.read(handle.ax, 2, &start);
        EXPECT_EQ(calls.open("\\COMMAND.COM", 0x02).ax, 0x05);
        EXPECT_EQ(calls.create("\\COMMAND.COM").ax, 0x05);
        EXPECT_EQ(Calls::answer(calls.dos_path(0x41, "\\COMMAND.COM")).ax, 0x05);
    });
    EXPECT_EQ(start, "\xB4\x09");
    // The interpreter exists only inside the guest: neither reading it nor the refused calls may
    // leave a file on the host.
    EXPECT_FALSE(c.exists("COMMAND.COM"));
}

TEST_F(DosFiles, ARealCommandInterpreterWinsOverTheVirtualOne) {
    c.write("command.com", "REAL");
    std::string start;
    run([&](Calls& calls) {
        // Mode 02h is what the virtual interpreter refuses, so success here already shows that the
        // host's file was chosen, even with its lower-case name.
        const auto handle = calls.open("C:\\COMMAND.COM", 0x02);
        ASSERT_FALSE(handle.failed);
        calls.read(handle.ax, 4, &start);
    });
    EXPECT_EQ(start, "REAL");
}

} // namespace

namespace {

// DOS's sizes and file pointers are 32-bit: a host file of 4 GiB or more is refused as one DOS
// cannot address, and no write takes a file past 4 GiB less one byte.
TEST_F(DosFiles, AFileDosCannotAddressIsRefusedAndNoWriteGoesPastTheLargestSize) {
    constexpr std::uint64_t largest = 0xFFFFFFFF;
    // FOUR.BIN is the smallest size to refuse. Both refused sizes are multiples of 4 GiB, so their
    // low 32 bits are zero and a size cut to 32 bits would look like an empty file. EDGE.BIN is
    // four bytes short of the limit.
    for (const auto& [name, size] :
         {std::pair{"FOUR.BIN", largest + 1}, std::pair{"FIVE.BIN", 5 * (largest + 1)},
          std::pair{"EDGE.BIN", largest - 4}}) {
        c.write(name, "");
        fs::resize_file(c / name, size); // sparse: nothing is written
    }
    run([&](Calls& calls) {
        for (const char* name : {"FOUR.BIN", "FIVE.BIN"}) {
            for (const std::uint8_t mode : {std::uint8_t(0x00), std::uint8_t(0x02)}) {
                const auto refused = calls.open(name, mode);
                EXPECT_TRUE(refused.failed) << name;
                EXPECT_EQ(refused.ax, 0x05) << name;
            }
        }
        const auto handle = calls.open("EDGE.BIN").ax;
        EXPECT_EQ(calls.seek(handle, 0, 2), largest - 4);
        // Only four of the ten bytes fit below the limit. As on a full disk, the answer is a short
        // count, and the next write gets 0.
        EXPECT_EQ(calls.write(handle, "0123456789").ax, 4);
        EXPECT_EQ(calls.seek(handle, 0, 2), largest);
        EXPECT_EQ(calls.write(handle, "more").ax, 0);
        calls.close(handle);
    });
    EXPECT_EQ(fs::file_size(c / "EDGE.BIN"), largest);
    // A refused open must leave the oversized file at its full length.
    EXPECT_EQ(fs::file_size(c / "FIVE.BIN"), 5 * (largest + 1));
}

} // namespace
