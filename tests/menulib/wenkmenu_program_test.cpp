// WENKMENU as a user runs it: a script on the headless machine, the last screen read back.
#include "wenkmenu_runner.hpp"

#include <gtest/gtest.h>

namespace {

using menulib::testing_support::Outcome;
using menulib::testing_support::shows;
using menulib::testing_support::WenkmenuRunner;

// Starts WENKMENU with a script and options and judges it by what a user gets: the exit status,
// the last screen and the text on stderr. The runner gathers these in an Outcome, and shows looks
// for a text on its screen. A status of 0 means the program ran to its end, 1 an error in the
// script and 64 a script that was refused before it ran. The --check test starts the child process
// itself and reads only the status and stderr.
class WenkmenuProgram : public testing::Test {
  protected:
    Outcome run(const std::string& script, const std::vector<std::string>& options) {
        return runner_.run(script, options);
    }

  private:
    menulib::testing_support::WenkmenuRunner runner_;
};

// One run and what it must leave; rows is the height of the last screen and so shows a change of
// mode.
struct ScriptCase {
    const char* what;
    std::string script;
    std::vector<std::string> options;
    int status;
    std::string shown;
    std::size_t rows;
};

// Googletest finds this by the argument's type and names a failing case by it instead of dumping
// the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.what;
}

class Scripts : public WenkmenuProgram, public testing::WithParamInterface<ScriptCase> {};

TEST_P(Scripts, RunToTheirEnd) {
    const ScriptCase& c = GetParam();
    const Outcome outcome = run(c.script, c.options);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    // The number of rows is checked as well because the text alone could be right on a screen of
    // the wrong height.
    EXPECT_TRUE(shows(outcome, c.shown)) << c.what << ": no \"" << c.shown << "\" on the screen";
    EXPECT_EQ(outcome.rows.size(), c.rows) << c.what;
}

// Numbers are printed ten wide with a space between two values, hence the long blanks in the
// expected texts. Rows count from 0, so MAXROW is one less than the height: 24 for 25 rows and 42
// for 43.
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
        // A script is UTF-8, turned into code page 437; --cp437 takes its bytes as they are.
        ScriptCase{"a UTF-8 script", "? 'café ░▒▓', LEN('é')\n", {}, 0, "café ░▒▓          1", 25},
        ScriptCase{"a code page 437 script",
                   "? 'caf\x82', LEN('\x82')\n",
                   {"--cp437"},
                   0,
                   "café          1",
                   25},
        ScriptCase{"retrace writes on a snowy CGA",
                   "? 'snow'\nSETMODE(3)\n?? 'free'\n",
                   {"--adapter", "cga", "--snow-free"},
                   0,
                   "free",
                   25}));

TEST_F(WenkmenuProgram, AScriptCharacterThatCodePage437LacksIsRefusedWithItsPlace) {
    const Outcome outcome = run("? 1\n? 'ok ŋ'\n", {});
    EXPECT_EQ(outcome.status, 64);
    // The column counts characters from 1, the quote and blanks included: ? is 1, the quote 3, o
    // 4, k 5 and the ŋ 7.
    EXPECT_NE(outcome.errors.find("line 2, column 7: ŋ (U+014B) is not in code page 437"),
              std::string::npos)
        << outcome.errors;
    // The message also names the option that takes the bytes as they are.
    EXPECT_NE(outcome.errors.find("--cp437"), std::string::npos);
    // The byte FFh cannot occur in UTF-8.
    EXPECT_EQ(run("? '\xFF'\n", {}).status, 64) << "not UTF-8";
}

// The README's example runs to its end.
TEST_F(WenkmenuProgram, TheExampleScriptRuns) {
    std::ifstream example(std::string(WENK_SOURCE_DIR) + "/examples/hello.prg", std::ios::binary);
    // Without this a missing file would give an empty script and a confusing failure further down.
    ASSERT_TRUE(example) << "examples/hello.prg is missing";
    const std::string script{std::istreambuf_iterator<char>(example), {}};
    // The start-up of the video state reads keys typed ahead: the second key comes later.
    const Outcome outcome = run(script, {"--keys", "a<idle:2>b"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // 98 is the code of b, the key typed after the wait.
    EXPECT_TRUE(shows(outcome, "You pressed the key with code         98"));
}

// The error is on the screen and, for whoever started the program, on stderr.
TEST_F(WenkmenuProgram, ARunTimeErrorIsAlsoWrittenToStderr) {
    const Outcome outcome = run("? 'before'\n? x\n", {});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(shows(outcome, "Error: variable does not exist: X"));
    // Compares the whole of stderr, so any further line there fails the test. The x stands at
    // position 3 of its line, and the message gives the name in capitals.
    EXPECT_EQ(outcome.errors,
              "WENKMENU: Error: variable does not exist: X at position 3 in: ? x (line 2)\n"
              "WENKMENU: Called from MENU(2)\n");
}

} // namespace

namespace {

// A missing file gives an empty string, which the caller has to check.
std::string example(const std::string& name) {
    std::ifstream file(std::string(WENK_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(WenkmenuProgram, TheCalculatorExampleComputesAndRefusesWhatIsNoNumber) {
    const std::string calculator = example("calculator.prg");
    ASSERT_FALSE(calculator.empty()) << "examples/calculator.prg is missing";
    // Three entries: 12*3.5 gives 42.0, 1/0 is refused, and an empty one ends the program. The
    // refused entry is not counted, so the closing line speaks of 1 result.
    const Outcome outcome = run(calculator, {"--keys", "12*3.5<Enter>1/0<Enter><Enter>"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "=         42.0"));
    EXPECT_TRUE(shows(outcome, "Cannot compute 1/0"));
    EXPECT_TRUE(shows(outcome, "Computed          1 results. Bye."));
}

// The first file holds the main procedure; #include looks beside it and in the -I folders,
// whatever the case of the name.
TEST_F(WenkmenuProgram, RunsAProgramOfSeveralFilesWithIncludeFolders) {
    // A runner of its own, because the test needs its folder for the header and the main file
    // before the run.
    WenkmenuRunner runner;
    const auto headers = runner.folder() / "headers";
    std::filesystem::create_directory(headers);
    // The name is in capitals while the script asks for greet.ch, so on a file system that tells
    // case apart only a search that ignores case finds it.
    std::ofstream(headers / "GREET.CH") << "#define GREETING 'hello from the header'\n";
    const auto main_file = runner.folder() / "MAIN.PRG";
    std::ofstream(main_file) << "#include \"greet.ch\"\n? GREETING\n? Helper()\n";
    // MAIN.PRG goes in with the options, while the script text holds just the function it calls.
    // Both texts on the screen prove that the header and the second file were used.
    const Outcome outcome = runner.run("FUNCTION Helper\nRETURN 'from MENU.PRG'\n",
                                       {"-I", headers.string(), main_file.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "hello from the header"));
    EXPECT_TRUE(shows(outcome, "from MENU.PRG"));
}

TEST_F(WenkmenuProgram, CheckReportsTheFaultsOfTheFilesAndRunsNothing) {
    const wenk_test::TempFolder folder;
    const auto good = folder.path() / "GOOD.PRG";
    const auto bad = folder.path() / "BAD.PRG";
    std::ofstream(good) << "PROCEDURE Main\n? 'fine'\n";
    // Two faults in one file: an expression that breaks off and an IF without its ENDIF. Both must
    // be reported, so the check has to go on after the first.
    std::ofstream(bad) << "PROCEDURE Main\n? (1 +\nIF .T.\n";
    const auto errors = folder.path() / "stderr";
    const std::string wenkmenu = std::string(WENK_BINARY_DIR) + "/WENKMENU";
    EXPECT_EQ(wenk_test::run_child({wenkmenu, "--check", good.string()}, {.errors = errors}), 0);
    // With no file named, the check takes the built-in program.
    EXPECT_EQ(wenk_test::run_child({wenkmenu, "--check"}, {.errors = errors}), 0)
        << "the built-in menu program compiles";
    EXPECT_EQ(wenk_test::run_child({wenkmenu, "--check", bad.string()}, {.errors = errors}), 1);
    std::ifstream report(errors, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(report), {}};
    // Position 7 is just behind the six characters of "? (1 +", where the operand should follow.
    EXPECT_NE(text.find("BAD.PRG: Error: expression expected at position 7 in: ? (1 + (line 2)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ENDIF expected"), std::string::npos) << text;
}

} // namespace
