#pragma once
// The menu library started by the run time inside a program that DOS runs on a fresh machine,
// drive C: a temporary host folder, and the library's functions called as the program's code
// calls them: expressions through the run time's interpreter.
#include "menu/menu_library.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/runtime.hpp"
#include "support/runtime_values.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace menulib::testing_support {

class LibrarySession {
  public:
    LibrarySession(pc::Machine& on, runtime::Runtime& run_time) : machine(on), runtime(run_time) {}

    runtime::Value value(std::string_view expression) {
        try {
            return runtime.evaluate_macro(expression);
        } catch (const runtime::RuntimeError& error) {
            ADD_FAILURE() << error.describe();
            return {};
        }
    }
    void run(std::string_view statement) {
        try {
            runtime.interpreter().execute(statement);
        } catch (const runtime::RuntimeError& error) {
            ADD_FAILURE() << error.describe();
        }
    }
    double number(std::string_view expression) {
        const runtime::Value result = value(expression);
        EXPECT_TRUE(result.is_numeric()) << expression;
        return result.is_numeric() ? result.as_numeric().value : -12345;
    }
    std::string text(std::string_view expression) {
        const runtime::Value result = value(expression);
        EXPECT_TRUE(result.is_character()) << expression;
        return result.is_character() ? result.as_character() : "(not a text)";
    }
    // What ? shows of it, without the padding of numbers.
    std::string shown(std::string_view expression) { return wenk_test::shown(runtime, expression); }
    bool truth(std::string_view expression) {
        const runtime::Value result = value(expression);
        EXPECT_TRUE(result.is_logical()) << expression;
        return result.is_logical() && result.as_logical();
    }
    // A key in the BIOS buffer, as if typed (INT 16h 05h).
    void type_key(std::uint16_t key) {
        pc::Registers registers;
        registers.set_ah(0x05);
        registers.cx = key;
        machine.cpu().interrupt(0x16, registers);
    }

    pc::Machine& machine;
    runtime::Runtime& runtime;
};

class FileLibraryTest : public testing::Test {
  protected:
    FileLibraryTest() {
        pc::DriveSpec c;
        c.letter = 'C';
        c.host_folder = c_folder();
        config.drives.push_back(c);
    }

    std::filesystem::path c_folder() const { return folder_.folder("c"); }
    // A further host folder, for another drive.
    std::filesystem::path folder(const std::string& name) const { return folder_.folder(name); }
    pc::DriveSpec& drive_c() { return config.drives.front(); }
    void use_dos(std::uint8_t major, std::uint8_t minor) {
        config.dos_major = major;
        config.dos_minor = minor;
    }

    void write_file(const std::string& name, std::string_view bytes) const {
        folder_.write("c/" + name, bytes);
    }
    std::string read_file(const std::string& name) const { return folder_.read("c/" + name); }

    // Runs the body inside the menu program, after the run time's start-up.
    void on_machine(const std::function<void(LibrarySession&)>& body) {
        pc::Machine machine(config);
        machine.scheduler().schedule(machine.clock().cycles_for_seconds(watchdog_seconds),
                                     [] { throw pc::RunStopped{"the test's watchdog ran out"}; });
        machine.run(std::make_unique<Session>(machine, body), "C:\\WENKMENU.EXE", "");
    }

    pc::MachineConfig config;

  private:
    static constexpr double watchdog_seconds = 600;

    class Session final : public guest::Program {
      public:
        Session(pc::Machine& machine, const std::function<void(LibrarySession&)>& body)
            : machine_(machine), body_(body) {}
        std::uint8_t run(guest::ProgramContext& context) override {
            menu::MenuLibrary library(context, SnowFreeOutput::no);
            runtime::Runtime runtime(context, library.terminal());
            runtime.start_up(library);
            LibrarySession session(machine_, runtime);
            body_(session);
            runtime.shut_down();
            return 0;
        }

      private:
        pc::Machine& machine_;
        const std::function<void(LibrarySession&)>& body_;
    };

    wenk_test::TempFolder folder_;
};

} // namespace menulib::testing_support
