#pragma once
// The menu library and the run time started inside a program that DOS runs on a fresh machine,
// with its own prefix, heap and handles. The test's body runs in the place of the program's
// code, between the run time's start-up and its shutdown.
#include "menu/menu_library.hpp"
#include "pc/board/machine.hpp"
#include "pc/core/control_flow.hpp"
#include "runtime/runtime.hpp"
#include "support/runtime_values.hpp"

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
    runtime::Value evaluate(std::string_view text) { return wenk_test::evaluate(runtime, text); }
    // What ? shows, without the padding of numbers.
    std::string shown(std::string_view text) { return wenk_test::shown(runtime, text); }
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
