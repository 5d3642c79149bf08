// The library start-up and shutdown: the vectors it may take over come back at exit.
#include "library_fixture.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::LibraryOnMachine;

// Checks what start-up and shutdown do to the machine around the library. Shutdown puts two
// interrupt vectors back to their values from before start-up, but leaves them alone if start-up
// never ran. Start-up also gives the terminal the measures of the screen.
constexpr std::uint8_t timer_tick = 0x1C;
constexpr std::uint8_t keyboard_hardware = 0x09;

TEST(LibraryLifecycle, ShutdownGivesBackTheTimerTickAndKeyboardVectors) {
    LibraryOnMachine library;
    // Both vectors are read before start(), since these are the values that must come back.
    const pc::FarPtr tick = library.machine.board().vector(timer_tick);
    const pc::FarPtr keyboard = library.machine.board().vector(keyboard_hardware);
    library.start();
    // As a clock or a keyboard hook of the program would take them over.
    const pc::FarPtr hook = library.program.install_handler([](pc::Registers&) {});
    library.machine.board().set_vector(timer_tick, hook);
    library.machine.board().set_vector(keyboard_hardware, hook);
    library.library.shut_down();
    EXPECT_EQ(library.machine.board().vector(timer_tick), tick);
    EXPECT_EQ(library.machine.board().vector(keyboard_hardware), keyboard);
}

TEST(LibraryLifecycle, ShutdownWithoutStartUpLeavesTheVectors) {
    LibraryOnMachine library;
    const pc::FarPtr hook = library.program.install_handler([](pc::Registers&) {});
    library.machine.board().set_vector(timer_tick, hook);
    // Nothing was saved without a start, so restoring here would overwrite the hook with a
    // meaningless value.
    library.library.shut_down();
    EXPECT_EQ(library.machine.board().vector(timer_tick), hook);
}

TEST(LibraryLifecycle, StartUpHandsTheScreenToTheTerminal) {
    pc::MachineConfig config;
    config.adapter = pc::Adapter::ega;
    LibraryOnMachine library(config);
    library.start();
    const TerminalState& terminal = library.library.terminal().state();
    EXPECT_EQ(terminal.geometry.rows, 25);
    EXPECT_EQ(terminal.geometry.columns, 80);
    // Each cell takes a character and an attribute byte: 80 columns make 160 bytes, and 25 rows
    // make 4000. The last row and column count from 0.
    EXPECT_EQ(terminal.geometry.row_bytes, 160);
    EXPECT_EQ(terminal.screen_bytes, 4000);
    EXPECT_EQ(terminal.last_row, 24);
    EXPECT_EQ(terminal.last_column, 79);
}

} // namespace
} // namespace menulib
