// WENKMENU as a user runs it: a script on the headless machine, the last screen read back.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct Outcome {
    int status = -1;
    std::vector<std::string> rows;
};

class WenkmenuProgram : public testing::Test {
  protected:
    Outcome run(const std::string& script, const std::vector<std::string>& options) {
        const auto script_file = folder_.path() / "MENU.PRG";
        const auto screen_file = folder_.path() / "screen.json";
        std::ofstream(script_file, std::ios::binary) << script;
        std::filesystem::remove(screen_file);
        std::vector<std::string> arguments{std::string(WENK_BINARY_DIR) + "/WENKMENU",
                                           "--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--screen", screen_file.string(), script_file.string()});
        Outcome outcome;
        outcome.status = wenk_test::run_child(arguments);
        std::ifstream screen(screen_file);
        if (screen) {
            const nlohmann::json event = nlohmann::json::parse(screen);
            outcome.rows = event.at("rows").get<std::vector<std::string>>();
        }
        return outcome;
    }

  private:
    wenk_test::TempFolder folder_;
};

bool shows(const Outcome& outcome, const std::string& text) {
    for (const std::string& row : outcome.rows) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct ScriptCase {
    const char* what;
    std::string script;
    std::vector<std::string> options;
    int status;
    std::string shown;
    std::size_t rows;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.what;
}

class Scripts : public WenkmenuProgram, public testing::WithParamInterface<ScriptCase> {};

TEST_P(Scripts, RunToTheirEnd) {
    const ScriptCase& c = GetParam();
    const Outcome outcome = run(c.script, c.options);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_TRUE(shows(outcome, c.shown)) << c.what << ": no \"" << c.shown << "\" on the screen";
    EXPECT_EQ(outcome.rows.size(), c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scripts,
    testing::Values(
        ScriptCase{"the screen size", "? MAXROW(), MAXCOL()\n", {}, 0, "        24         79", 25},
        ScriptCase{
            "a mode change", "// fifty rows\nSETMODE(50)\n? MAXROW()\n", {}, 0, "        49", 50},
        ScriptCase{"43 rows on an EGA",
                   "SETMODE(43)\n? GETMODE(), MAXROW()\n",
                   {"--adapter", "ega"},
                   0,
                   "        43         42",
                   43},
        ScriptCase{"a key through the terminal driver",
                   "k := INKEY(0)\n? k\n",
                   {"--keys", "<F1>"},
                   0,
                   "        28",
                   25},
        ScriptCase{"an error ends the program", "? MAXROW(\n", {}, 1, "Error", 25},
        ScriptCase{"retrace writes on a snowy CGA",
                   "? 'snow'\nSETMODE(3)\n?? 'free'\n",
                   {"--adapter", "cga", "--snow-free"},
                   0,
                   "free",
                   25}));

} // namespace
