// Critical errors: interrupt 24h for disks that cannot be reached, the handler's answers, DOS's
// own prompt, and interrupt 25h, which reports its errors itself.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

namespace answer {
// The values a handler leaves in AL, as interrupt 24h defines them. DOS weighs them against the
// permission bits it passed in AH, so an answer that was not allowed is not simply obeyed.
constexpr std::uint8_t ignore = 0;
constexpr std::uint8_t retry = 1;
constexpr std::uint8_t abort = 2;
constexpr std::uint8_t fail = 3;
} // namespace answer

// The registers as they stood on entry to the handler, copied because the handler's own DOS calls
// and its answer change them afterwards.
struct CriticalCall {
    // Bit 0 is set for a write, bits 1 and 2 give the area (1 allocation table, 2 directory, 3
    // data), and bits 3, 4 and 5 allow Fail, Retry and Ignore. 3Fh is thus a data write with all
    // three allowed.
    std::uint8_t ah;
    std::uint8_t al;
    // Only the low byte holds the error code, so the tests mask with FFh before comparing.
    std::uint16_t di;
    pc::FarPtr header;
    // The device code plus 13h: not ready is 02h in DI and 15h here, write protect is 00h and 13h.
    std::uint16_t extended_error; // what function 59h says inside the handler
};

// A program's own critical-error handler that records each call and answers as told.
class CriticalHandler {
  public:
    // Receives the zero-based number of the call, so a test can answer the first error one way and
    // the next another. Fail is the default because it ends the DOS call, where a constant Retry
    // could go round for ever.
    std::function<std::uint8_t(std::size_t call)> answer = [](std::size_t) { return answer::fail; };
    std::vector<CriticalCall> calls;

    // Registers the routine with the program's context and then points vector 24h at it through
    // DOS function 25h. The routine keeps references to this object and to the program, so both
    // must outlive every DOS call that can raise an error.
    void install(Calls& program) {
        const pc::FarPtr at = program.context().install_handler([this, &program](pc::Registers& r) {
            // Asked before the answer is worked out: an answer function may make DOS calls of its
            // own, and a failing one would replace the error being recorded.
            const auto error = program.dos(0x59);
            calls.push_back({r.ah(), r.al(), r.di, {r.bp, r.si}, error.ax});
            // The call is already in the list, so size minus one is its own number: 0 for the
            // first.
            r.set_al(answer(calls.size() - 1));
        });
        pc::Registers set;
        set.set_ah(0x25);
        set.set_al(0x24);
        // Function 25h takes the new vector in DS:DX.
        set.ds = at.segment;
        set.dx = at.offset;
        program.dos(set);
    }
};

class DosCriticalErrors : public DosTest {
  protected:
    // One floppy drive but no entry for it in the drive list: A: exists and is empty. The folder
    // only becomes its disk through with_disk_in_a() or a later insert_disk().
    DosCriticalErrors() {
        config.floppy_drives = 1;
        disk.write("README.TXT", "on the diskette");
    }
    // Edits the configuration only, so the tests call it ahead of their first run() or machine().
    void with_disk_in_a(bool read_only = false, bool unformatted = false) {
        pc::DriveSpec drive = fixed_drive('A', disk.path());
        drive.read_only = read_only;
        drive.unformatted = unformatted;
        config.drives.push_back(drive);
    }
    // AX is an error code only when carry is set; otherwise it is a result or a leftover, so
    // success is mapped to 0.
    static std::uint16_t error_of(const pc::Registers& registers) {
        return registers.carry() ? registers.ax : 0;
    }
    TempFolder disk;
    CriticalHandler handler;
};

// Two errors are told apart here: inside the handler function 59h gives the device's own error,
// 15h, and once Fail has been answered both the open and function 59h give 53h, "fail on interrupt
// 24h".
TEST_F(DosCriticalErrors, ADriveWithoutADiskCallsTheHandlerWithWhatFailedAndWhere) {
    run([&](Calls& calls) {
        handler.install(calls);
        const auto opened = calls.open("A:\\README.TXT", 0x00);
        EXPECT_TRUE(opened.failed);
        EXPECT_EQ(opened.ax, 0x53);
        EXPECT_EQ(calls.dos(0x59).ax, 0x53);
    });
    ASSERT_EQ(handler.calls.size(), 1u);
    const CriticalCall& call = handler.calls[0];
    // A disk error (bit 7 clear), a read, in the directory, Fail and Retry allowed, not Ignore.
    EXPECT_EQ(call.ah, 0x1C);
    // Drives count from 0 here, unlike function 36h, where A: is 1.
    EXPECT_EQ(call.al, 0); // drive A:
    EXPECT_EQ(call.di & 0xFF, 0x02);
    EXPECT_EQ(call.extended_error, 0x15);
    // BP:SI: the header of a block device (bit 15 of its attributes clear).
    const auto attributes = machine().memory().read16(call.header.plus(4));
    // The attribute word comes after the four-byte link to the next driver, hence the offset of 4.
    EXPECT_EQ(attributes & 0x8000, 0);
}

TEST_F(DosCriticalErrors, TheCriticalErrorFlagIsSetWhileTheHandlerRuns) {
    std::vector<std::uint8_t> seen;
    run([&](Calls& calls) {
        const auto in_dos = calls.dos(0x34);
        // Function 34h returns the address of the InDOS flag in ES:BX, and the critical-error flag
        // is the byte just before it. The pointer is fetched before the error, so the handler
        // needs no DOS call to look at the flag.
        const pc::FarPtr flag{in_dos.es, std::uint16_t(in_dos.bx - 1)};
        auto& memory = calls.cpu().memory();
        handler.answer = [&](std::size_t) {
            seen.push_back(memory.read8(flag));
            return answer::fail;
        };
        handler.install(calls);
        calls.open("A:\\README.TXT", 0x00);
        // Read once more after the open has come back, to show that DOS clears the flag when the
        // handler has finished: the expected sequence is 1, then 0.
        seen.push_back(memory.read8(flag));
    });
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(DosCriticalErrors, TheHandlersAnswerDecidesWhatTheCallDoes) {
    struct Case {
        std::uint8_t answer;
        std::uint16_t error; // of the open, 0 when it succeeds
    };
    const Case cases[] = {
        {answer::fail, 0x53},
        {answer::ignore, 0x53}, // Ignore is not allowed for the directory: taken as Fail
        {answer::retry, 0x00},  // the disk went in while the handler had the user's attention
    };
    // Each case gets its own machine; the disk inserted by the Retry case would otherwise still be
    // in the drive for a case that followed it.
    for (const auto& [given, error] : cases) {
        pc::MachineConfig one_floppy = config;
        pc::Machine computer(one_floppy);
        CriticalHandler local;
        local.answer = [&, given = given](std::size_t call) {
            // The disk goes in before Retry is returned, so DOS's second attempt finds it and the
            // open succeeds with no second call.
            if (given == answer::retry) {
                computer.dos().insert_disk('A', disk.path());
            }
            // A second error is answered with Fail whatever the case, so a Retry that did not help
            // ends in a failed expectation and not in an endless loop.
            return call == 0 ? given : answer::fail;
        };
        // No case expects this value, so it shows up if the program never reached the open.
        std::uint16_t got = 0xFFFF;
        dos_test::run(computer, [&](Calls& calls) {
            local.install(calls);
            const auto opened = calls.open("A:README.TXT", 0x00);
            got = opened.failed ? opened.ax : 0;
        });
        EXPECT_EQ(got, error) << int(given);
        EXPECT_EQ(local.calls.size(), 1u) << int(given);
    }
}

TEST_F(DosCriticalErrors, WriteProtectAndUnformattedDisksRaiseTheirOwnErrors) {
    with_disk_in_a(true);
    std::string left_on_disk;
    run([&](Calls& calls) {
        handler.install(calls);
        handler.answer = [](std::size_t) { return answer::fail; };
        // Creating a file has to write a directory entry, so the error comes at once, during the
        // create itself.
        EXPECT_EQ(calls.create("A:\\NEW.TXT").ax, 0x53);
        // Opening for writing reaches no disk; the write does, and may be ignored.
        const auto handle = calls.open("A:\\README.TXT", 0x02);
        ASSERT_FALSE(handle.failed);
        handler.answer = [](std::size_t) { return answer::ignore; };
        const auto written = calls.write(handle.ax, "over");
        EXPECT_FALSE(written.failed);
        // An ignored write counts as done: DOS reports all four bytes written, while the check of
        // README.TXT further down shows that none arrived.
        EXPECT_EQ(written.ax, 4);
        // The handler still answers Ignore, but making a directory is directory work, where bit 5
        // of AH is clear.
        EXPECT_EQ(error_of(calls.dos_path(0x39, "A:\\DIR")), 0x53); // Ignore is Fail here
    });
    // One call each for the create, the data write and the new directory, in that order; the
    // indexes below rely on it. The open in between added none.
    ASSERT_EQ(handler.calls.size(), 3u);
    // 1Dh is 0001 1101b: bit 0 write, area 2, bits 3 and 4 for Fail and Retry.
    EXPECT_EQ(handler.calls[0].ah, 0x1D); // write, directory, Fail and Retry
    EXPECT_EQ(handler.calls[0].di & 0xFF, 0x00);
    EXPECT_EQ(handler.calls[1].ah, 0x3F); // write, data, Fail, Retry and Ignore
    EXPECT_EQ(handler.calls[1].extended_error, 0x13);
    EXPECT_EQ(disk.read("README.TXT"), "on the diskette");
    EXPECT_FALSE(disk.exists("NEW.TXT"));
    EXPECT_FALSE(disk.exists("DIR"));
}

TEST_F(DosCriticalErrors, AnUnformattedDiskIsAGeneralFailure) {
    with_disk_in_a(false, true);
    run([&](Calls& calls) {
        handler.install(calls);
        pc::Registers space;
        space.set_ah(0x36);
        // Function 36h counts drives from 1, with 0 for the current one. It has to read the
        // allocation table to count free clusters, which is what brings the error up.
        space.set_dl(1);
        EXPECT_EQ(calls.dos(space).ax, 0xFFFF); // the installer's free-space query: -1
    });
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].di & 0xFF, 0x0C);
    // The mask keeps the two area bits; 02h there is area 1.
    EXPECT_EQ(handler.calls[0].ah & 0x06, 0x02); // the allocation table
}

// Follows one read through three disk states: drive empty, another disk in, the right disk back.
// Retry makes DOS look again each time, and the read goes through only when the disk the file was
// opened on has returned.
TEST_F(DosCriticalErrors, AFileOpenOnADiskAsksForThatDiskAgain) {
    TempFolder other;
    with_disk_in_a();
    std::string text;
    run([&](Calls& calls) {
        handler.install(calls);
        const auto handle = calls.open("A:\\README.TXT", 0x00).ax;
        // Ejected after the open, so the handle is valid and only its disk is missing.
        machine().dos().eject('A');
        handler.answer = [&](std::size_t call) {
            if (call == 0) {
                // A readable disk, but not the file's: the retry must not read from it, and raises
                // the second error instead.
                machine().dos().insert_disk('A', other.path());
                return answer::retry;
            }
            if (call == 1) {
                machine().dos().insert_disk('A', disk.path());
                return answer::retry;
            }
            return answer::fail;
        };
        // Asks for 100 bytes and gets the 15 the file has, once the second Retry finds its disk.
        calls.read(handle, 100, &text);
    });
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[0].di & 0xFF, 0x02); // not ready
    EXPECT_EQ(handler.calls[1].di & 0xFF, 0x0F); // invalid disk change: another disk is in
    EXPECT_EQ(handler.calls[1].ah & 0x20, 0x20); // data: Ignore allowed
    EXPECT_EQ(text, "on the diskette");
}

// What DOS has read ahead of a file stays its disk's: with the disk out, the next byte asks for
// it like any other read.
TEST_F(DosCriticalErrors, AByteReadAheadIsServedOnlyWithItsDiskIn) {
    with_disk_in_a();
    std::string first;
    std::string second;
    run([&](Calls& calls) {
        handler.install(calls);
        const auto handle = calls.open("A:\\README.TXT", 0x00).ax;
        // Takes only "o", which leaves the rest of the file for DOS to have read ahead.
        calls.read(handle, 1, &first);
        machine().dos().eject('A');
        handler.answer = [&](std::size_t) {
            machine().dos().insert_disk('A', disk.path());
            return answer::retry;
        };
        calls.read(handle, 1, &second);
    });
    // The text alone would come out as "on" even if the second byte had been served from memory;
    // the one recorded call proves that the disk was asked for.
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].di & 0xFF, 0x02); // not ready
    EXPECT_EQ(first + second, "on");
}

TEST_F(DosCriticalErrors, ACriticalErrorInsideTheHandlerFailsWithoutCallingItAgain) {
    std::uint16_t inner = 0;
    run([&](Calls& calls) {
        handler.install(calls);
        handler.answer = [&](std::size_t) {
            // Opens on the same empty drive from inside the handler. If DOS called the handler for
            // this too, each call would open again and the recursion would not end; instead the
            // inner open fails at once with 53h.
            inner = calls.open("A:\\README.TXT", 0x00).ax;
            return answer::fail;
        };
        calls.open("A:\\README.TXT", 0x00);
    });
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(inner, 0x53);
}

// The child leaves a file open, a memory block allocated and its own vector 24h in place, then
// aborts from within an open. The parent checks afterwards that DOS has undone all three.
TEST_F(DosCriticalErrors, AbortEndsTheProgramFromInsideTheCallAndDosCleansUpAfterIt) {
    c.write("CHILD.EXE", "MZ");
    c.write("KEPT.TXT", "x");
    pc::FarPtr child_handler;
    pc::FarPtr parent_break{};
    pc::FarPtr parent_critical{};
    bool child_went_on = false;
    machine().dos().set_program_loader([&](const pc::LoadRequest&) {
        return program([&](guest::ProgramContext& context) {
            Calls calls(context);
            // Left open on purpose: the parent's later delete succeeds only if DOS closed it.
            calls.open("KEPT.TXT", 0x00);
            pc::Registers memory;
            memory.set_ah(0x48);
            // 100h paragraphs, that is 4096 bytes, never freed by the child.
            memory.bx = 0x100;
            calls.dos(memory);
            CriticalHandler own;
            own.answer = [](std::size_t) { return answer::abort; };
            own.install(calls);
            // Read from the vector table, at 24h * 4 = 90h, because install() does not hand the
            // address out; the last check looks at what remains there.
            child_handler = pc::machine_cpu(calls.cpu()).memory().read_far({0, 0x24 * 4});
            calls.open("A:\\README.TXT", 0x00);
            child_went_on = true;
            // Not reached. If Abort let the child carry on, the parent would see 0007h as the
            // status and not 0200h.
            return std::uint8_t(7);
        });
    });
    std::uint16_t status = 0;
    std::uint16_t largest_before = 0;
    std::uint16_t largest_after = 0;
    std::uint16_t delete_error = 0xFFFF;
    run([&](Calls& calls) {
        // Gives back part of the parent's own memory, so there is room for the child. The largest
        // free block is taken after this, to compare like with like.
        calls.shrink_to(0x2000);
        largest_before = calls.largest_free_block();
        auto& memory = pc::machine_cpu(calls.cpu()).memory();
        parent_break = memory.read_far({0, 0x23 * 4});
        parent_critical = memory.read_far({0, 0x24 * 4});
        EXPECT_FALSE(calls.exec("C:\\CHILD.EXE").failed);
        // Function 4Dh returns how the child ended in AH and its exit code in AL, and clears the
        // value, so a second call gives 0.
        status = calls.dos(0x4D).ax;
        largest_after = calls.largest_free_block();
        delete_error = error_of(calls.dos_path(0x41, "KEPT.TXT"));
        // Function 25h changed the live vector only; ending the child puts back the break and
        // critical-error vectors that were in force before it started.
        EXPECT_EQ(memory.read_far({0, 0x23 * 4}), parent_break);
        EXPECT_EQ(memory.read_far({0, 0x24 * 4}), parent_critical);
        EXPECT_EQ(calls.dos(0x4D).ax, 0); // reported once
    });
    EXPECT_FALSE(child_went_on);
    EXPECT_EQ(status, 0x0200); // type 2 (critical error), code 0
    EXPECT_EQ(largest_after, largest_before);
    EXPECT_EQ(delete_error, 0); // its handle was closed
    // The child's routine is gone with its memory: an IRET is all that is left of the stub.
    EXPECT_EQ(machine().memory().read8(child_handler), 0xCF);
}

// No handler is installed, so DOS's own prompt runs. A key that is not on offer is swallowed
// without an echo, and the letter accepted is echoed in the case it was typed.
TEST_F(DosCriticalErrors, DosOwnHandlerAsksAtTheCursorAndReadsTheAnswer) {
    const std::string prompt = "\r\nNot ready reading drive A\r\nAbort, Retry, Fail?";
    struct Case {
        std::vector<std::uint16_t> keys;
        std::string screen;
    };
    constexpr std::uint16_t insert_key = 0x5200; // its scan code reads as 'R': no answer
    // In the first case "i" is refused like "x", since Ignore is not offered for the directory. In
    // the second, Retry finds the drive still empty, so the whole prompt appears again before "F"
    // ends it.
    const Case cases[] = {
        {{'x', 'i', 'f'}, prompt + "f\r\n"}, // only the letters offered count
        {{insert_key, 'R', 'F'}, prompt + "R\r\n" + prompt + "F\r\n"},
    };
    for (const auto& [keys, screen] : cases) {
        pc::MachineConfig machine_config = config;
        pc::Machine computer(machine_config);
        FakeBios bios(computer);
        for (const auto key : keys) {
            bios.press_key(key);
        }
        std::uint16_t got = 0;
        dos_test::run(computer, [&](Calls& calls) { got = calls.open("A:\\X", 0).ax; });
        EXPECT_EQ(bios.screen(), screen);
        EXPECT_EQ(got, 0x53);
        // The refused keys must be gone as well, or they would turn up later as the program's
        // input.
        EXPECT_TRUE(bios.buffer_empty());
    }
}

// DOS 3.0 brought Fail; before it, every error offers Ignore.
TEST_F(DosCriticalErrors, DosOwnHandlerBeforeVersionThreeOffersIgnoreAndNoFail) {
    config.dos_major = 2;
    config.dos_minor = 11;
    FakeBios bios(machine());
    // "f" comes first to show that it is passed over on this version; "a" then ends the program.
    bios.type("fa");
    run([&](Calls& calls) { calls.open("A:\\X", 0); });
    EXPECT_EQ(bios.screen(), "\r\nNot ready reading drive A\r\nAbort, Retry, Ignore?a\r\n");
}

TEST_F(DosCriticalErrors, DosOwnHandlerOffersIgnoreWhereItIsAllowedAndEndsTheProgramOnAbort) {
    with_disk_in_a(true);
    FakeBios bios(machine());
    bios.type("a");
    bool went_on = false;
    const auto code = run([&](Calls& calls) {
        // The open needs nothing written, so the one prompt on the screen belongs to the write.
        const auto handle = calls.open("A:\\README.TXT", 0x02).ax;
        calls.write(handle, "x");
        went_on = true;
    });
    EXPECT_FALSE(went_on);
    // The abort itself shows in the termination type, not here: the exit code stays 0.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bios.screen(),
              "\r\nWrite protect error writing drive A\r\nAbort, Retry, Ignore, Fail?a\r\n");
}

TEST_F(DosCriticalErrors, Interrupt25hReportsItsOwnErrorsAndNeverCallsTheHandler) {
    config.floppy_drives = 2;
    TempFolder b_disk;
    pc::DriveSpec unformatted = fixed_drive('B', b_disk.path());
    unformatted.unformatted = true;
    config.drives.push_back(unformatted);
    struct Case {
        std::uint8_t drive;
        bool carry;
        std::uint16_t ax;
    };
    // AL counts drives from 0. Where carry is set, AH is the BIOS status and AL the DOS error, so
    // 020Ch is status 02h with error 0Ch.
    const Case cases[] = {
        {0, true, 0x8002}, // A: no disk: time-out (bit 7), not ready
        {1, true, 0x020C}, // B: unformatted: address mark not found, general failure
        {2, false, 0},     // C: readable
        {4, true, 0x0101}, // E: no such drive
    };
    run([&](Calls& calls) {
        handler.install(calls);
        for (const auto& [drive, carry, ax] : cases) {
            pc::Registers read;
            read.set_al(drive);
            // One sector, starting at logical sector 0, into DS:BX: the boot sector of the drive.
            read.cx = 1;
            read.dx = 0;
            read.ds = calls.data_segment();
            read.bx = Calls::scratch_offset;
            calls.cpu().interrupt(0x25, read);
            EXPECT_EQ(read.carry(), carry) << int(drive);
            // Without carry AX is no error code, so it is compared for the failing drives only.
            if (carry) {
                EXPECT_EQ(read.ax, ax) << int(drive);
            }
        }
        // The word at 1FEh ends the sector with the boot signature. C: is the one drive that was
        // read, so it alone can have put it there.
        EXPECT_EQ(
            pc::machine_cpu(calls.cpu()).memory().read16(calls.at(Calls::scratch_offset + 0x1FE)),
            0xAA55);
        pc::Registers write;
        // Drive C: again, which the loop above could read: absolute writes to it are refused.
        write.set_al(2);
        write.cx = 1;
        calls.cpu().interrupt(0x26, write);
        EXPECT_TRUE(write.carry());
    });
    // The handler stayed installed for the whole run, so an empty list shows that each error came
    // back through carry and AX alone.
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(DosCriticalErrors, Interrupt26hReportsAWriteProtectedDisk) {
    with_disk_in_a(true);
    run([&](Calls& calls) {
        pc::Registers write;
        write.set_al(0);
        write.cx = 1;
        calls.cpu().interrupt(0x26, write);
        EXPECT_TRUE(write.carry());
        // AH 03h is the BIOS status for write protect, AL 00h the DOS error for the same.
        EXPECT_EQ(write.ax, 0x0300);
    });
}

} // namespace
