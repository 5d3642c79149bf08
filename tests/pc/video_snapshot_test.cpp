// The displayed screen as the drivers see it, made from video memory and the registers.
#include "video_machine.hpp"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace pc::test {
namespace {

// Checks the TextScreen that the adapter builds from text memory and its registers. Tests change
// the machine by memory writes, by port writes or through the video BIOS, then take a snapshot and
// compare cells, cursor and flags. Cells lie row after row from the displayed start address, so
// row 24, column 79 of an 80-column screen is cell 24 * 80 + 79 = 1999. The last tests cover
// refilling an existing snapshot and reaching the displayed page through the adapter.
TEST(VideoSnapshot, ShowsTheCellsAndTheHardwareCursorOfTheDisplayedPage) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.put_text(colour_text, 0, 0, "Top", 0x1F);
    machine.put_text(colour_text, 24, 77, "end", 0x4E);
    machine.set_cursor(12, 40);

    const TextScreen screen = machine.adapter.snapshot();

    EXPECT_EQ(screen.cells[0], (TextCell{'T', 0x1F}));
    EXPECT_EQ(screen.cells[2], (TextCell{'p', 0x1F}));
    EXPECT_EQ(screen.cells[24 * 80 + 79], (TextCell{'d', 0x4E}));
    EXPECT_EQ(screen.cursor_row, 12);
    EXPECT_EQ(screen.cursor_column, 40);
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_TRUE(screen.blink_enabled);
    EXPECT_TRUE(screen.display_enabled);
    EXPECT_FALSE(screen.monochrome);
}

TEST(VideoSnapshot, FollowsTheControllerWhenAProgramProgramsItDirectly) {
    VideoMachine machine(display_config(Adapter::cga));
    machine.put_text(colour_text, 1, 0, "second row");
    // Start address one row on, cursor location on cell 85 of memory.
    const std::pair<std::uint8_t, std::uint8_t> writes[] = {
        {0x0C, 0x00}, {0x0D, 80}, {0x0E, 0x00}, {0x0F, 85}};
    // The index written to 3D4h chooses the register that the next write to 3D5h fills, so the
    // order within a pair matters.
    for (const auto& [index, value] : writes) {
        machine.ports.write(0x3D4, index);
        machine.ports.write(0x3D5, value);
    }
    const TextScreen screen = machine.adapter.snapshot();
    // Registers count in cells, not bytes: start 80 makes the second row the top one, and cursor
    // 85 lies 85 - 80 = 5 cells into it, at row 0, column 5.
    EXPECT_EQ(screen.cells[0].character, 's');
    EXPECT_EQ(screen.cursor_row, 0);
    EXPECT_EQ(screen.cursor_column, 5);
}

TEST(VideoSnapshot, APageRunsOnFromTheStartOfMemoryPastItsEnd) {
    VideoMachine machine(display_config(Adapter::cga));
    machine.memory.write8(FarPtr{colour_text, 0x3FFE}, 'e'); // last cell of the CGA's 16K
    machine.memory.write8(FarPtr{colour_text, 0x0000}, 'w');
    machine.ports.write(0x3D4, 0x0C);
    machine.ports.write(0x3D5, 0x1F);
    machine.ports.write(0x3D4, 0x0D);
    machine.ports.write(0x3D5, 0xC0); // start at cell 1FC0h, 64 cells before the end
    const TextScreen screen = machine.adapter.snapshot();
    // The CGA holds 2000h cells. From 1FC0h, cell 63 of the page is 1FFFh at byte 3FFEh, and the
    // next one wraps to cell 0.
    EXPECT_EQ(screen.cells[63].character, 'e');
    EXPECT_EQ(screen.cells[64].character, 'w');
}

TEST(VideoSnapshot, TheCgaModeRegisterBlanksTheDisplayAndSwitchesBlinkOff) {
    VideoMachine machine(display_config(Adapter::cga));
    machine.ports.write(0x3D8, 0x21); // 80-column text, display off, blink
    // Bit 3 of port 3D8h enables the display and bit 5 blinking: 21h has only the second of them,
    // 09h only the first.
    EXPECT_FALSE(machine.adapter.snapshot().display_enabled);
    machine.ports.write(0x3D8, 0x09); // display on, bright backgrounds
    const TextScreen screen = machine.adapter.snapshot();
    EXPECT_TRUE(screen.display_enabled);
    EXPECT_FALSE(screen.blink_enabled);
    // The border is the low four bits of 31h, so 1; the higher bits must not leak into it.
    machine.ports.write(0x3D9, 0x31);
    EXPECT_EQ(machine.adapter.snapshot().border_colour, 0x01);
}

struct BlinkCase {
    Adapter adapter;
    bool toggles;
};

// The CGA's BIOS ignores function 1003h, so blinking stays on there. On the others the call must
// change both the adapter and bit 5 of the BIOS's copy of the mode register.
TEST(VideoSnapshot, BlinkOrIntensityIsSwitchedFromTheEgaOn) {
    const BlinkCase cases[] = {
        {Adapter::cga, false}, {Adapter::ega, true}, {Adapter::vga, true}, {Adapter::mcga, true}};
    for (const BlinkCase& test : cases) {
        SCOPED_TRACE(int(test.adapter));
        VideoMachine machine(display_config(test.adapter));
        machine.video(0x1003, 0x0000);
        EXPECT_EQ(machine.adapter.snapshot().blink_enabled, !test.toggles);
        EXPECT_EQ((machine.data8(bda::crt_mode_register) & 0x20) == 0, test.toggles);
        machine.video(0x1003, 0x0001);
        EXPECT_TRUE(machine.adapter.snapshot().blink_enabled);
    }
}

TEST(VideoSnapshot, TheBorderColourRegisterSetsOnlyTheBorderOnTheVga) {
    VideoMachine machine(display_config(Adapter::vga));
    const TextScreen before = machine.adapter.snapshot();
    machine.ports.write(0x3D8, 0x21); // no CGA mode register here
    machine.ports.write(0x3D9, 0x04);
    // Comparing whole screens catches side effects as well: had 21h been taken as a CGA mode,
    // display_enabled would have turned false.
    TextScreen expected = before;
    expected.border_colour = 0x04;
    EXPECT_EQ(machine.adapter.snapshot(), expected);
}

TEST(VideoSnapshot, MonochromeTextComesFromB000h) {
    VideoMachine machine(display_config(Adapter::mda));
    machine.put_text(monochrome_text, 0, 0, "mono", 0x70);
    machine.put_text(colour_text, 0, 0, "colour");
    const TextScreen screen = machine.adapter.snapshot();
    EXPECT_TRUE(screen.monochrome);
    EXPECT_EQ(screen.cells[0], (TextCell{'m', 0x70}));
}

// One cursor shape set through the BIOS, with the start line in the high byte and the end line in
// the low one, and the register values and visibility expected from it.
struct CursorCase {
    const char* name;
    Adapter adapter;
    std::vector<std::uint16_t> setup; // AX values called first
    std::uint16_t shape;
    bool emulation_off;
    std::uint8_t start_register;
    std::uint8_t end_register;
    bool visible;
};

TEST(VideoSnapshot, CursorShapeIsFittedToTheCellUnlessEmulationIsOff) {
    const CursorCase cases[] = {
        {"VGA underline", Adapter::vga, {}, 0x0607, false, 0x0D, 0x0E, true},
        {"VGA insert block", Adapter::vga, {}, 0x0407, false, 0x08, 0x0E, true},
        {"VGA full block", Adapter::vga, {}, 0x0007, false, 0x00, 0x0E, true},
        {"VGA emulation off", Adapter::vga, {}, 0x0607, true, 0x06, 0x07, true},
        {"VGA 50 rows", Adapter::vga, {0x1202, 0x0003, 0x1112}, 0x0607, false, 0x06, 0x07, true},
        {"EGA underline", Adapter::ega, {}, 0x0607, false, 0x0B, 0x0C, true},
        // The EGA fits the shape to the mode's 14-line cells even with the 8x8 font loaded,
        // which puts the cursor below the cell: hence programs switch emulation off there.
        {"EGA 43 rows", Adapter::ega, {0x1112}, 0x0607, false, 0x0B, 0x0C, false},
        {"EGA 43 rows, emulation off", Adapter::ega, {0x1112}, 0x0607, true, 0x06, 0x07, true},
        {"cursor switched off", Adapter::vga, {}, 0x2607, false, 0x26, 0x07, false},
        {"start below end", Adapter::vga, {}, 0x0706, false, 0x07, 0x06, false},
        {"CGA as given", Adapter::cga, {}, 0x0007, false, 0x00, 0x07, true},
        // Below the 14-line cell of the MDA, as the menu program sets it there.
        {"MDA below the cell", Adapter::mda, {}, 0x1213, false, 0x12, 0x13, false},
    };
    for (const CursorCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter));
        for (const std::uint16_t ax : test.setup) {
            // Function 12h needs BL = 30h to mean the choice of scan lines; the other set-up calls
            // take 0.
            machine.video(ax, ax == 0x1202 ? 0x30 : 0);
        }
        // Bit 0 of this BIOS data byte switches cursor emulation off. It is set only around the
        // shape call and put back afterwards, so the rest of the case runs with the machine's own
        // setting.
        const std::uint16_t information = bda::ega_information;
        const std::uint8_t saved = machine.data8(information);
        if (test.emulation_off) {
            machine.memory.write8(FarPtr{0x40, information}, std::uint8_t(saved | 0x01));
        }
        machine.video(0x0100, 0, test.shape);
        machine.memory.write8(FarPtr{0x40, information}, saved);

        // Registers 0Ah and 0Bh are write-only before the VGA: look at the register file.
        EXPECT_EQ(machine.adapter.crtc().reg(0x0A), test.start_register);
        EXPECT_EQ(machine.adapter.crtc().reg(0x0B), test.end_register);
        EXPECT_EQ(machine.adapter.snapshot().cursor_visible, test.visible);
        // The BIOS reports the shape as it was given.
        EXPECT_EQ(machine.video(0x0300).cx, test.shape);
    }
}

TEST(VideoSnapshot, ReusedScreenMatchesAFreshOne) {
    VideoMachine machine(display_config(Adapter::vga));
    TextScreen reused;
    machine.adapter.snapshot(reused);
    machine.video(0x1202, 0x30);
    // The mode set applies the 400 lines chosen before it and must precede the 8x8 font load. The
    // screen then has 400 / 8 = 50 rows, so the reused cells must grow from 2000 to 4000.
    machine.set_mode(0x03);
    machine.video(0x1112);
    machine.put_text(colour_text, 49, 79, "!");
    machine.adapter.snapshot(reused);
    EXPECT_EQ(reused, machine.adapter.snapshot());
    EXPECT_EQ(reused.cells.back().character, '!');
}

TEST(VideoGeometry, GivesTheDisplayedPageToDrawIntoFromOutside) {
    VideoMachine machine(display_config(Adapter::vga));
    machine.video(0x0501);
    const TextGeometry geometry = machine.adapter.text_geometry();
    EXPECT_EQ(geometry.rows, 25);
    EXPECT_EQ(geometry.columns, 80);
    EXPECT_EQ(geometry.segment, colour_text);
    // Page 1 starts at byte 1000h: a page of 80 x 25 cells needs 4000 bytes and takes up 4096.
    EXPECT_EQ(geometry.page_offset, 0x1000);
    EXPECT_TRUE(geometry.text_mode);

    machine.adapter.set_cell(3, 4, {'*', 0x70});
    EXPECT_EQ(machine.memory.read8(FarPtr{colour_text, 0x1000 + (3 * 80 + 4) * 2}), '*');
    EXPECT_EQ(machine.adapter.cell(3, 4), (TextCell{'*', 0x70}));
    // Outside the screen nothing is written.
    machine.adapter.set_cell(25, 0, {'#', 0x70});
    // Row 25 would fall at 1000h + FA0h, in the unused tail of the page, so a stray write would
    // show here and not on screen.
    EXPECT_EQ(machine.memory.read8(FarPtr{colour_text, 0x1000 + 25 * 160}), ' ');
}

} // namespace
} // namespace pc::test
