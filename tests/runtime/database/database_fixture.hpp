#pragma once
// The run time on a machine of its own with drive C: a folder of the test's own, so that every
// table and index goes through the emulated DOS to host files the test can read back.
#include "../fake_terminal.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/database/workspace.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"
#include "support/runtime_values.hpp"
#include "support/temp_folder.hpp"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace database_test {

class NoLibrary final : public runtime::Library {
  public:
    void bind(runtime::SymbolTable&) override {}
    void start_up() override {}
    void shut_down() override {}
};

// Runs the test's body as the program, between the run time's start-up and its shutdown.
class BodyProgram final : public guest::Program {
  public:
    BodyProgram(pc::Memory& memory, std::function<void(runtime::Runtime&)> body,
                std::string* output = nullptr)
        : memory_(memory), body_(std::move(body)), output_(output) {}

    std::uint8_t run(guest::ProgramContext& context) override {
        std::vector<std::string> log;
        runtime_test::FakeTerminal terminal(memory_, log);
        runtime::Runtime runtime(context, terminal);
        NoLibrary library;
        runtime.start_up(library);
        try {
            body_(runtime);
        } catch (const runtime::RuntimeError& error) {
            ADD_FAILURE() << error.describe();
        }
        runtime.shut_down();
        if (output_ != nullptr) {
            *output_ = terminal.text();
        }
        return 0;
    }

  private:
    pc::Memory& memory_;
    std::function<void(runtime::Runtime&)> body_;
    std::string* output_;
};

inline pc::MachineConfig machine_on(const std::filesystem::path& folder) {
    pc::MachineConfig config;
    config.dos_major = 3;
    config.dos_minor = 30;
    config.fast_disks = true;
    pc::DriveSpec drive;
    drive.letter = 'C';
    drive.host_folder = folder;
    config.drives = {drive};
    return config;
}

class DatabaseTest : public ::testing::Test {
  protected:
    void on_machine(std::function<void(runtime::Runtime&)> body) {
        pc::Machine machine(machine_on(folder()));
        machine.run(std::make_unique<BodyProgram>(machine.memory(), std::move(body)),
                    "C:\\WENKMENU.EXE", "");
    }
    const std::filesystem::path& folder() const { return scratch.path(); }

    // What a program of the language shows, its words separated by single blanks, with its
    // exit code.
    std::pair<std::string, int> program_output(const std::string& source) {
        std::string output;
        int code = -1;
        pc::Machine machine(machine_on(folder()));
        machine.run(std::make_unique<BodyProgram>(
                        machine.memory(),
                        [&](runtime::Runtime& runtime) { code = runtime.run_script(source); },
                        &output),
                    "C:\\WENKMENU.EXE", "");
        std::string words;
        std::istringstream stream(output);
        for (std::string word; stream >> word;) {
            words += (words.empty() ? "" : " ") + word;
        }
        return {words, code};
    }

    // Each line run as a script line; an error fails the test.
    static void run(runtime::Runtime& runtime, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            try {
                runtime.interpreter().execute(line);
            } catch (const runtime::RuntimeError& error) {
                ADD_FAILURE() << error.describe() << " in " << line;
                return;
            }
        }
    }
    // The message of the error the line ends in, empty when it ends in none.
    static std::string error_of(runtime::Runtime& runtime, const std::string& line) {
        try {
            runtime.interpreter().execute(line);
        } catch (const runtime::RuntimeError& error) {
            return error.message;
        }
        return {};
    }
    static std::string shown(runtime::Runtime& runtime, std::string_view text) {
        return wenk_test::shown(runtime, text);
    }

    const wenk_test::TempFolder scratch;
};

// A small table most tests start from: NAME C(10), AGE N(3), BORN D, MEMBER L.
inline const std::vector<std::string> people_table = {
    "DBCREATE('C:\\PEOPLE', {{'NAME','C',10,0},{'AGE','N',3,0},{'BORN','D',8,0},"
    "{'MEMBER','L',1,0}})",
    "DBUSEAREA(.T.,, 'C:\\PEOPLE')",
};

// Appends a person with a name and an age.
inline std::string append_person(std::string_view name, int age) {
    return "(DBAPPEND(), FIELDPUT(1, '" + std::string(name) + "'), FIELDPUT(2, " +
           std::to_string(age) + "))";
}

// A case's name as a test's name: its letters and digits, the rest underscores.
struct CaseName {
    template <typename Info> std::string operator()(const Info& test) const {
        std::string name = test.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};

} // namespace database_test
