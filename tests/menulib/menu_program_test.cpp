// The menu program run by DOS on a machine: it ends through DOS with its exit code and leaves
// every interrupt vector as it found it.
#include "menu/menu_program.hpp"
#include "pc/machine/machine.hpp"

#include <array>
#include <gtest/gtest.h>

namespace {

struct ProgramCase {
    const char* what;
    const char* script;
    std::uint8_t exit_code;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.what;
}

class MenuProgramOnMachine : public testing::TestWithParam<ProgramCase> {};

TEST_P(MenuProgramOnMachine, EndsThroughDosWithTheVectorsItFound) {
    const ProgramCase& c = GetParam();
    pc::Machine machine(pc::MachineConfig{});
    constexpr std::array<std::uint8_t, 3> vectors{0x09, 0x1C, 0x23};
    std::array<pc::FarPtr, 3> before;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        before[i] = machine.board().vector(vectors[i]);
    }
    const std::uint8_t code =
        machine.run(std::make_unique<menu::MenuProgram>(menu::MenuOptions{c.script}),
                    "C:\\WENK\\WENKMENU.EXE", " MENU.PRG");
    EXPECT_EQ(code, c.exit_code) << c.what;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        EXPECT_EQ(machine.board().vector(vectors[i]), before[i])
            << c.what << ": interrupt " << int(vectors[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, MenuProgramOnMachine,
                         testing::Values(ProgramCase{"a script to its end", "? MAXROW()\n", 0},
                                         ProgramCase{"an error", "? NOSUCHFUNCTION()\n", 1},
                                         ProgramCase{"a mode change", "SETMODE(43)\n", 0},
                                         ProgramCase{"a clock left running",
                                                     "CLOCK24(0, 72)\nWAITKEY(3)\n", 0}));

// The keyboard emulation's event handler is the program's own code: once the program has ended
// the driver must call it no more, also when MOUSE(.F.) switched the library's mouse off.
TEST(MenuProgramOnMachine, LeavesTheMouseDriverWithoutItsEventHandler) {
    for (const char* script : {"M_SET_ON()\n", "M_SET_ON()\nMOUSE(.F.)\n"}) {
        pc::Machine machine(pc::MachineConfig{});
        const pc::FarPtr driver = machine.board().vector(0x33);
        bool handler_on = false;
        // Watches what the program asks the driver, at a free address of its own.
        machine.board().set_vector_handler(
            0x33, pc::FarPtr{0x9000, 0}, [&](pc::Registers& registers) {
                constexpr std::uint16_t reset = 0x00;
                constexpr std::uint16_t event_handler = 0x0C;
                if (registers.ax == reset || registers.ax == event_handler) {
                    handler_on = registers.ax == event_handler && registers.cx != 0;
                }
                machine.cpu().call_handler(driver, registers);
            });
        machine.run(std::make_unique<menu::MenuProgram>(menu::MenuOptions{script}),
                    "C:\\WENK\\WENKMENU.EXE", " MENU.PRG");
        EXPECT_FALSE(handler_on) << script;
    }
}

} // namespace
