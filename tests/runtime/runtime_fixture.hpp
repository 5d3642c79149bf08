#pragma once
// A run time on a real processor and memory, with the DOS stand-in and the fake terminal, and a
// library that binds what a test gives it.
#include "fake_dos.hpp"
#include "fake_terminal.hpp"
#include "runtime/format.hpp"
#include "runtime/runtime.hpp"
#include "support/runtime_values.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace runtime_test {

inline constexpr std::uint32_t test_mhz = 33'000'000;

class TestLibrary final : public runtime::Library {
  public:
    explicit TestLibrary(std::vector<std::string>& log) : log_(log) {}

    void bind(runtime::SymbolTable& symbols) override {
        log_.push_back("bind library");
        for (const auto& [name, function] : functions) {
            symbols.bind(name, function, runtime::Binding::library);
        }
    }
    void start_up() override { log_.push_back("library start-up"); }
    void shut_down() override { log_.push_back("library shutdown"); }

    std::vector<std::pair<std::string, runtime::Function>> functions;

  private:
    std::vector<std::string>& log_;
};

class RuntimeFixture : public ::testing::Test {
  protected:
    // Evaluates a text, with errors reported by the test.
    runtime::Value evaluate(std::string_view text) { return wenk_test::evaluate(runtime, text); }
    // What ? would show, without the padding of numbers.
    std::string shown(std::string_view text) { return wenk_test::shown(runtime, text); }
    void start() { runtime.start_up(library); }

    pc::Memory memory;
    pc::Clock clock{test_mhz};
    pc::Scheduler scheduler;
    pc::InterruptController pic;
    pc::PortBus ports;
    pc::Cpu cpu{memory, clock, scheduler, pic, ports, pc::ProcessorClass::i80386};
    FakeDos dos{cpu};
    guest::ProgramContext program{cpu, psp_segment, {std::uint16_t(psp_segment + 0x10), 0}, 1024};
    std::vector<std::string> log;
    FakeTerminal terminal{memory, log};
    TestLibrary library{log};
    runtime::Runtime runtime{program, terminal};
};

// A fixture whose run time has started.
class StartedRuntime : public RuntimeFixture {
  protected:
    void SetUp() override { start(); }
};

} // namespace runtime_test
