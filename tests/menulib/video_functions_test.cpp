// The video state and screen mode functions on each adapter.
#include "library_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::integer;
using testing_support::InterruptSpy;
using testing_support::LibraryOnMachine;
using testing_support::machine_with;

// One adapter with the values detection must leave behind. The 16-bit fields are compared with the
// video state and, for colour and segment, with the terminal's copy as well, so 0xFFFF stands for
// "unknown" in code and colour.
struct AdapterCase {
    const char* what;
    pc::Adapter adapter;
    bool monochrome;
    std::uint16_t code;
    std::uint16_t colour;
    std::uint16_t segment;
    int montype; // 0: not settled
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AdapterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AdapterCase& c, std::ostream* out) {
    *out << c.what;
}

class AdapterDetection : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterDetection, RecognisesTheAdapterAndItsDisplay) {
    const AdapterCase& c = GetParam();
    LibraryOnMachine library(machine_with(c.adapter, c.monochrome));
    library.start();
    // The segment and the colour flag are kept twice, in the video state and in the terminal's
    // state. Both are checked after start(), because a change that fills only one of them would
    // leave the two disagreeing about where the screen is.
    const VideoState& state = library.library.video().state();
    EXPECT_EQ(state.adapter, c.code) << c.what;
    EXPECT_EQ(state.colour, c.colour) << c.what;
    EXPECT_EQ(state.video_segment, c.segment) << c.what;
    EXPECT_EQ(library.library.terminal().state().video_segment, c.segment) << c.what;
    EXPECT_EQ(library.library.terminal().state().colour_flag, c.colour) << c.what;
    EXPECT_EQ(library.number("MAXROW"), 24) << c.what;
    EXPECT_EQ(library.number("MAXCOL"), 79) << c.what;
    // Zero skips the check, as for the colour EGA. The marker cannot be -1, since that is the real
    // MONTYPE of an adapter that is not recognised.
    if (c.montype != 0) {
        EXPECT_EQ(library.number("MONTYPE"), c.montype) << c.what;
    }
}

// The EGA on a monochrome display expects the same values as the MDA row: code 0, colour 0,
// segment B000h, MONTYPE 1. The unrecognised adapter has no code or colour, yet still gets segment
// B800h, so screen writes have somewhere to go.
INSTANTIATE_TEST_SUITE_P(
    EveryAdapter, AdapterDetection,
    testing::Values(
        AdapterCase{"MDA", pc::Adapter::mda, true, 0, 0, 0xB000, 1},
        AdapterCase{"CGA, found by its CRT controller", pc::Adapter::cga, false, 1, 1, 0xB800, 2},
        AdapterCase{"EGA, found by function 12h", pc::Adapter::ega, false, 2, 1, 0xB800, 0},
        // Only function 1A00h could tell it from an MDA, and an EGA BIOS lacks it.
        AdapterCase{"EGA on a monochrome display", pc::Adapter::ega, true, 0, 0, 0xB000, 1},
        AdapterCase{"VGA", pc::Adapter::vga, false, 3, 1, 0xB800, 8},
        AdapterCase{"VGA on a monochrome display", pc::Adapter::vga, true, 3, 0, 0xB000, 7},
        AdapterCase{"MCGA on a monochrome display", pc::Adapter::mcga, true, 4, 0, 0xB000, 11},
        AdapterCase{"not recognised", pc::Adapter::none, false, 0xFFFF, 0xFFFF, 0xB800, -1}));

// Kept out of the table because AdapterCase holds a single MONTYPE, while either 10 or 12 is
// accepted here.
TEST(AdapterDetectionMcga, ReportsAColourDisplayCode) {
    LibraryOnMachine library(machine_with(pc::Adapter::mcga));
    library.start();
    EXPECT_EQ(library.library.video().state().adapter, 4);
    EXPECT_EQ(library.library.video().state().colour, 1);
    const double montype = library.number("MONTYPE");
    EXPECT_TRUE(montype == 10 || montype == 12) << montype;
}

// The interrupt 10h calls of a mode change (AX, and BL where the function takes it), up to the
// video state initialisation that follows.
std::vector<std::pair<std::uint16_t, std::uint8_t>> mode_calls(const InterruptSpy& video) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> calls;
    for (const auto& call : video.calls) {
        // AX 1A00h is taken as the start of the initialisation, so that call and all after it are
        // dropped. A mode change that itself issued 1A00h would be cut short here.
        if (call.registers.ax == 0x1A00) {
            break;
        }
        // BL selects a subfunction or font block only for functions 11h and 12h. For the others it
        // is whatever the caller left there, so it is recorded as 0: a plain mode set gives
        // {0x0003, 0} for any BL.
        const bool uses_bl = call.registers.ah() == 0x12 || call.registers.ah() == 0x11;
        calls.emplace_back(call.registers.ax, uses_bl ? call.registers.bl() : std::uint8_t(0));
    }
    return calls;
}

using Calls = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

// A requested mode and its outcome. The rows field is a count, so 43 rows means a MAXROW of 42,
// and getmode can differ from the request: 50 rows on a VGA reports 3.
struct ModeCase {
    const char* what;
    pc::Adapter adapter;
    int request;
    Calls calls; // empty: refused
    int rows;
    int getmode;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.what;
}

class SetMode : public testing::TestWithParam<ModeCase> {};

TEST_P(SetMode, SwitchesRowsThroughTheBios) {
    const ModeCase& c = GetParam();
    LibraryOnMachine library(machine_with(c.adapter));
    library.start();
    // The spy goes in after start(), so the calls made while the library detects the adapter are
    // not counted as part of the mode change.
    InterruptSpy video(library, 0x10);
    EXPECT_TRUE(library.call_function("SETMODE", {integer(c.request)}).is_nil());
    // Whole lists are compared, so the order of the BIOS calls matters as much as their values.
    EXPECT_EQ(mode_calls(video), c.calls) << c.what;
    // mode_calls() also returns an empty list when the first call is 1A00h. Only the raw list
    // shows that a refused request did not even rerun the initialisation.
    if (c.calls.empty()) {
        EXPECT_TRUE(video.calls.empty()) << c.what << ": a refused change calls nothing at all";
    }
    EXPECT_EQ(library.number("MAXROW"), c.rows - 1) << c.what;
    EXPECT_EQ(library.library.video().state().rows, c.rows) << c.what;
    EXPECT_EQ(library.number("GETMODE"), c.getmode) << c.what;
}

const Calls mode_3{{0x0003, 0}};
// Each pair is AX and BL. The scan line count is chosen before the mode set because it takes
// effect with the next one; the 8-line font is loaded afterwards, since a mode set reloads the
// default font. 350 lines / 8 gives 43 whole rows, and 400 / 8 gives 50. The EGA list lacks the
// first call and is otherwise the same.
const Calls vga_43{{0x1201, 0x30}, {0x0003, 0}, {0x1112, 0x00}, {0x1200, 0x20}};
const Calls ega_43{{0x0003, 0}, {0x1112, 0x00}, {0x1200, 0x20}};
const Calls vga_50{{0x1202, 0x30}, {0x0003, 0}, {0x1112, 0x00}};

// Refused requests expect the 25 rows and mode 3 the machine started with. In the last case 256 +
// 3 is 0x0103, whose low byte 3 selects the plain 25-row mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, SetMode,
    testing::Values(
        ModeCase{"VGA 25 rows", pc::Adapter::vga, 3, mode_3, 25, 3},
        ModeCase{"VGA 43 rows", pc::Adapter::vga, 43, vga_43, 43, 43},
        ModeCase{"VGA 50 rows reports mode 3", pc::Adapter::vga, 50, vga_50, 50, 3},
        ModeCase{"EGA 43 rows keeps its scan lines", pc::Adapter::ega, 43, ega_43, 43, 43},
        ModeCase{"EGA has no 50 rows", pc::Adapter::ega, 50, {}, 25, 3},
        ModeCase{"EGA 25 rows", pc::Adapter::ega, 3, mode_3, 25, 3},
        ModeCase{"CGA has no 43 rows", pc::Adapter::cga, 43, {}, 25, 3},
        ModeCase{"unknown adapter takes the VGA way", pc::Adapter::none, 43, vga_43, 43, 43},
        ModeCase{"only the low byte counts", pc::Adapter::vga, 256 + 3, mode_3, 25, 3}));

TEST(SetModeOnMda, DoesNothingAtAll) {
    LibraryOnMachine library(machine_with(pc::Adapter::mda, true));
    library.start();
    InterruptSpy video(library, 0x10);
    library.call_function("SETMODE", {integer(3)});
    EXPECT_TRUE(video.calls.empty());
    EXPECT_EQ(library.number("GETMODE"), 7);
}

// Unlike the refused row counts above, this asks for a plain mode number. Only the result is
// checked, not which BIOS calls were made.
TEST(SetModeWithAModeTheAdapterLacks, LeavesTheScreenAsItWas) {
    LibraryOnMachine library(machine_with(pc::Adapter::cga));
    library.start();
    library.call_function("SETMODE", {integer(7)});
    EXPECT_EQ(library.number("GETMODE"), 3);
    EXPECT_EQ(library.number("MAXROW"), 24);
    EXPECT_EQ(library.number("MAXCOL"), 79);
}

TEST(SetModeGeometry, FollowsTheNewMode) {
    LibraryOnMachine library(machine_with(pc::Adapter::vga));
    library.start();
    // The reference is read again after each SETMODE, so the test relies on state() giving access
    // to the live state and not to a copy.
    const VideoState& state = library.library.video().state();
    EXPECT_EQ(state.mouse_cell_width, 8);
    library.call_function("SETMODE", {integer(1)});
    EXPECT_EQ(library.number("MAXCOL"), 39);
    // 40 columns of a character and an attribute byte make 80 bytes. The mouse cell doubles to 16
    // so that 40 cells span the same 640 units as 80 cells of 8.
    EXPECT_EQ(state.row_bytes, 80);
    EXPECT_EQ(state.mouse_cell_width, 16) << "40 columns";
    library.call_function("SETMODE", {integer(50)});
    // 50 rows x 80 columns x 2 bytes is 8000.
    EXPECT_EQ(state.screen_bytes, 8000);
    EXPECT_EQ(state.mouse_cell_width, 8) << "50 rows are not yet very tall";
    EXPECT_EQ(library.library.terminal().state().geometry.rows, 50);
}

TEST(CursorShape, MdaGetsLinesBelowItsCell) {
    LibraryOnMachine library(machine_with(pc::Adapter::mda, true));
    library.start();
    InterruptSpy video(library, 0x10);
    library.call_function("__VINIT");
    const auto shapes = video.with_function(0x01);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.front().registers.cx, 0x1213);
    // The mask drops bit 0x2000, the one that hides the cursor, so the comparison is about the
    // lines alone.
    EXPECT_EQ(library.library.terminal().state().cursor_shape & 0xDFFF, 0x1213);
}

TEST(CursorShape, EgaWithOtherThan25RowsSwitchesCursorEmulationOffAroundTheCall) {
    LibraryOnMachine library(machine_with(pc::Adapter::ega));
    library.start();
    const std::uint8_t before = library.memory().read8(pc::FarPtr{0x40, 0x87});
    // The third argument makes the spy record the BIOS data byte 40:87h with each call. Bit 0 of
    // that byte set means cursor emulation is off.
    InterruptSpy video(library, 0x10, 0x87);
    library.call_function("SETMODE", {integer(43)});
    const auto shapes = video.with_function(0x01);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.front().registers.cx, 0x0600);
    for (const auto& shape : shapes) {
        EXPECT_EQ(shape.bda_byte & 0x01, 0x01) << "emulation off during the call";
    }
    // Only bit 0 is compared, because the mode change may alter other bits of the byte.
    EXPECT_EQ(library.memory().read8(pc::FarPtr{0x40, 0x87}) & 0x01, before & 0x01)
        << "and put back after it";
}

TEST(CursorShape, VgaKeepsCursorEmulation) {
    LibraryOnMachine library(machine_with(pc::Adapter::vga));
    library.start();
    InterruptSpy video(library, 0x10, 0x87);
    library.call_function("SETMODE", {integer(50)});
    const auto shapes = video.with_function(0x01);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.front().registers.cx, 0x0607);
    EXPECT_EQ(shapes.front().bda_byte & 0x01, 0);
}

TEST(CursorFunctions, HideAndShowTheCursorThroughItsStartLine) {
    LibraryOnMachine library;
    library.start();
    EXPECT_TRUE(library.call_function("CSROFF").is_nil());
    EXPECT_FALSE(library.library.terminal().cursor_visible());
    pc::Registers read;
    read.set_ah(0x03);
    EXPECT_EQ(library.call(0x10, read).cx, 0x2607);
    library.call_function("CSRON");
    EXPECT_TRUE(library.library.terminal().cursor_visible());
    EXPECT_EQ(library.call(0x10, read).cx, 0x0607);
}

TEST(Enhanced, TakesAnAttributeByteOnlyFromExactlyOneArgument) {
    LibraryOnMachine library;
    library.start();
    EXPECT_EQ(library.number("ENHANCED"), 0x70);
    EXPECT_EQ(library.number("ENHANCED", {integer(0x8F)}), 0x8F) << "unmapped, blink bit too";
    // With two arguments the call only reports, so 0x1E is ignored and the earlier 0x8F comes
    // back.
    EXPECT_EQ(library.number("ENHANCED", {integer(0x1E), integer(1)}), 0x8F);
    EXPECT_EQ(library.number("ENHANCED", {integer(0x1E)}), 0x1E);
    EXPECT_EQ(library.number("ENHANCED"), 0x1E);
    EXPECT_EQ(library.library.terminal().state().attribute, 0x07)
        << "the standard colour is current again";
}

TEST(VideoStateInitialisation, ReadsTheKeysTypedAheadAndFindsTheEnhancedKeyboard) {
    LibraryOnMachine library;
    library.start();
    for (const char key : {'a', 'b', 'c'}) {
        pc::Registers store;
        store.set_ah(0x05);
        // Function 05h stores CX as a key, scan code high and character low, so 'a' becomes
        // 0x1E61. The three keys share one scan code, which does not matter since they are only
        // there to be thrown away.
        store.cx = std::uint16_t(0x1E00 | key);
        library.call(0x16, store);
    }
    library.call_function("__VINIT");
    pc::Registers status;
    status.set_ah(0x01);
    // Function 01h sets the zero flag when no key is waiting.
    EXPECT_TRUE(library.call(0x16, status).zero()) << "the keys typed ahead are gone";
    EXPECT_EQ(library.library.video().state().enhanced_keyboard, 1);
    EXPECT_TRUE(library.library.terminal().key_state().enhanced_keyboard);
}

TEST(VideoStateInitialisation, AnOlderKeyboardIsReadThroughDos) {
    pc::MachineConfig config;
    config.enhanced_keyboard = false;
    LibraryOnMachine library(config);
    library.start();
    EXPECT_EQ(library.library.video().state().enhanced_keyboard, 0);
    EXPECT_FALSE(library.library.terminal().key_state().enhanced_keyboard);
}

TEST(VideoInit, HomesAndShowsTheCursor) {
    LibraryOnMachine library;
    library.start();
    // The cursor is moved and hidden first; otherwise the checks would pass even if __VINIT did
    // nothing.
    library.library.terminal().set_cursor(10, 10);
    library.call_function("CSROFF");
    library.call_function("__VINIT");
    EXPECT_EQ(library.library.terminal().get_cursor(), 0);
    EXPECT_TRUE(library.library.terminal().cursor_visible());
}

} // namespace
} // namespace menulib
