// What each adapter answers to the questions programs ask to tell them apart: the display
// combination (1A00h), the EGA information (12h BL=10h) and the CGA controller probe.
#include "pc/machine/machine.hpp"
#include "video_machine.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace pc::test {
namespace {

// Asks each emulated adapter the questions in turn and compares the answers with a table, one row
// per adapter and display. An empty optional in a row means that the BIOS call must leave its
// registers as they were, so the calls are made with marked values in BX. Further tests cover what
// depends on the current mode, which controller registers can be read back, and the same BIOS
// reached through interrupt 10h of a whole machine.
struct IdentityCase {
    const char* name;
    Adapter adapter;
    bool monochrome;
    std::optional<std::uint8_t> display_code; // AL = 1Ah and this in BL, or AL untouched
    std::optional<std::uint8_t> ega_mode;     // BH of 12h BL=10h, or BL untouched
    bool colour_controller_reads_back;
};

TEST(VideoIdentification, EachAdapterAnswersAsItsBiosAndHardwareDo) {
    const IdentityCase cases[] = {
        {"MDA", Adapter::mda, false, std::nullopt, std::nullopt, false},
        {"CGA", Adapter::cga, false, std::nullopt, std::nullopt, true},
        {"EGA", Adapter::ega, false, std::nullopt, 0, true},
        {"EGA, monochrome display", Adapter::ega, true, std::nullopt, 1, false},
        {"VGA", Adapter::vga, false, 0x08, 0, true},
        {"VGA, monochrome display", Adapter::vga, true, 0x07, 1, false},
        {"MCGA", Adapter::mcga, false, 0x0C, std::nullopt, true},
        {"MCGA, monochrome display", Adapter::mcga, true, 0x0B, std::nullopt, true},
        {"not recognised", Adapter::none, false, 0xFF, 0, true},
    };
    for (const IdentityCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter, test.monochrome));

        const Registers combination = machine.video(0x1A00, 0x1234);
        // AL = 1Ah is how a program knows that the function exists; without it BL means nothing.
        if (test.display_code) {
            EXPECT_EQ(combination.al(), 0x1A);
            EXPECT_EQ(combination.bl(), *test.display_code);
            EXPECT_EQ(combination.bh(), 0x00);
        } else {
            EXPECT_EQ(combination.ax, 0x1A00);
            EXPECT_EQ(combination.bx, 0x1234);
        }

        // BH goes in as FFh, so an answer of 0 for a colour display differs from no answer.
        const Registers information = machine.video(0x1200, 0xFF10);
        if (test.ega_mode) {
            EXPECT_EQ(information.bh(), *test.ega_mode);
            EXPECT_EQ(information.bl(), 0x03); // 256K
        } else {
            EXPECT_EQ(information.bx, 0xFF10);
        }

        // Register 0Fh (cursor location low) at 3D4h/3D5h: write 66h, read it back, restore.
        machine.ports.write(0x3D4, 0x0F);
        const std::uint8_t saved = machine.ports.read(0x3D5);
        machine.ports.write(0x3D5, 0x66);
        const std::uint8_t read_back = machine.ports.read(0x3D5);
        machine.ports.write(0x3D5, saved);
        // With the controller away from 3D4h nothing answers there and the read gives FFh. The
        // monochrome MCGA keeps it at 3D4h, unlike the EGA and VGA.
        EXPECT_EQ(read_back, test.colour_controller_reads_back ? 0x66 : 0xFF);
    }
}

TEST(VideoIdentification, AMonochromeModeOnTheVgaMovesTheControllerTo3B4h) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.set_mode(0x07);
    EXPECT_EQ(machine.data16(bda::crtc_port), 0x3B4);
    // The status port lies 6 above the controller's base, so it moves too, from 3DAh to 3BAh, and
    // the address left behind reads FFh.
    EXPECT_EQ(machine.ports.read(0x3DA), 0xFF);
    EXPECT_NE(machine.ports.read(0x3BA), 0xFF);
    // The answer follows the mode in force: this VGA has a colour display.
    EXPECT_EQ(machine.video(0x1200, 0x0010).bh(), 1);
    machine.set_mode(0x03);
    EXPECT_EQ(machine.data16(bda::crtc_port), 0x3D4);
    EXPECT_EQ(machine.ports.read(0x3BA), 0xFF);
}

TEST(VideoIdentification, OnlyTheVgaReadsBackItsOtherControllerRegisters) {
    for (const Adapter adapter : {Adapter::cga, Adapter::ega, Adapter::vga}) {
        VideoMachine machine(display_config(adapter));
        machine.ports.write(0x3D4, 0x0C); // start address high
        machine.ports.write(0x3D5, 0x12);
        // The cursor location reads back on all three adapters, so a probe must not take the start
        // address for an equal test: the CGA and EGA give 0 here.
        EXPECT_EQ(machine.ports.read(0x3D5), adapter == Adapter::vga ? 0x12 : 0x00);
    }
}

TEST(VideoIdentification, TheAssembledMachineAnswersInterrupt10hFromItsVideoBios) {
    Machine machine(display_config(Adapter::ega, true));
    Registers registers;
    registers.ax = 0x0F00;
    machine.cpu().interrupt(video_interrupt, registers);
    // Function 0Fh gives the current mode in AL; with a monochrome display the machine starts in
    // mode 7 without being told to.
    EXPECT_EQ(registers.al(), 0x07);
    EXPECT_EQ(machine.board().vector(video_interrupt), video_bios_entry);
    EXPECT_TRUE(machine.video().snapshot().monochrome);
}

} // namespace
} // namespace pc::test
