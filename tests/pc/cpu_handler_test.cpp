// Routines written in C++ behind interrupt vectors: what they capture lives as long as they are
// installed, and a routine that removes itself while it runs finishes with what it captured.
#include "core_board.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pc::testing {
namespace {

constexpr std::uint8_t test_vector = 0x60;
constexpr FarPtr stub_at{0x2000, 0x0010};

class CpuHandlerTest : public ::testing::Test {
  protected:
    CoreBoard core{MachineConfig{}, ProcessorClass::i80286, 8'000'000};
    Registers registers;
};

TEST_F(CpuHandlerTest, WhatAHandlerCapturesIsReleasedWhenItIsRemoved) {
    const auto shared = std::make_shared<int>(0);
    const std::string label(64, 'x'); // too large to be kept inside the handler
    core.board.set_vector_handler(test_vector, stub_at, [shared, label](Registers& r) {
        r.ax = std::uint16_t(label.size() + std::size_t(*shared));
    });
    core.cpu.interrupt(test_vector, registers);
    EXPECT_EQ(registers.ax, 64);
    EXPECT_EQ(shared.use_count(), 2);
    core.cpu.remove_handler(stub_at);
    EXPECT_EQ(shared.use_count(), 1);
    registers.ax = 0;
    core.cpu.interrupt(test_vector, registers); // an IRET is left at the stub
    EXPECT_EQ(registers.ax, 0);
}

TEST_F(CpuHandlerTest, AHandlerThatRemovesItselfFinishesWithWhatItCaptured) {
    Cpu& cpu = core.cpu;
    const std::string large(64, 'y');
    int small_runs = 0;
    core.board.set_vector_handler(test_vector, stub_at, [&cpu, large](Registers& r) {
        cpu.remove_handler(stub_at);
        r.ax = std::uint16_t(large.size());
    });
    core.cpu.interrupt(test_vector, registers);
    EXPECT_EQ(registers.ax, 64);

    core.board.set_vector_handler(test_vector, stub_at, [&cpu, &small_runs](Registers&) {
        cpu.remove_handler(stub_at);
        ++small_runs;
    });
    core.cpu.interrupt(test_vector, registers);
    core.cpu.interrupt(test_vector, registers);
    EXPECT_EQ(small_runs, 1);
}

} // namespace
} // namespace pc::testing

namespace pc::testing {
namespace {

// DOS runs a child program from inside its own INT 21h routine, and the child installs routines
// of its own: the running routine's captures must not move meanwhile.
TEST(CpuHandlerGrowth, ARunningHandlerKeepsItsCapturesWhileOthersAreInstalled) {
    CoreBoard core{MachineConfig{}, ProcessorClass::i80386, 33'000'000};
    Cpu& cpu = core.cpu;
    int inside = 0;
    const int marker = 1234;
    core.board.set_vector_handler(test_vector, stub_at, [&cpu, &inside, marker](Registers&) {
        for (std::uint16_t i = 0; i < 600; ++i) {
            cpu.install_handler(FarPtr{0x3000, std::uint16_t(i * 8)}, [](Registers&) {});
        }
        inside = marker; // a capture read after the table has grown
    });
    Registers registers;
    cpu.interrupt(test_vector, registers);
    EXPECT_EQ(inside, marker);
}

} // namespace
} // namespace pc::testing
