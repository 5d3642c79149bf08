// The system BIOS as the power-on self test leaves the machine, and its services.
#include "bios_test_support.hpp"
#include "pc/core/control_flow.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

// Builds machines from descriptions and checks what start-up leaves in memory and what the system
// BIOS then answers, from the equipment word to the clocks. A description goes into a
// MachineConfig, a Machine is built from it, and results are read through interrupt calls or
// straight from memory. The configuration has to be complete before the machine is built, since
// the tests look at what was derived from it. GoogleTest makes a fresh fixture for each test, so a
// clock set in one is not seen in another.
struct EquipmentCase {
    const char* what;
    int floppies;
    int serial;
    int printers;
    Adapter adapter;
    bool monochrome;
    std::uint16_t word;
};

class EquipmentTest : public ::testing::TestWithParam<EquipmentCase> {};

TEST_P(EquipmentTest, EquipmentWordAndPortTablesFollowTheDescription) {
    MachineConfig config;
    config.floppy_drives = GetParam().floppies;
    config.serial_ports = GetParam().serial;
    config.printer_ports = GetParam().printers;
    config.adapter = GetParam().adapter;
    config.monochrome = GetParam().monochrome;
    Machine machine(config);

    // For four floppies, four serial ports, three printers and colour the word is 0001h + 00C0h +
    // 0800h + C000h + 0020h = C8E1h. Without floppies, bit 0 and the drive count both stay zero.
    EXPECT_EQ(call_ax(machine.cpu(), bios_interrupt::equipment, 0).ax, GetParam().word);
    // The tables fill from the front and a missing port leaves a zero word: with two serial ports
    // the four entries are 3F8h, 2F8h, 0 and 0.
    const std::uint16_t serial_bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (int port = 0; port < 4; ++port) {
        const std::uint16_t base = machine.memory().read16(
            data_area(std::uint16_t(bda::serial_port_addresses + 2 * port)));
        EXPECT_EQ(base, port < GetParam().serial ? serial_bases[port] : 0) << "COM" << port + 1;
    }
    const std::uint16_t printer_bases[] = {0x378, 0x278, 0x3BC};
    for (int port = 0; port < 3; ++port) {
        const std::uint16_t base = machine.memory().read16(
            data_area(std::uint16_t(bda::printer_port_addresses + 2 * port)));
        EXPECT_EQ(base, port < GetParam().printers ? printer_bases[port] : 0) << "LPT" << port + 1;
    }
}

// Bits: 0 floppy drives, 4-5 video (10b colour, 11b monochrome), 6-7 drives - 1, 9-11 serial
// ports, 14-15 printer ports.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, EquipmentTest,
    ::testing::Values(EquipmentCase{"default", 1, 2, 1, Adapter::vga, false, 0x4421},
                      EquipmentCase{"no floppy", 0, 0, 0, Adapter::cga, false, 0x0020},
                      EquipmentCase{"two floppies", 2, 1, 0, Adapter::ega, false, 0x0261},
                      EquipmentCase{"four of each", 4, 4, 3, Adapter::vga, false, 0xC8E1},
                      EquipmentCase{"mda", 1, 1, 1, Adapter::mda, false, 0x4231},
                      EquipmentCase{"mono vga", 1, 0, 0, Adapter::vga, true, 0x0031}),
    name_of_case<EquipmentCase>);

TEST(VectorTableTest, BiosVectorsAreSetAndThoseOfAbsentDriversLeftZero) {
    MachineConfig config;
    // With a mouse, vector 33h would be set and the last check would fail.
    config.mouse = false;
    Machine machine(config);
    const auto vector_is_set = [&](unsigned number) {
        return !machine.board().vector(std::uint8_t(number)).is_null();
    };
    for (unsigned number = 0x00; number <= 0x1E; ++number) {
        EXPECT_TRUE(vector_is_set(number)) << std::hex << number;
    }
    for (unsigned number = 0x70; number <= 0x77; ++number) {
        EXPECT_TRUE(vector_is_set(number)) << std::hex << number;
    }
    // The user vectors and those of drivers that are not loaded stay zero.
    for (unsigned number = 0x60; number <= 0x67; ++number) {
        EXPECT_FALSE(vector_is_set(number)) << std::hex << number;
    }
    EXPECT_FALSE(vector_is_set(0x33));
}

// How a program tells whether a mouse driver is there.
bool mouse_driver_present(Machine& machine) {
    // A driver counts as absent if the vector is zero or points at a bare IRET. The zero test
    // comes first, so that the byte at 0000:0000, part of the vector table itself, is not taken
    // for a handler's code.
    const FarPtr vector = machine.board().vector(0x33);
    return !vector.is_null() && machine.memory().read8(vector) != iret_opcode;
}

TEST(VectorTableTest, MouseVectorIsZeroWithoutADriver) {
    for (const bool mouse : {false, true}) {
        MachineConfig config;
        config.mouse = mouse;
        Machine machine(config);
        EXPECT_EQ(mouse_driver_present(machine), mouse);
    }
}

TEST(SystemServicesTest, MemorySizesAndModelByte) {
    MachineConfig config;
    config.conventional_memory_kb = 512;
    config.extended_memory_kb = 3072;
    Machine machine(config);

    EXPECT_EQ(call_ax(machine.cpu(), bios_interrupt::memory_size, 0).ax, 512);
    // Function 88h returns kilobytes in the whole of AX, so AH holds no status here and carry
    // alone tells success: 3072 is 0C00h.
    const Registers extended = call_ax(machine.cpu(), bios_interrupt::system_services, 0x8800);
    EXPECT_FALSE(extended.carry());
    EXPECT_EQ(extended.ax, 3072);
    EXPECT_EQ(machine.memory().read8(FarPtr{0xF000, 0xFFFE}), 0xFC);
}

TEST(SystemServicesTest, OtherFunctionsAndOtherMachinesAnswerNotSupported) {
    struct Case {
        std::uint8_t model;
        std::uint16_t ax;
    };
    // Model FCh refuses the first two functions. The older models also refuse calls that an FCh
    // machine answers: 88h on both, and C0h on FFh.
    for (const Case& given : {Case{0xFC, 0x2400}, Case{0xFC, 0x8600}, Case{0xFE, 0x8800},
                              Case{0xFF, 0x8800}, Case{0xFF, 0xC000}}) {
        MachineConfig config;
        config.model_byte = given.model;
        Machine machine(config);
        const Registers answer = call_ax(machine.cpu(), bios_interrupt::system_services, given.ax);
        EXPECT_TRUE(answer.carry()) << std::hex << int(given.model) << " " << given.ax;
        EXPECT_EQ(answer.ah(), 0x86);
        EXPECT_EQ(machine.memory().read8(FarPtr{0xF000, 0xFFFE}), given.model);
    }
}

TEST(SystemServicesTest, BootstrapRestartsTheMachine) {
    Machine machine(MachineConfig{});
    // The restart leaves the interrupt as an exception, so no registers come back to the caller.
    EXPECT_THROW(call_ax(machine.cpu(), bios_interrupt::bootstrap, 0), MachineReset);
}

TEST(TimeOfDayTest, TickCountStartsAtTheTimeOfDay) {
    struct Case {
        TimeOfDay time;
        std::uint32_t ticks;
    };
    // Seconds since midnight x 1,193,182 / 65,536, rounded up so that DOS, rounding down,
    // reads back the time that was set.
    for (const Case& given :
         {Case{{0, 0, 0}, 0}, Case{{0, 0, 1}, 19}, Case{{1, 0, 0}, 65544}, Case{{9, 0, 0}, 589892},
          Case{{12, 0, 0}, 786522}, Case{{23, 59, 59}, 1573025}}) {
        // One second is 18.2 ticks, so the count starts at 19, which reads back as 1.04 seconds;
        // 18 would give 0.99 and so 0.
        MachineConfig config;
        config.time = given.time;
        Machine machine(config);
        const Registers answer = call_ax(machine.cpu(), bios_interrupt::time_of_day, 0x0000);
        // CX holds the high word: 23:59:59 comes back as 0018h in CX and 00A1h in DX.
        EXPECT_EQ((std::uint32_t(answer.cx) << 16) | answer.dx, given.ticks) << given.ticks;
        // AL tells whether midnight has passed since the last read; a machine just started has not
        // crossed it.
        EXPECT_EQ(answer.al(), 0);
    }
}

class RealTimeClockTest : public ::testing::Test {
  protected:
    // Two seconds before the end of 1999, so a short wait carries through every field from the
    // seconds to the century.
    RealTimeClockTest() : machine(starting_at({1999, 12, 31}, {23, 59, 58})) {}

    static MachineConfig starting_at(CalendarDate date, TimeOfDay time) {
        MachineConfig config;
        config.date = date;
        config.time = time;
        return config;
    }
    // Values are BCD: CX holds hours and minutes or century and year, DH the seconds or the month,
    // DL the day.
    Registers clock_call(std::uint8_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        Registers registers;
        registers.set_ah(function);
        registers.cx = cx;
        registers.dx = dx;
        return call(machine.cpu(), bios_interrupt::time_of_day, registers);
    }
    void wait_seconds(double seconds) {
        machine.cpu().spend_long(machine.clock().cycles_for_seconds(seconds));
    }

    Machine machine;
};

TEST_F(RealTimeClockTest, ClockRunsOnInBcdAcrossMidnight) {
    Registers time = clock_call(time_service::read_clock_time);
    EXPECT_EQ(time.cx, 0x2359);
    EXPECT_EQ(time.dh(), 0x58);
    EXPECT_EQ(clock_call(time_service::read_clock_date).cx, 0x1999);

    // 23:59:58 plus three seconds is 00:00:01 on 1 January 2000.
    wait_seconds(3.0);
    time = clock_call(time_service::read_clock_time);
    EXPECT_EQ(time.cx, 0x0000);
    EXPECT_EQ(time.dh(), 0x01);
    const Registers date = clock_call(time_service::read_clock_date);
    EXPECT_EQ(date.cx, 0x2000);
    EXPECT_EQ(date.dx, 0x0101);
}

TEST_F(RealTimeClockTest, SettingAcceptsRealDatesAndTimesOnly) {
    EXPECT_FALSE(clock_call(time_service::set_clock_time, 0x1345, 0x0000).carry());
    // 1992 is a leap year, so 29 February exists.
    EXPECT_FALSE(clock_call(time_service::set_clock_date, 0x1992, 0x0229).carry());
    EXPECT_EQ(clock_call(time_service::read_clock_time).cx, 0x1345);
    EXPECT_EQ(clock_call(time_service::read_clock_date).dx, 0x0229);

    // Hour 24, a digit above 9 and 30 February are refused with carry, and the reads below show
    // that a refused call leaves the earlier setting in place.
    EXPECT_TRUE(clock_call(time_service::set_clock_time, 0x2400, 0x0000).carry());
    EXPECT_TRUE(clock_call(time_service::set_clock_time, 0x1A00, 0x0000).carry()) << "not BCD";
    EXPECT_TRUE(clock_call(time_service::set_clock_date, 0x1990, 0x0230).carry());
    EXPECT_EQ(clock_call(time_service::read_clock_time).cx, 0x1345);
    EXPECT_EQ(clock_call(time_service::read_clock_date).cx, 0x1992);
}

} // namespace
} // namespace pc::testing
