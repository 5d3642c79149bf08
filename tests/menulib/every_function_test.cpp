// Every function the run time and the library bind, called by name with each kind of argument
// on a machine driven by a key script with a tick limit. Whatever is bound takes part: a new
// function family joins by being bound. A library function gives a neutral result and raises
// no run-time error of its own (a text it hands to the host's macro evaluation fails there, as
// the host's error); a built-in gives a result or a clear run-time error; nothing crashes, and
// the sanitizers stop the test at any report. COLDBOOT ends the run as a cold reset.
#include "frontend/headless_driver.hpp"
#include "menu/menu_library.hpp"
#include "menu/menu_program.hpp"
#include "runtime/runtime.hpp"
#include "support/program_of.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

using Bound = std::pair<std::string, runtime::Binding>;

constexpr std::string_view menu_path = "C:\\WENK\\WENKMENU.EXE";
// Enough for any call that waits for keys to take those of the script and time out.
constexpr std::uint64_t tick_limit = 120;
constexpr std::string_view keys = "<Enter><Esc>ab<F1><Enter><Esc>";
constexpr int most_arguments = 7;

// What the menu program binds: the run time's built-ins and every table of the library.
std::vector<Bound> bound_functions() {
    std::vector<Bound> bound;
    pc::Machine machine(pc::MachineConfig{});
    machine.run(
        wenk_test::program_of([&](guest::ProgramContext& context) {
            menu::MenuLibrary library(context, menulib::SnowFreeOutput::no);
            runtime::Runtime runtime(context, library.terminal());
            library.bind(runtime.symbols());
            for (const auto binding : {runtime::Binding::builtin, runtime::Binding::library}) {
                for (std::string& name : runtime.symbols().names(binding)) {
                    bound.emplace_back(std::move(name), binding);
                }
            }
            return std::uint8_t(0);
        }),
        menu_path, "");
    return bound;
}

struct ArgumentKind {
    std::string_view name;
    std::string_view text; // one argument, given in every place
};

constexpr ArgumentKind argument_kinds[] = {
    {"none", ""},
    {"nil", "NIL"},
    {"zero", "0"},
    {"negative", "-1"},
    {"below_a_long", "-2147483649"},
    {"huge", "10 ** 300"},
    {"fraction", "2.5"},
    {"not_a_number", "nan"},
    {"infinity", "inf"},
    {"minus_infinity", "-inf"},
    {"logical", ".T."},
    {"empty_text", "''"},
    {"long_text", "long"},
    {"empty_array", "{}"},
    {"nested_array", "{1, 'a', {2, .F.}}"},
    {"text_by_reference", "@text"},
    {"number_by_reference", "@number"},
};

// The call stands on the script's sixth line, after the five that make the arguments' values.
constexpr int call_line = 6;

// The values the arguments are made of, then the call, then a line that shows it came back.
std::string script_calling(const std::string& name, const ArgumentKind& kind) {
    std::string arguments;
    for (int i = 0; !kind.text.empty() && i < most_arguments; ++i) {
        arguments += (i == 0 ? "" : ", ") + std::string(kind.text);
    }
    return "nan := (-1) ** 0.5\r\n"
           "inf := 10 ** 400\r\n"
           "long := REPLICATE('x', 65000)\r\n"
           "text := 'text'\r\n"
           "number := 7\r\n"
           "result := " +
           name + "(" + arguments +
           ")\r\n"
           "? 'CAME BACK'\r\n";
}

struct CallOutcome {
    frontend::RunOutcome run;
    std::string screen; // row after row, each as wide as the screen

    // The run time shows an error with the text it arose in and the script's line: a text the
    // call line gave a function to evaluate (READS's validation) names that text, the call line
    // itself ends with the call's ')'.
    bool error_names_the_call() const {
        return screen.find(") (line " + std::to_string(call_line) + ")") != std::string::npos;
    }
};

CallOutcome call(const std::string& script) {
    const wenk_test::TempFolder scratch;
    frontend::RunOptions options;
    options.driver.headless = true;
    options.driver.screen_file = scratch.path() / "screen.json";
    options.machine.max_ticks = tick_limit;
    pc::DriveSpec drive_c;
    drive_c.letter = 'C';
    drive_c.host_folder = scratch.folder("c");
    options.machine.drives.push_back(drive_c);
    options.machine.current_drive = 'C';
    CallOutcome outcome;
    outcome.run = frontend::run_headless(
        options, frontend::parse_key_script(keys),
        std::make_unique<menu::MenuProgram>(menu::MenuOptions{.script = script}), menu_path,
        " CALLS.PRG");
    std::ifstream screen_file(*options.driver.screen_file);
    const nlohmann::json screen = nlohmann::json::parse(screen_file);
    for (const auto& row : screen.at("rows")) {
        outcome.screen += row.get<std::string>();
    }
    return outcome;
}

// Functions that restart the machine, and how.
bool restarts_cold(const std::string& name) {
    return name == "COLDBOOT";
}

class EveryFunction : public testing::TestWithParam<Bound> {};

TEST_P(EveryFunction, TakesEveryKindOfArgument) {
    const auto& [name, binding] = GetParam();
    for (const ArgumentKind& kind : argument_kinds) {
        SCOPED_TRACE(name + " with " + std::string(kind.name));
        const CallOutcome outcome = call(script_calling(name, kind));
        EXPECT_NE(outcome.run.stop_reason, "internal error") << outcome.run.message;
        if (restarts_cold(name)) {
            EXPECT_EQ(outcome.run.stop_reason, "cold reset");
            continue;
        }
        EXPECT_NE(outcome.run.stop_reason, "cold reset");
        EXPECT_NE(outcome.run.stop_reason, "warm reset");
        const bool ended_in_error = outcome.run.exit_code == 1;
        if (binding == runtime::Binding::library) {
            // What a function leaves to the host's macro evaluation is the host's error.
            EXPECT_FALSE(ended_in_error && outcome.error_names_the_call()) << outcome.screen;
        } else if (ended_in_error) {
            EXPECT_NE(outcome.screen.find("Error: "), std::string::npos) << outcome.screen;
        }
    }
}

std::string test_name(const testing::TestParamInfo<Bound>& info) {
    std::string name = info.param.first;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bound, EveryFunction, testing::ValuesIn(bound_functions()), test_name);

} // namespace
