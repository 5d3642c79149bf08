// What DOS tells programs about itself (the list of lists, InDOS, country tables, code page, the
// extended error a program puts back), the name functions (29h, 5Ah, 60h), the multiplex
// interrupt, and functions DOS does not have. Expected values from Ralf Brown's interrupt list.
#include "dos_test_support.hpp"
#include "pc/core/bios_data_area.hpp"

#include <array>

namespace {

using namespace dos_test;

// Collects the text of each report in order, so a test can compare the whole list and notice
// reports that are missing, doubled or unexpected.
class Unsupported : public pc::MachineObserver {
  public:
    void unsupported_service(const pc::UnsupportedService& call) override {
        services.push_back(call.service);
    }
    std::vector<std::string> services;
};

class DosSystem : public DosTest {
  protected:
    pc::Memory& memory() { return machine().memory(); }
    // Reads exactly length bytes and does not stop at a zero, as needed for names padded with
    // blanks and for fields that hold zeros.
    std::string text_at(pc::FarPtr at, std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += char(memory().read8(at.plus(std::uint16_t(i))));
        }
        return text;
    }
};

TEST_F(DosSystem, AFunctionDosLacksFailsWithInvalidFunctionAndIsReportedOnce) {
    Unsupported observer;
    machine().events().subscribe(observer);
    run([&](Calls& calls) {
        // CP/M's null functions answer AL = 0 and are no failure.
        for (const std::uint8_t null_function :
             std::array<std::uint8_t, 5>{0x18, 0x1D, 0x1E, 0x20, 0x61}) {
            const auto answer = calls.dos(null_function, 0x55);
            EXPECT_EQ(answer.al(), 0) << int(null_function);
            EXPECT_FALSE(answer.carry()) << int(null_function);
        }
        // 5Fh is called twice on purpose: both calls must fail, but the list at the end has it
        // once.
        for (const std::uint8_t missing :
             std::array<std::uint8_t, 5>{0x1F, 0x5F, 0x5F, 0x70, 0xFF}) {
            const auto answer = calls.dos(missing);
            EXPECT_TRUE(answer.carry()) << int(missing);
            EXPECT_EQ(answer.ax, 1) << int(missing);
        }
        EXPECT_EQ(calls.dos(0x5D, 0x06).ax, 1); // a subfunction of 5Dh that is not there
    });
    // The observer is a local of this test, so it is taken off the machine before it goes out of
    // scope.
    machine().events().unsubscribe(observer);
    // The null functions do not appear here, and the report for 5Dh names its subfunction because
    // the function itself exists.
    EXPECT_EQ(observer.services,
              (std::vector<std::string>{"INT 21h function 1Fh", "INT 21h function 5Fh",
                                        "INT 21h function 70h", "INT 21h function FFh",
                                        "INT 21h function 5Dh subfunction 06h"}));
}

TEST_F(DosSystem, TheListOfListsLeadsToTheArenaTheDriveCountAndTheDeviceChain) {
    run([&](Calls& calls) {
        const auto list = calls.dos(0x52);
        const pc::FarPtr at{list.es, list.bx};
        // The segment of the first memory block is in the word just before the list. Adding FFFEh
        // to a 16-bit offset steps back by 2, as in 0026h + FFFEh = 0024h.
        const std::uint16_t first_block =
            memory().read16(pc::FarPtr{list.es, list.bx}.plus(0xFFFE));
        // 'M' marks a memory control block that has another after it; the last one has 'Z'.
        EXPECT_EQ(memory().read8(pc::FarPtr{first_block, 0}), 'M');
        EXPECT_EQ(memory().read8(at.plus(0x21)), 5); // LASTDRIVE=E, as DOS sets it up
        // The word at +10h is the largest sector size of the block devices.
        EXPECT_EQ(memory().read16(at.plus(0x10)), 512);
        // NUL at +22h heads the chain; CON, AUX, PRN and CLOCK$ follow, the block device last.
        std::vector<std::string> names;
        pc::FarPtr device = at.plus(0x22);
        // Offset FFFFh ends the chain. The guard stops a damaged or circular chain after ten
        // devices, so the test fails instead of hanging.
        for (int guard = 0; device.offset != 0xFFFF && guard < 10; ++guard) {
            // Bit 15 of the attribute word at +4 marks a character device. Only such a device has
            // a name at +0Ah; a block device keeps its unit count there.
            const bool character = (memory().read16(device.plus(4)) & 0x8000) != 0;
            names.push_back(character ? text_at(device.plus(0x0A), 8) : "block");
            // Each header begins with the far pointer to the next one.
            device = memory().read_far(device);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"NUL     ", "CON     ", "AUX     ", "PRN     ",
                                                   "CLOCK$  ", "block"}));
        // 8004h is bit 15, a character device, with bit 2, the NUL device.
        EXPECT_EQ(memory().read16(at.plus(0x22 + 4)), 0x8004);
        // The pointer at +0Ch is to the CON driver, which is also the device right after NUL in
        // this chain.
        EXPECT_EQ(memory().read_far(at.plus(0x0C)), memory().read_far(at.plus(0x22)));
    });
}

TEST_F(DosSystem, TheCurrentFolderStructureNamesEachDrivesCurrentFolder) {
    c.folder("SUB");
    run([&](Calls& calls) {
        const auto list = calls.dos(0x52);
        const pc::FarPtr folders = memory().read_far(pc::FarPtr{list.es, list.bx}.plus(0x16));
        // Entries are 58h bytes long and count from A: = 0, so C: begins at 2 * 58h = B0h.
        const auto entry = [&](int drive) { return folders.plus(std::uint16_t(drive * 0x58)); };
        EXPECT_EQ(memory().read_asciiz(entry(2)), "C:\\");
        // The pointer was fetched before this change, so the structure in memory has to be updated
        // by function 3Bh itself.
        calls.dos_path(0x3B, "\\SUB"); // kept current after 52h too
        EXPECT_EQ(memory().read_asciiz(entry(2)), "C:\\SUB");
        EXPECT_EQ(memory().read16(entry(2).plus(0x43)), 0x4000); // a physical drive
        // The word at +4Fh is the position of the root's backslash in the path: in "C:\SUB" it is
        // 2.
        EXPECT_EQ(memory().read16(entry(2).plus(0x4F)), 2);
        EXPECT_EQ(memory().read16(entry(3).plus(0x43)), 0); // D: is not there
        EXPECT_EQ(memory().read_asciiz(entry(4)), "E:\\");
    });
}

TEST_F(DosSystem, InDosCountsTheCallUnderWay) {
    // Stays empty if the keyboard routine is never reached, and then the last check fails too.
    std::optional<std::uint8_t> inside;
    run([&](Calls& calls) {
        const auto flag = calls.dos(0x34);
        const pc::FarPtr at{flag.es, flag.bx};
        // A keyboard routine of the program's own, which DOS calls in the middle of 08h.
        const pc::FarPtr routine = calls.context().install_handler([&](pc::Registers& r) {
            inside = memory().read8(at);
            r.ax = 'k';
        });
        // Vector 16h lies at 0000:0058. Function 08h waits for its key through this interrupt, so
        // the routine runs while the DOS call is still under way.
        memory().write_far({0, 0x16 * 4}, routine);
        EXPECT_EQ(calls.dos(0x08).al(), 'k');
        // The count must be back at 0 once the call has returned, or resident programs would think
        // DOS is busy for ever.
        EXPECT_EQ(memory().read8(at), 0);
    });
    EXPECT_EQ(inside, 1);
}

TEST_F(DosSystem, CountryInformationIsTheUnitedStatesAndOthersAreRefused) {
    run([&](Calls& calls) {
        pc::Registers get;
        get.set_ah(0x38);
        get.ds = calls.data_segment();
        get.dx = Calls::buffer_offset;
        const auto answer = calls.dos(get);
        EXPECT_FALSE(answer.carry());
        // The country code comes back in BX: 1 is the United States.
        EXPECT_EQ(answer.bx, 1);
        const pc::FarPtr block = calls.at(Calls::buffer_offset);
        EXPECT_EQ(memory().read16(block), 0); // month, day, year
        // The length is given because a string made from the literal alone would end at the zero,
        // and the zero after the sign is part of what is checked.
        EXPECT_EQ(text_at(block.plus(2), 2), std::string("$\0", 2));
        EXPECT_EQ(text_at(block.plus(7), 1), ",");
        EXPECT_EQ(text_at(block.plus(9), 1), ".");
        EXPECT_EQ(text_at(block.plus(0x0B), 1), "-");
        EXPECT_EQ(text_at(block.plus(0x0D), 1), ":");
        // The number of digits after the decimal point in an amount of money.
        EXPECT_EQ(memory().read8(block.plus(0x10)), 2);
        // The far address of the routine that maps characters to upper case; programs call it, so
        // it must not be null.
        EXPECT_NE(memory().read_far(block.plus(0x12)), pc::FarPtr{});
        get.set_al(0x31); // the United Kingdom (44) is 0x2C; 49 is Germany
        EXPECT_TRUE(calls.dos(get).carry());
        pc::Registers set = get;
        set.set_al(1);
        // DX = FFFFh turns function 38h from asking into setting, and DS:DX is then no buffer.
        // Choosing country 1 succeeds, since it is the one there is.
        set.dx = 0xFFFF;
        EXPECT_FALSE(calls.dos(set).carry());
    });
}

TEST_F(DosSystem, ExtendedCountryFunctionsGiveTablesAndUpperCase) {
    run([&](Calls& calls) {
        // FFFFh in BX and DX asks for the current code page and country. CX is the room in the
        // buffer at ES:DI, and the answer gives in CX how much of it was filled.
        const auto ask = [&](std::uint8_t al, std::uint16_t cx = 64) {
            pc::Registers r;
            r.set_ah(0x65);
            r.set_al(al);
            r.bx = 0xFFFF;
            r.dx = 0xFFFF;
            r.cx = cx;
            r.es = calls.data_segment();
            r.di = Calls::buffer_offset;
            return calls.dos(r);
        };
        const auto general = ask(0x01);
        EXPECT_FALSE(general.carry());
        // One byte for the table's number, two for the size and 38 of data: country, code page and
        // 34 bytes of formats.
        EXPECT_EQ(general.cx, 41);
        const pc::FarPtr buffer = calls.at(Calls::buffer_offset);
        EXPECT_EQ(memory().read8(buffer), 1);
        EXPECT_EQ(memory().read16(buffer.plus(3)), 1);   // country
        EXPECT_EQ(memory().read16(buffer.plus(5)), 437); // code page
        // The formats begin at +7 and are laid out as in function 38h, so the currency sign is
        // again at +2 within them.
        EXPECT_EQ(text_at(buffer.plus(7 + 2), 1), "$");

        const auto upper = ask(0x02);
        // One byte for the table's number and a four-byte far pointer; the table itself is not
        // copied into the buffer.
        EXPECT_EQ(upper.cx, 5);
        const pc::FarPtr table = memory().read_far(buffer.plus(1));
        // A word with the length comes first, then one byte for each character from 80h to FFh.
        // Character 81h is therefore at 2 + 01h.
        EXPECT_EQ(memory().read16(table), 128);
        EXPECT_EQ(memory().read8(table.plus(2 + 0x01)), 0x9A); // u with diaeresis
        EXPECT_EQ(memory().read8(table.plus(2 + 0x02)), 'E');  // e acute: no capital of its own
        // The comma makes the call run first, so the pointer is read from the refilled buffer. The
        // collating table covers all 256 characters.
        EXPECT_EQ(memory().read16(memory().read_far((ask(0x06), buffer.plus(1)))), 256);
        EXPECT_TRUE(ask(0x02, 4).carry()); // no room for the answer

        pc::Registers character;
        // 6520h converts the one character in DL, here a with diaeresis (84h to 8Eh). 6522h below
        // converts a string that ends in a zero, in place.
        character.ax = 0x6520;
        character.set_dl(0x84);
        EXPECT_EQ(calls.dos(character).dl(), 0x8E);
        calls.put(Calls::path_offset, "abc\x81");
        pc::Registers text;
        text.ax = 0x6522;
        text.ds = calls.data_segment();
        text.dx = Calls::path_offset;
        calls.dos(text);
        EXPECT_EQ(calls.text_at(Calls::path_offset, 4), "ABC\x9A");
        // The answer is 1 for yes, 0 for no and 2 for neither. One letter is small and one a
        // capital, because case must not matter.
        for (const auto& [key, answer] : {std::pair{'y', 1}, {'N', 0}, {'q', 2}}) {
            pc::Registers yes_no;
            yes_no.ax = 0x6523;
            yes_no.set_dl(std::uint8_t(key));
            EXPECT_EQ(calls.dos(yes_no).ax, answer) << key;
        }
    });
}

TEST_F(DosSystem, BreakCheckingIsExchangedIn3302h) {
    run([&](Calls& calls) {
        pc::Registers exchange;
        // Subfunction 02h sets the new state and gives the old one in DL in a single call; 00h
        // only reads it. The state starts as 0.
        exchange.ax = 0x3302;
        exchange.set_dl(1);
        EXPECT_EQ(calls.dos(exchange).dl(), 0);
        EXPECT_EQ(calls.dos(0x33, 0x00).dl(), 1);
        exchange.set_dl(0);
        EXPECT_EQ(calls.dos(exchange).dl(), 1);
        EXPECT_EQ(calls.dos(0x33, 0x00).dl(), 0);
    });
}

TEST_F(DosSystem, CodePageIs437) {
    run([&](Calls& calls) {
        const auto got = calls.dos(0x66, 0x01);
        // BX is the active code page and DX the one the system started with.
        EXPECT_EQ(got.bx, 437);
        EXPECT_EQ(got.dx, 437);
        pc::Registers set;
        set.ax = 0x6602;
        set.bx = 850;
        EXPECT_TRUE(calls.dos(set).carry());
    });
}

TEST_F(DosSystem, AnErrorPutBackIsWhat59hGives) {
    run([&](Calls& calls) {
        const pc::FarPtr saved = calls.at(Calls::buffer_offset);
        // The block is 11 words, beginning with AX, BX and CX as function 59h returns them.
        // Clearing it first leaves the words the test does not use at zero.
        memory().fill(saved, 0, 22);
        memory().write16(saved, 0x0020);         // sharing violation
        // One word for BX: the high byte is the class and comes back in BH, the low byte is the
        // action and comes back in BL.
        memory().write16(saved.plus(2), 0x0A02); // class 0Ah, action 02h
        memory().write16(saved.plus(4), 0x0200); // locus 2
        pc::Registers set;
        set.ax = 0x5D0A;
        set.ds = saved.segment;
        set.dx = saved.offset;
        calls.dos(set);
        const auto error = calls.dos(0x59);
        EXPECT_EQ(error.ax, 0x20);
        EXPECT_EQ(error.bh(), 0x0A);
        EXPECT_EQ(error.bl(), 0x02);
        EXPECT_EQ(error.ch(), 0x02);
    });
}

TEST_F(DosSystem, ANewPrefixIsACopyWithTheVectorsOfNow) {
    run([&](Calls& calls) {
        const std::uint16_t psp = calls.context().psp_segment();
        // 100h paragraphs are 4096 bytes, which puts the new prefix that far above the start of
        // the data segment.
        const auto new_psp = std::uint16_t(calls.data_segment() + 0x100);
        // Changed after the program was loaded, so the program's own prefix still has the older
        // address. A plain copy would carry that one over and fail the check at 0Eh.
        memory().write_far({0, 0x23 * 4}, pc::FarPtr{0x1234, 0x5678});
        pc::Registers create;
        create.set_ah(0x26);
        create.dx = new_psp;
        calls.dos(create);
        EXPECT_EQ(memory().read16({new_psp, 0x2C}), memory().read16({psp, 0x2C}));
        EXPECT_EQ(memory().read_far({new_psp, 0x0E}), (pc::FarPtr{0x1234, 0x5678}));
        // The pointer to the handle table must lead into the new prefix, not back to the old one.
        // The table at 18h is itself copied, as the next check shows.
        EXPECT_EQ(memory().read_far({new_psp, 0x34}), (pc::FarPtr{new_psp, 0x18}));
        EXPECT_EQ(memory().read8({new_psp, 0x18}), memory().read8({psp, 0x18}));
    });
}

TEST_F(DosSystem, ParsingANameFillsTheFcbAndSaysWhatItFound) {
    struct Case {
        std::string_view text;
        std::uint8_t options;
        std::uint8_t al;
        std::uint8_t drive;
        std::string_view name; // 11 characters
        // How far SI moves, which counts skipped blanks and separators as well as letters that did
        // not fit into the name.
        std::uint16_t taken;
    };
    // The FCB starts as drive 7, "OLDNAME OLD": options 02h, 04h and 08h keep what is not given.
    const Case cases[] = {
        {"foo.txt", 0x00, 0x00, 0, "FOO     TXT", 7},
        {"  c:bar.c rest", 0x00, 0x00, 3, "BAR     C  ", 9},
        {";a:*.b?", 0x01, 0x01, 1, "????????B? ", 7},
        {"x", 0x0E, 0x00, 7, "X       OLD", 1},
        {".txt", 0x0E, 0x00, 7, "OLDNAME TXT", 4},
        {"q:name", 0x00, 0xFF, 17, "NAME       ", 6},
        {"verylongname.text", 0x00, 0x00, 0, "VERYLONGTEX", 17},
    };
    run([&](Calls& calls) {
        for (const Case& given : cases) {
            calls.put(Calls::path_offset, given.text);
            const pc::FarPtr fcb = calls.at(Calls::buffer_offset);
            // Every case starts from the same old contents, so nothing kept by an option can come
            // from the case before.
            memory().write8(fcb, 7);
            memory().write_asciiz(fcb.plus(1), "OLDNAME OLD");
            pc::Registers parse;
            parse.set_ah(0x29);
            parse.set_al(given.options);
            parse.ds = calls.data_segment();
            parse.si = Calls::path_offset;
            parse.es = fcb.segment;
            parse.di = fcb.offset;
            const auto answer = calls.dos(parse);
            EXPECT_EQ(answer.al(), given.al) << given.text;
            EXPECT_EQ(memory().read8(fcb), given.drive) << given.text;
            EXPECT_EQ(text_at(fcb.plus(1), 11), given.name) << given.text;
            EXPECT_EQ(answer.si - Calls::path_offset, given.taken) << given.text;
        }
    });
}

TEST_F(DosSystem, TheTrueNameIsTheFullPath) {
    c.folder("SUB");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"file.txt", "C:\\SUB\\FILE.TXT"},
        {"..\\x\\*.*", "C:\\X\\*.*"},
        {"c:\\", "C:\\"},
        {"con", "C:/CON"},
    };
    run([&](Calls& calls) {
        calls.dos_path(0x3B, "\\SUB");
        for (const auto& [path, full] : cases) {
            calls.put(Calls::path_offset, path);
            pc::Registers truename;
            truename.set_ah(0x60);
            truename.ds = calls.data_segment();
            truename.si = Calls::path_offset;
            truename.es = calls.data_segment();
            truename.di = Calls::buffer_offset;
            const auto answer = calls.dos(truename);
            EXPECT_FALSE(answer.carry()) << path;
            EXPECT_EQ(memory().read_asciiz(calls.at(Calls::buffer_offset)), full) << path;
        }
        // From the root there is no folder above, so this is path not found (3) and is not quietly
        // taken as C:\X.
        calls.put(Calls::path_offset, "\\..\\x");
        pc::Registers above_root;
        above_root.set_ah(0x60);
        above_root.ds = calls.data_segment();
        above_root.si = Calls::path_offset;
        above_root.es = calls.data_segment();
        above_root.di = Calls::buffer_offset;
        const auto refused = calls.dos(above_root);
        EXPECT_TRUE(refused.carry());
        EXPECT_EQ(refused.ax, 3);
    });
}

TEST_F(DosSystem, TemporaryFilesGetNamesOfTheirOwn) {
    std::vector<std::string> made;
    run([&](Calls& calls) {
        for (int i = 0; i < 2; ++i) {
            // Function 5Ah writes the name it made after the path in the caller's own buffer,
            // which is why the result is read back from path_offset.
            const auto answer = calls.dos_path(0x5A, "C:\\");
            ASSERT_FALSE(answer.carry());
            calls.close(answer.ax);
            made.push_back(memory().read_asciiz(calls.at(Calls::path_offset)));
        }
        EXPECT_TRUE(calls.dos_path(0x5A, "C:\\NOWHERE\\").carry());
    });
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0], made[1]);
    for (const std::string& path : made) {
        EXPECT_EQ(path.substr(0, 3), "C:\\");
        // Without its first three characters the DOS path is relative to the host folder. The file
        // must still be there: neither the close nor the program's end deletes it.
        EXPECT_TRUE(fs::exists(c.path() / path.substr(3))) << path;
    }
}

TEST_F(DosSystem, ChangingToAnEmptyPathIsPathNotFound) {
    run([&](Calls& calls) {
        // An empty path is refused and not taken to mean the current folder.
        const auto answer = calls.dos_path(0x3B, "");
        EXPECT_TRUE(answer.carry());
        EXPECT_EQ(answer.ax, 3);
    });
}

TEST_F(DosSystem, TheMultiplexAnswersForDosAndLeavesEveryOtherNumberAsItCame) {
    Unsupported observer;
    machine().events().subscribe(observer);
    run([&](Calls& calls) {
        // Gives each register a value of its own, so that any change shows, and returns what was
        // asked beside what came back. The interrupt works on a copy and is raised directly, since
        // calls.dos is for INT 21h.
        const auto multiplex = [&](std::uint16_t ax) {
            pc::Registers r;
            r.ax = ax;
            r.bx = 0x1111;
            r.cx = 0x2222;
            r.dx = 0x3333;
            r.si = 0x4444;
            r.di = 0x5555;
            r.es = 0x6666;
            // Carry is set going in, so a handler that cleared it without answering would be
            // noticed.
            r.flags = 0x0003;
            pc::Registers answer = r;
            calls.context().cpu().interrupt(0x2F, answer);
            return std::pair{r, answer};
        };
        EXPECT_EQ(multiplex(0x1600).second.al(), 0); // no Windows
        for (const std::uint16_t ax : std::array<std::uint16_t, 3>{0x4300, 0xD200, 0x1100}) {
            const auto [asked, answer] = multiplex(ax);
            // Compares the whole register set at once, flags and segments included.
            EXPECT_EQ(std::memcmp(&asked, &answer, sizeof asked), 0) << std::hex << ax;
        }
        const pc::FarPtr ticks{0x40, pc::bda::timer_ticks};
        const std::uint32_t before = memory().read32(ticks);
        // 1680h is how a program gives up its time slice; AL = 0 says that the call is supported.
        // One such call must move the timer count on by exactly one tick.
        EXPECT_EQ(multiplex(0x1680).second.al(), 0);
        EXPECT_EQ(memory().read32(ticks), before + 1);
    });
    machine().events().unsubscribe(observer);
    // The calls with 43h and 16h are not reported, although 43h too came back unchanged.
    EXPECT_EQ(observer.services,
              (std::vector<std::string>{"INT 2Fh function D2h", "INT 2Fh function 11h"}));
}

} // namespace
