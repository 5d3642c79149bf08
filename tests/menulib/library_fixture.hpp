#pragma once
// The menu library with the run time on a fresh machine, started as the run time starts it, and
// a way to call its functions by name as the program's code does.
#include "menu/menu_library.hpp"
#include "program_fixture.hpp"
#include "runtime/extend.hpp"
#include "runtime/runtime.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace menulib::testing_support {

inline pc::MachineConfig machine_with(pc::Adapter adapter, bool monochrome = false) {
    pc::MachineConfig config;
    config.adapter = adapter;
    config.monochrome = monochrome;
    return config;
}

inline constexpr std::uint16_t heap_segment = 0x4000;
inline constexpr std::uint16_t heap_paragraphs = 0x1000;

class LibraryOnMachine : public ProgramOnMachine {
  public:
    explicit LibraryOnMachine(pc::MachineConfig config = {},
                              SnowFreeOutput snow_free = SnowFreeOutput::no)
        : ProgramOnMachine(std::move(config)), library(program, snow_free),
          runtime(program, library.terminal()) {
        library.bind(runtime.symbols());
    }

    // The run time's start-up steps that concern the library, and a heap for the results that
    // the library builds in the run time's memory.
    void start() {
        runtime.allocator().assign(heap_segment, heap_paragraphs);
        library.terminal().initialise();
        library.terminal().install_ctrl_c_handler();
        library.start_up();
    }

    runtime::Value call_function(std::string_view name,
                                 std::vector<runtime::Value> arguments = {}) {
        const runtime::Function* function = runtime.symbols().lookup(name);
        if (function == nullptr) {
            throw std::invalid_argument("no function " + std::string(name));
        }
        runtime::CallContext call(runtime, std::move(arguments));
        (*function)(call);
        call.complete();
        return call.take_result();
    }
    // A function's numeric result.
    double number(std::string_view name, std::vector<runtime::Value> arguments = {}) {
        const runtime::Value result = call_function(name, std::move(arguments));
        EXPECT_TRUE(result.is_numeric()) << name;
        return result.is_numeric() ? result.as_numeric().value : -12345;
    }

    menu::MenuLibrary library;
    runtime::Runtime runtime;
};

inline runtime::Value integer(std::int64_t value) {
    return runtime::Value::integer(value);
}

} // namespace menulib::testing_support
