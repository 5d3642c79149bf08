// The BIOS functions programs of the period probe: the disk BIOS's reset and status, the
// AT's configuration table and keyboard intercept, the keyboard's capability and ID functions,
// the video BIOS's write string, and what the BIOS answers to a function it lacks (Ralf Brown's
// interrupt list; IBM PC/AT Technical Reference).
#include "bios_test_support.hpp"

#include <array>

namespace pc::testing {
namespace {

// Calls BIOS interrupts on emulated machines and checks the registers, flags and memory they leave
// behind. A test fills in a register set, passes it through call or call_ax and gets back a
// changed copy, so the request itself stays as it was. Each test builds its own machine, while the
// disk test depends on the status that one machine keeps from call to call. The observer gathers
// the names of refused services and has to be subscribed before the calls it is to record.
class Unsupported : public MachineObserver {
  public:
    void unsupported_service(const UnsupportedService& call) override {
        services.push_back(call.service);
    }
    std::vector<std::string> services;
};

TEST(BiosServicesTest, UnknownFunctionsSetCarryWithTheBiossCodeAndAreReportedOnce) {
    struct Case {
        std::uint8_t interrupt;
        std::uint16_t ax;
        std::uint8_t ah; // with carry set
    };
    // The first call stands here twice: both must come back with carry, but the five calls lead to
    // only four reports, because a service already reported is not reported again.
    const Case cases[] = {
        {0x13, 0x0501, 0x01},                       // format a track: never done here
        {0x13, 0x0501, 0x01}, {0x15, 0x2401, 0x86}, // the A20 gate of the PS/2
        {0x16, 0x2000, 0x86}, {0x16, 0x0700, 0x86},
    };
    Machine machine{MachineConfig{}};
    Unsupported observer;
    machine.events().subscribe(observer);
    for (const Case& given : cases) {
        const Registers answer = call_ax(machine.cpu(), given.interrupt, given.ax);
        EXPECT_TRUE(answer.carry()) << std::hex << int(given.interrupt) << " " << given.ax;
        EXPECT_EQ(answer.ah(), given.ah) << std::hex << int(given.interrupt) << " " << given.ax;
    }
    // The observer is declared after the machine and so is destroyed before it; unsubscribing
    // first leaves the machine no reference to a dead object.
    machine.events().unsubscribe(observer);
    EXPECT_EQ(observer.services,
              (std::vector<std::string>{"INT 13h function 05h", "INT 15h function 24h",
                                        "INT 16h function 20h", "INT 16h function 07h"}));
}

TEST(BiosServicesTest, DiskStatusIsThatOfTheLastCallUntilAReset) {
    Machine machine{MachineConfig{}};
    Cpu& cpu = machine.cpu();
    for (const std::uint8_t drive : {std::uint8_t(0x00), std::uint8_t(0x80)}) {
        Registers failing;
        failing.ax = 0x0500; // format a track
        failing.set_dl(drive);
        call(cpu, 0x13, failing);
        Registers status;
        status.ax = 0x0100;
        status.set_dl(drive);
        const Registers after_failure = call(cpu, 0x13, status);
        EXPECT_TRUE(after_failure.carry());
        EXPECT_EQ(after_failure.ah(), 0x01);
        // AX keeps its initial zero, which selects function 00h, the reset. Until then the failure
        // stays readable, and the status call itself returns with carry and 01h.
        Registers reset;
        reset.set_dl(drive);
        const Registers reset_answer = call(cpu, 0x13, reset);
        EXPECT_FALSE(reset_answer.carry());
        EXPECT_EQ(reset_answer.ah(), 0x00);
        const Registers after_reset = call(cpu, 0x13, status);
        EXPECT_FALSE(after_reset.carry());
        EXPECT_EQ(after_reset.ah(), 0x00);
    }
}

TEST(BiosServicesTest, TheConfigurationTableDescribesTheAt) {
    Machine machine{MachineConfig{}};
    const Registers answer = call_ax(machine.cpu(), 0x15, 0xC000);
    EXPECT_FALSE(answer.carry());
    EXPECT_EQ(answer.ah(), 0);
    // The table's address comes back in ES:BX. Its first word counts the bytes after that word, so
    // the model is at offset 2, the submodel at 3 and the feature bits at 5.
    const FarPtr table{answer.es, answer.bx};
    const Memory& memory = machine.memory();
    EXPECT_EQ(memory.read16(table), 8);
    EXPECT_EQ(memory.read8(table.plus(2)), 0xFC); // as at F000:FFFE
    EXPECT_EQ(memory.read8(table.plus(3)), 0x01);
    EXPECT_EQ(memory.read8(table.plus(5)), 0x60); // second 8259, real-time clock
}

TEST(BiosServicesTest, TheKeyboardInterceptLetsTheKeyThrough) {
    Machine machine{MachineConfig{}};
    Registers intercept;
    intercept.ax = 0x4F1E;
    // Carry goes in set, and coming back set with AL unchanged means that the key is to be
    // processed; a handler that clears carry swallows it.
    intercept.set_carry(true);
    const Registers answer = call(machine.cpu(), 0x15, intercept);
    EXPECT_TRUE(answer.carry());
    EXPECT_EQ(answer.al(), 0x1E);
}

TEST(BiosServicesTest, OnlyAnEnhancedKeyboardBiosNamesItsKeyboard) {
    for (const bool enhanced : {true, false}) {
        MachineConfig config;
        config.enhanced_keyboard = enhanced;
        Machine machine{config};
        Registers id;
        id.ax = 0x0A00;
        // A marker: without the enhanced keyboard BX must come back untouched.
        id.bx = 0x1234;
        EXPECT_EQ(call(machine.cpu(), 0x16, id).bx, enhanced ? 0x41AB : 0x1234);
        const Registers typematic = call_ax(machine.cpu(), 0x16, 0x0305);
        EXPECT_FALSE(typematic.carry());
    }
}

TEST(BiosServicesTest, WriteStringPutsCharactersAndAttributesAndMovesTheCursorIfAsked) {
    struct Case {
        // Bit 0 moves the cursor past the text; bit 1 says that the string holds an attribute
        // after each character, in place of the one in BL.
        std::uint8_t mode;
        std::string_view text;
        std::string_view cells; // character, attribute, ...
        std::uint16_t cursor;   // row << 8 | column afterwards
    };
    const Case cases[] = {
        {0x00, "ab",
         "a\x1F"
         "b\x1F",
         0x0000},
        {0x01, "ab",
         "a\x1F"
         "b\x1F",
         0x0207},
        {0x03,
         "a\x4E"
         "b\x2F",
         "a\x4E"
         "b\x2F",
         0x0207},
        {0x01, "a\rb", "b\x1F", 0x0201}, // a carriage return goes back to column 0
    };
    for (const Case& given : cases) {
        Machine machine{MachineConfig{}};
        Memory& memory = machine.memory();
        const FarPtr text{0x2000, 0};
        for (std::size_t i = 0; i < given.text.size(); ++i) {
            memory.write8(text.plus(std::uint16_t(i)), std::uint8_t(given.text[i]));
        }
        Registers write;
        write.ax = std::uint16_t(0x1300 | given.mode);
        write.bx = 0x001F;
        // CX counts characters, not bytes: the four bytes of mode 03h are two characters.
        write.cx =
            std::uint16_t((given.mode & 0x02) != 0 ? given.text.size() / 2 : given.text.size());
        write.dx = 0x0205;
        write.es = text.segment;
        write.bp = text.offset;
        call(machine.cpu(), 0x10, write);
        // Writing starts at row 2, column 5, so the first cell is at (2 * 80 + 5) * 2 = 330. In
        // the carriage return case b lands in column 0, at 320, and that cell is the one compared.
        const FarPtr first_cell{0xB800,
                                std::uint16_t((2 * 80 + (given.cursor == 0x0201 ? 0 : 5)) * 2)};
        for (std::size_t i = 0; i < given.cells.size(); ++i) {
            EXPECT_EQ(memory.read8(first_cell.plus(std::uint16_t(i))), std::uint8_t(given.cells[i]))
                << int(given.mode) << " " << i;
        }
        EXPECT_EQ(memory.read16(data_area(bda::cursor_positions)), given.cursor) << int(given.mode);
    }
}

} // namespace
} // namespace pc::testing
