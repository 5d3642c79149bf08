// What SHARE adds: region locks (function 5Ch) and sharing modes, held among the opens of one
// machine and against a second machine on the same folder, which stands for another process
// (each machine opens the host file on its own, as another process does).
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

constexpr std::uint8_t lock_function = 0x5C;
constexpr std::uint16_t lock_violation = 0x21;
constexpr std::uint16_t sharing_violation = 0x20;
// In an open mode the low digit is the access (0 read, 2 read and write) and the high digit what
// others are denied (1 everything, 2 writing, 4 nothing).
constexpr std::uint8_t read_write_deny_none = 0x42;
constexpr std::uint8_t read_write_deny_all = 0x12;
constexpr std::uint8_t read_deny_write = 0x20;

// Passes the 32-bit start in CX:DX and the length in SI:DI, high word first. A start of
// 1,000,000,005 (3B9ACA05h) goes in as CX = 3B9Ah and DX = CA05h. Action 0 locks and 1 unlocks.
Calls::Answer lock(Calls& calls, std::uint16_t handle, std::uint32_t start, std::uint32_t length,
                   std::uint8_t action = 0) {
    pc::Registers registers;
    registers.set_ah(lock_function);
    registers.set_al(action);
    registers.bx = handle;
    registers.cx = std::uint16_t(start >> 16);
    registers.dx = std::uint16_t(start);
    registers.si = std::uint16_t(length >> 16);
    registers.di = std::uint16_t(length);
    return Calls::answer(calls.dos(registers));
}

class DosShare : public DosTest {
  protected:
    // The body runs in a second machine on the same folder while the first one's body runs.
    void from_another_machine(const std::function<void(Calls&)>& body) {
        // Built from the same config, so its drives lead to the same host folders. It lasts only
        // for this call: when the body returns, its program has ended and the first machine's body
        // goes on.
        pc::Machine other(config);
        dos_test::run(other, body);
    }
};

TEST_F(DosShare, ALockedRegionIsRefusedToEveryOtherOpenAndGivenBackExactly) {
    c.write("TABLE.DBF", "records");
    run([&](Calls& calls) {
        const std::uint16_t first = calls.open("TABLE.DBF", read_write_deny_none).ax;
        const std::uint16_t second = calls.open("TABLE.DBF", read_write_deny_none).ax;
        // The file has 7 bytes, so this region lies far beyond its end. Locks there are allowed
        // and need no data under them.
        EXPECT_FALSE(lock(calls, first, 1'000'000'005, 1).failed);
        // Bytes 1,000,000,000 to 1,000,000,009 take in the one locked byte, and any overlap is
        // enough to refuse the whole request.
        const Calls::Answer clash = lock(calls, second, 1'000'000'000, 10);
        EXPECT_TRUE(clash.failed);
        EXPECT_EQ(clash.ax, lock_violation);
        EXPECT_TRUE(lock(calls, first, 1'000'000'005, 1).failed) << "no lock twice";
        // The neighbouring byte is free. This also shows that the refused ten-byte request left
        // nothing locked, since a second lock on the same byte would fail even for its own handle.
        EXPECT_FALSE(lock(calls, second, 1'000'000'006, 1).failed);
        // Unlocking bytes 4 and 5 of the range covers the lock but does not match it, so the lock
        // stays.
        const Calls::Answer inexact = lock(calls, first, 1'000'000'004, 2, 1);
        EXPECT_EQ(inexact.ax, lock_violation) << "only the region as it was locked";
        EXPECT_FALSE(lock(calls, first, 1'000'000'005, 1, 1).failed);
        EXPECT_FALSE(lock(calls, second, 1'000'000'005, 1).failed);
        EXPECT_EQ(lock(calls, first, 0, 1, 7).ax, 0x01) << "no such action";
        EXPECT_EQ(lock(calls, 77, 0, 1).ax, 0x06);
        // The second handle still holds bytes 5 and 6 and never unlocks them; the close has to do
        // it.
        calls.close(second);
        EXPECT_FALSE(lock(calls, first, 1'000'000'005, 1).failed) << "closing gave it back";
    });
}

TEST_F(DosShare, AnotherMachineOnTheFolderMeetsTheLocksAndTheSharingModes) {
    c.write("TABLE.DBF", "records");
    c.write("ALONE.DBF", "records");
    run([&](Calls& calls) {
        const std::uint16_t shared = calls.open("TABLE.DBF", read_write_deny_none).ax;
        // The handle is not kept: the file stays open until the program ends, which the last check
        // of this test relies on.
        ASSERT_FALSE(calls.open("ALONE.DBF", read_write_deny_all).failed);
        ASSERT_FALSE(lock(calls, shared, 1'000'000'001, 1).failed);
        from_another_machine([&](Calls& other) {
            const Calls::Answer table = other.open("TABLE.DBF", read_write_deny_none);
            ASSERT_FALSE(table.failed);
            EXPECT_EQ(lock(other, table.ax, 1'000'000'001, 1).ax, lock_violation);
            // Taken and never unlocked, so that the first machine can ask for the same byte once
            // this program has ended.
            EXPECT_FALSE(lock(other, table.ax, 1'000'000'002, 1).failed);
            EXPECT_EQ(other.open("ALONE.DBF", read_write_deny_none).ax, sharing_violation);
            // A mode is tested against the opens already there as well: denying everything fails
            // while the first machine has the file open.
            EXPECT_EQ(other.open("TABLE.DBF", read_write_deny_all).ax, sharing_violation);
            EXPECT_EQ(other.open("TABLE.DBF", read_deny_write).ax, sharing_violation)
                << "the first machine writes";
        });
        EXPECT_FALSE(lock(calls, shared, 1'000'000'002, 1).failed)
            << "the other machine's program ended and gave its locks back";
    });
    // The first run has returned by now, so even the deny-all open that was never closed must no
    // longer stand in the way.
    from_another_machine([&](Calls& other) {
        EXPECT_FALSE(other.open("ALONE.DBF", read_write_deny_all).failed)
            << "the first machine's end closed its files";
    });
}

} // namespace
