#pragma once
// The menu library and the run time started inside a program that DOS runs on a fresh machine,
// with its own prefix, heap and handles. The test's body runs in the place of the program's
// code, between the run time's start-up and its shutdown.
#include "menu/menu_library.hpp"
#include "pc/board/machine.hpp"
#include "pc/core/control_flow.hpp"
#include "runtime/format.hpp"
#include "runtime/runtime.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace menulib::testing_support {

struct MenuSession {
    guest::ProgramContext& program;
    menu::MenuLibrary& library;
    runtime::Runtime& runtime;

    // The value of an expression, with an error reported by the test.
    runtime::Value evaluate(std::string_view text) {
        try {
            return runtime.evaluate_macro(text);
        } catch (const runtime::RuntimeError& error) {
            ADD_FAILURE() << error.describe();
            return {};
        }
    }
    // What ? shows, without the padding of numbers.
    std::string shown(std::string_view text) {
        const runtime::Value value = evaluate(text);
        const std::string display = runtime::display_text(value);
        const std::size_t first = display.find_first_not_of(' ');
        return value.is_numeric() && first != std::string::npos ? display.substr(first) : display;
    }
};

class MenuInProgram {
  public:
    using Body = std::function<void(MenuSession&)>;
    static constexpr double watchdog_seconds = 60;

    explicit MenuInProgram(pc::MachineConfig config = {}) : machine(std::move(config)) {
        machine.scheduler().schedule(machine.clock().cycles_for_seconds(watchdog_seconds),
                                     [] { throw pc::RunStopped{"the test's watchdog ran out"}; });
    }

    // The program's exit code.
    std::uint8_t run(Body body) {
        return machine.run(std::make_unique<BodyProgram>(std::move(body)), "C:\\WENK\\WENKMENU.EXE",
                           "");
    }

    pc::Machine machine;

  private:
    class BodyProgram final : public guest::Program {
      public:
        explicit BodyProgram(Body body) : body_(std::move(body)) {}
        std::uint8_t run(guest::ProgramContext& context) override {
            menu::MenuLibrary library(context, SnowFreeOutput::no);
            runtime::Runtime runtime(context, library.terminal());
            runtime.start_up(library);
            MenuSession session{context, library, runtime};
            body_(session);
            runtime.shut_down();
            return 0;
        }

      private:
        Body body_;
    };
};

} // namespace menulib::testing_support
