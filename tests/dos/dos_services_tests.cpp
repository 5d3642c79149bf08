// The small functions: version, vectors, drives, free space, extended error, unknown functions,
// and what every call tells the machine's observers.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

// Gathers the tests of calls that mostly need one register or none. Each test changes config first
// and then runs a program body, whose calls go through the Calls helper.
class DosServices : public DosTest {
  protected:
    // Function 36h counts drives from 1, with 0 for the current one, so 3 is C: and 26 is Z:. It
    // answers with sectors per cluster in AX, free clusters in BX, bytes per sector in CX and all
    // clusters in DX; AX = FFFFh means there is no such drive.
    static pc::Registers free_space(Calls& calls, std::uint8_t drive) {
        pc::Registers registers;
        registers.set_ah(0x36);
        registers.set_dl(drive);
        return calls.dos(registers);
    }
};

TEST_F(DosServices, TheVersionIsTheDescribedOneAndAMajorVersionOfZeroIsGiven) {
    struct Case {
        std::uint8_t major, minor;
    };
    for (const auto& [major, minor] : {Case{3, 30}, Case{5, 0}, Case{0, 0}, Case{3, 20}}) {
        // A copy, so that one case's version does not carry over into the next; each case also
        // builds a machine of its own.
        pc::MachineConfig machine_config = config;
        machine_config.dos_major = major;
        machine_config.dos_minor = minor;
        pc::Machine computer(machine_config);
        dos_test::run(computer, [&](Calls& calls) {
            const auto version = calls.dos(0x30);
            EXPECT_EQ(version.al(), major);
            EXPECT_EQ(version.ah(), minor);
            // The version stands in the program's prefix at 40h too and must agree with function
            // 30h. The major number is the low byte: 3.30 is read back as 1E03h.
            EXPECT_EQ(
                pc::machine_cpu(calls.cpu()).memory().read16({calls.context().psp_segment(), 0x40}),
                minor << 8 | major);
        });
    }
}

TEST_F(DosServices, FreeSpaceIsTheGivenFigureExactlyOrTheHostsWithinSignedRange) {
    TempFolder d;
    TempFolder e;
    // An odd figure equals the product of three registers only if all three are odd, so the usual
    // 512 bytes per sector cannot give it. The geometry has to be fitted to the figure.
    config.drives[0].free_bytes = 999'999;
    config.drives.push_back(fixed_drive('D', d.path()));
    config.drives.back().free_bytes = 1'000'000;
    // E: is given no figure here, so its answer stands for what the host reports.
    config.drives.push_back(fixed_drive('E', e.path()));
    run([&](Calls& calls) {
        // The cast makes the whole product unsigned 32-bit. Without it the 16-bit registers would
        // be promoted to int, and a large drive would overflow it.
        const auto bytes = [](const pc::Registers& r) { return std::uint32_t(r.ax) * r.cx * r.bx; };
        EXPECT_EQ(bytes(free_space(calls, 3)), 999'999u);
        EXPECT_EQ(bytes(free_space(calls, 0)), 999'999u); // the current drive
        EXPECT_EQ(bytes(free_space(calls, 4)), 1'000'000u);
        const auto host = free_space(calls, 5);
        // Programs often hold this product in a signed long, where 2,147,483,648 bytes or more
        // would look negative.
        EXPECT_GT(std::int32_t(bytes(host)), 0);
        EXPECT_GE(host.dx, host.bx);
        EXPECT_EQ(free_space(calls, 26).ax, 0xFFFF); // Z:
        EXPECT_EQ(free_space(calls, 17).ax, 0xFFFF); // Q:, as the installer's "1:" asks
        // Writing uses the figure up.
        const auto handle = calls.create("D:\\FILE.DAT").ax;
        calls.write(handle, std::string(16, 'x'));
        // The figure falls by the bytes written and not by whole clusters: 1,000,000 - 16 =
        // 999,984.
        EXPECT_EQ(bytes(free_space(calls, 4)), 999'984u);
    });
}

TEST_F(DosServices, AllocationInformationGivesTheFiguresOfFreeSpaceAndTheMediaByte) {
    config.drives[0].size_bytes = 20'480'000;
    config.floppy_drives = 1;
    // A: is described by the same helper as a fixed disk, yet the answer below must have a
    // floppy's figures.
    config.drives.push_back(fixed_drive('A', c.path()));
    run([&](Calls& calls) {
        const auto space = free_space(calls, 3);
        pc::Registers fixed;
        fixed.set_ah(0x1C);
        fixed.set_dl(3);
        fixed = calls.dos(fixed);
        // Function 1Ch gives sectors per cluster in AL alone, where 36h uses all of AX. CX and DX
        // mean the same in both, but BX is here the offset of the media byte and not the free
        // clusters.
        EXPECT_EQ(fixed.al(), space.ax);
        EXPECT_EQ(fixed.cx, space.cx);
        EXPECT_EQ(fixed.dx, space.dx);
        EXPECT_EQ(calls.cpu().memory().read8({fixed.ds, fixed.bx}), 0xF8);
        const auto current = calls.dos(0x1B); // C:, the current drive
        EXPECT_EQ(current.dx, space.dx);
        pc::Registers floppy;
        floppy.set_ah(0x1C);
        floppy.set_dl(1);
        floppy = calls.dos(floppy);
        // A 1.44 MB disk has 2880 sectors; less 1 boot sector, 18 for the two FATs and 14 for the
        // root folder, 2847 clusters of one sector remain.
        EXPECT_EQ(floppy.dx, 2847);
        EXPECT_EQ(calls.cpu().memory().read8({floppy.ds, floppy.bx}), 0xF0);
        pc::Registers missing;
        missing.set_ah(0x1C);
        missing.set_dl(17);
        EXPECT_EQ(calls.dos(missing).al(), 0xFF);
    });
}

TEST_F(DosServices, SelectingADriveKeepsToDrivesThatExist) {
    TempFolder d;
    config.drives.push_back(fixed_drive('D', d.path()));
    config.floppy_drives = 1;
    run([&](Calls& calls) {
        // Function 0Eh counts drives from 0, unlike 36h and 1Ch, so 3 is D: here. Its answer in AL
        // is the number of drive letters and does not say whether the drive was taken; the test
        // asks 19h for that.
        const auto select = [&](std::uint8_t drive) {
            pc::Registers registers;
            registers.set_ah(0x0E);
            registers.set_dl(drive);
            return calls.dos(registers).al();
        };
        EXPECT_EQ(select(3), 5); // D:, and five drive letters (LASTDRIVE=E)
        EXPECT_EQ(calls.dos(0x19).al(), 3);
        select(0); // A:, even with no disk in it: no disk is read
        EXPECT_EQ(calls.dos(0x19).al(), 0);
        select(1); // no B:
        EXPECT_EQ(calls.dos(0x19).al(), 0);
        select(25);
        EXPECT_EQ(calls.dos(0x19).al(), 0);
        select(2);
        EXPECT_EQ(calls.dos(0x19).al(), 2);
    });
}

TEST_F(DosServices, VectorsAndTheTransferAreaAreSetAndRead) {
    run([&](Calls& calls) {
        pc::Registers set;
        set.set_ah(0x25);
        set.set_al(0x1C);
        set.ds = 0x1234;
        set.dx = 0x5678;
        calls.dos(set);
        // Function 35h answers in ES:BX what 25h took in DS:DX, so the two halves come back in
        // other registers.
        const auto got = calls.dos(0x35, 0x1C);
        EXPECT_EQ(got.es, 0x1234);
        EXPECT_EQ(got.bx, 0x5678);
        // The program has not set a transfer area, so this is the default one, at 80h in its
        // prefix.
        const auto area = calls.dos(0x2F);
        EXPECT_EQ(area.es, calls.context().psp_segment());
        EXPECT_EQ(area.bx, 0x80);
        EXPECT_EQ(calls.dos(0x62).bx, calls.context().psp_segment());
    });
}

TEST_F(DosServices, UnknownFunctionsAnswerWithoutEndingAnything) {
    run([&](Calls& calls) {
        // AL goes in as 55h, so the zero that comes back must have been put there by the call.
        auto old_style = calls.dos(0x18, 0x55);
        EXPECT_EQ(old_style.al(), 0);
        EXPECT_FALSE(old_style.carry());
        const std::uint8_t unknown[] = {0x63, 0x70, 0xFF};
        for (const std::uint8_t function : unknown) {
            const auto answer = calls.dos(function);
            EXPECT_TRUE(answer.carry()) << int(function);
            EXPECT_EQ(answer.ax, 1) << int(function);
        }
    });
}

TEST_F(DosServices, TheExtendedErrorIsThatOfTheLastCallThatFailed) {
    run([&](Calls& calls) {
        calls.open("MISSING.TXT");
        // A call that succeeds in between must not clear the error of the failed open.
        calls.dos(0x30);
        const auto error = calls.dos(0x59);
        EXPECT_EQ(error.ax, 0x02);
        EXPECT_EQ(error.bh(), 0x08); // not found
        EXPECT_EQ(error.bl(), 0x03); // ask the user
        EXPECT_EQ(error.ch(), 0x02); // a block device
        // Handle 77 is not open, so this newer failure (06h, invalid handle) takes the place of
        // file not found.
        calls.read(77, 1);
        EXPECT_EQ(calls.dos(0x59).ax, 0x06);
    });
}

TEST_F(DosServices, EveryCallIsReportedWithWhatItNamedAndHowItEnded) {
    // Keeps a copy of each report, so that the sequence can be checked after the program has
    // ended.
    class Calls_ : public pc::MachineObserver {
      public:
        void dos_call(const pc::DosCall& call) override { seen.push_back(call); }
        bool wants_dos_calls() const override { return true; }
        std::vector<pc::DosCall> seen;
    } observer;
    c.write("THERE.TXT", "x");
    machine().events().subscribe(observer);
    run([&](Calls& calls) {
        const auto handle = calls.open("there.txt", 0).ax;
        calls.read(handle, 1);
        calls.open("NOT.TXT");
        pc::Registers space;
        space.set_ah(0x36);
        calls.dos(space);
        calls.context().exit(3);
    });
    // The checks below index the first five reports, so the test stops here if there are fewer.
    // More than five are allowed.
    ASSERT_GE(observer.seen.size(), 5u);
    const auto& open = observer.seen[0];
    EXPECT_EQ(open.function, 0x3D);
    // The subject is the name as the program wrote it, in lower case and without a drive.
    EXPECT_EQ(open.subject, "there.txt");
    EXPECT_EQ(open.error, 0);
    EXPECT_EQ(observer.seen[1].function, 0x3F);
    // For a read the subject is the handle. Handles 0 to 4 are the standard ones, so the first
    // file opened gets 5.
    EXPECT_EQ(observer.seen[1].subject, "5");
    EXPECT_EQ(observer.seen[2].error, 0x02);
    // The call did not set DL, and drive 0 is reported by the letter of the current drive.
    EXPECT_EQ(observer.seen[3].subject, "C:");
    EXPECT_EQ(observer.seen[4].function, 0x4C); // reported before it ends the program
    EXPECT_EQ(observer.seen[4].subfunction, 3);
}

} // namespace
