// The printer channel: byte by byte to a device, in one call to a file.
#include "menulib/terminal/terminal_driver.hpp"
#include "program_fixture.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::InterruptSpy;
using testing_support::ProgramOnMachine;

// The interrupt through which programs call DOS; the function number goes in AH.
constexpr std::uint8_t dos = 0x21;

// Drive C is a host folder with a limited amount of free space, which lets a test fill the disk
// with a small file. The printer's output goes to a file in the same folder.
pc::MachineConfig with_drive_c(const std::filesystem::path& folder, std::uint64_t free_bytes) {
    pc::MachineConfig config;
    pc::DriveSpec drive;
    drive.letter = 'C';
    drive.host_folder = folder;
    drive.free_bytes = free_bytes;
    config.drives.push_back(drive);
    config.printer_file = folder / "printer.out";
    return config;
}

class PrinterChannelTest : public testing::Test {
  protected:
    // The members are built in the order they are declared, so the folder exists before the
    // machine that uses it, and the machine before the driver.
    PrinterChannelTest()
        : on(with_drive_c(folder.path(), disk_bytes)), terminal(on.program, SnowFreeOutput::no) {}

    // The length travels in 16 bits, so a text must stay below 65536 bytes. The result is the
    // count of bytes the driver reports as written.
    std::uint16_t write_printer(std::string_view bytes) {
        return terminal.write_printer(on.place(bytes), std::uint16_t(bytes.size()));
    }
    // DOS wants the name at DS:DX with a zero byte behind it, which place() adds. On failure AX
    // holds an error code instead of a handle; the check records that but does not stop the test.
    std::uint16_t create_file(const char* path) {
        pc::Registers create;
        create.set_ah(0x3C);
        const pc::FarPtr name = on.place(path);
        create.ds = name.segment;
        create.dx = name.offset;
        create = on.call(dos, create);
        EXPECT_FALSE(create.carry());
        return create.ax;
    }
    void close(std::uint16_t handle) {
        pc::Registers registers;
        registers.set_ah(0x3E);
        registers.bx = handle;
        on.call(dos, registers);
    }

    // Half of the 20,000 bytes that the disk-full test writes, so that write must come up short.
    static constexpr std::uint64_t disk_bytes = 10'000;
    wenk_test::TempFolder folder;
    ProgramOnMachine on;
    TerminalDriver terminal;
};

TEST_F(PrinterChannelTest, TheStandardPrinterIsADeviceWrittenByteByByte) {
    terminal.open_standard_printer();
    EXPECT_TRUE(terminal.printer().state().device);
    // Set up after the printer is opened, so the DOS calls made by opening it are not among those
    // counted.
    InterruptSpy calls(on, dos);
    EXPECT_EQ(write_printer("HELLO"), 5);
    const auto writes = calls.with_function(0x40);
    ASSERT_EQ(writes.size(), 5u);
    for (const auto& write : writes) {
        // Handle 4 is the standard printer that DOS opens for each program.
        EXPECT_EQ(write.registers.bx, 4);
        EXPECT_EQ(write.registers.cx, 1);
    }
    EXPECT_EQ(terminal.printer().state().error, 0);
}

TEST_F(PrinterChannelTest, NothingToWriteMakesNoCall) {
    terminal.open_standard_printer();
    InterruptSpy calls(on, dos);
    EXPECT_EQ(write_printer(""), 0);
    // The list is not filtered by function, so a DOS call of another kind would fail the test too.
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(PrinterChannelTest, ADeviceThatFailsReportsHowFarItGot) {
    terminal.open_standard_printer();
    // Closed behind the driver's back: it still holds handle 4 as a device, and the first byte
    // already fails, so the count is 0.
    close(4);
    EXPECT_EQ(write_printer("HELLO"), 0);
    EXPECT_EQ(terminal.printer().state().error, 6) << "invalid handle";
    EXPECT_EQ(write_printer(""), 0);
    EXPECT_EQ(terminal.printer().state().error, 0) << "every write starts afresh";
}

TEST_F(PrinterChannelTest, AFileThatFillsTheDiskGivesTheShortCountWithoutError) {
    const std::uint16_t handle = create_file("C:\\PRINT.TXT");
    terminal.printer().open(handle);
    EXPECT_FALSE(terminal.printer().state().device);
    InterruptSpy calls(on, dos);
    const std::string text(20'000, 'x');
    const std::uint16_t written = write_printer(text);
    EXPECT_EQ(calls.with_function(0x40).size(), 1u) << "a file is written in one call";
    // DOS reports a full disk by a smaller count in AX with the carry flag clear, which is why
    // there is no error code. The exact count is left open and only compared with the file's size.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, text.size());
    EXPECT_EQ(terminal.printer().state().error, 0);
    // The file must be closed before its size on the host is looked at.
    close(handle);
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "PRINT.TXT"), written);
}

TEST_F(PrinterChannelTest, AFailedFileWriteGivesZeroAndTheError) {
    // No file has this handle. Opening takes it as a non-device without complaint, and the error
    // comes to light only at the write.
    terminal.printer().open(99);
    EXPECT_FALSE(terminal.printer().state().device);
    EXPECT_EQ(write_printer("abc"), 0);
    EXPECT_EQ(terminal.printer().state().error, 6);
}

} // namespace
} // namespace menulib
