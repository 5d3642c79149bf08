#pragma once
// A started run time on a real processor and memory with the DOS stand-in, whose terminal is a
// screen of cells with keys typed by the test.
#include "../fake_dos.hpp"
#include "runtime/runtime.hpp"
#include "screen_terminal.hpp"
#include "support/runtime_values.hpp"

#include <gtest/gtest.h>

namespace runtime_test {

class NoFunctions final : public runtime::Library {
  public:
    void bind(runtime::SymbolTable&) override {}
    void start_up() override {}
    void shut_down() override {}
};

class FormsFixture : public ::testing::Test {
  protected:
    void SetUp() override { runtime.start_up(library); }
    runtime::Value evaluate(std::string_view text) { return wenk_test::evaluate(runtime, text); }

    pc::Memory memory;
    pc::Clock clock{33'000'000};
    pc::Scheduler scheduler;
    pc::InterruptController pic;
    pc::PortBus ports;
    pc::Cpu cpu{memory, clock, scheduler, pic, ports, pc::ProcessorClass::i80386};
    FakeDos dos{cpu};
    guest::ProgramContext program{cpu, psp_segment, {std::uint16_t(psp_segment + 0x10), 0}, 1024};
    ScreenTerminal screen{memory};
    NoFunctions library;
    runtime::Runtime runtime{program, screen};
};

} // namespace runtime_test
