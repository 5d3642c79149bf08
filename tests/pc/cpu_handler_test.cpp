// Routines written in C++ behind interrupt vectors: what they capture lives as long as they are
// installed, a routine that removes itself while it runs finishes with what it captured, every
// call follows the vector and the stub as they are at that moment, and requests that come while
// a routine runs are taken when it returns.
#include "core_board.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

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

// Each step changes what the vector leads to, as a program or DOS may, and the next call must
// see it, however often the vector was called before.
TEST_F(CpuHandlerTest, EveryCallFollowsTheVectorAndTheStubAsTheyAreNow) {
    constexpr FarPtr other_stub{0x2000, 0x0020};
    const auto answering = [](std::uint16_t answer) {
        return [answer](Registers& r) { r.ax = answer; };
    };
    Cpu& cpu = core.cpu;
    Memory& memory = core.memory;
    core.board.set_vector_handler(test_vector, stub_at, answering(1));
    cpu.install_handler(other_stub, answering(2));
    const struct Step {
        const char* change;
        std::function<void()> make;
        std::uint16_t answer; // 0: nothing ran
    } steps[] = {
        {"none, first call", [] {}, 1},
        {"none, called again", [] {}, 1},
        {"vector's offset written in memory",
         [&] { cpu.poke16(0, test_vector * 4, other_stub.offset); }, 2},
        {"vector written as another segment:offset of the same stub",
         [&] {
             core.board.set_vector(test_vector, FarPtr{0x2001, 0x0010});
         },
         2},
        {"vector set back", [&] { core.board.set_vector(test_vector, stub_at); }, 1},
        {"stub's first byte overwritten", [&] { cpu.poke8(stub_at.segment, stub_at.offset, 0x90); },
         0},
        {"stub's first byte put back",
         [&] { cpu.poke8(stub_at.segment, stub_at.offset, memory.read8(other_stub)); }, 1},
        {"stub's index made the other handler's",
         [&] {
             cpu.poke16(stub_at.segment, stub_at.offset + 2, memory.read16(other_stub.plus(2)));
         },
         0},
        {"handler removed, another installed at the same address",
         [&] {
             cpu.remove_handler(stub_at);
             cpu.install_handler(stub_at, answering(3));
         },
         3},
        {"another installed over the live one's stub",
         [&] { cpu.install_handler(stub_at, answering(4)); }, 4},
    };
    for (const Step& step : steps) {
        step.make();
        registers.ax = 0;
        cpu.interrupt(test_vector, registers);
        EXPECT_EQ(registers.ax, step.answer) << step.change;
    }
}

// IRQ 3's vector, and a line of the master controller that nothing else raises.
constexpr std::uint8_t request_vector = 0x0B;
constexpr std::uint8_t request_line = 3;
constexpr std::uint8_t request_masked = 1 << request_line;

class CpuRequestTest : public CpuHandlerTest {
  protected:
    CpuRequestTest() {
        core.board.set_vector_handler(request_vector, FarPtr{0x2000, 0x0030},
                                      [this](Registers&) { ++delivered; });
    }
    // Calls a routine that does `work` inside, with interrupts disabled as INT leaves them.
    void call_doing(std::function<void()> work) {
        core.board.set_vector_handler(test_vector, stub_at, [work](Registers&) { work(); });
        core.cpu.interrupt(test_vector, registers);
    }
    // The next thing the program does that costs time.
    void go_on() { core.cpu.peek8(0, 0); }

    int delivered = 0;
};

TEST_F(CpuRequestTest, ARequestThatCameWhileARoutineRanIsTakenWhenItReturns) {
    call_doing([this] {
        core.pic.raise(request_line);
        go_on();
        EXPECT_EQ(delivered, 0) << "the routine runs with interrupts disabled";
    });
    go_on();
    EXPECT_EQ(delivered, 1);
}

// A masked request waits through any number of calls, until a routine unmasks it.
TEST_F(CpuRequestTest, AMaskedRequestIsTakenAfterTheRoutineThatUnmasksIt) {
    core.pic.set_master_mask(request_masked);
    core.pic.raise(request_line);
    call_doing([] {});
    call_doing([] {});
    go_on();
    EXPECT_EQ(delivered, 0);
    call_doing([this] { core.pic.set_master_mask(0); });
    go_on();
    EXPECT_EQ(delivered, 1);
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
