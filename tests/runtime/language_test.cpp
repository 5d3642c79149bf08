// The language as programs use it: statements, procedures, scoping, blocks, macros, sequences,
// errors and the preprocessor, each case a small program and what it prints.
#include "runtime_fixture.hpp"

#include <gmock/gmock.h>

namespace runtime_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One row of the table: the name appears in failure messages, and the views point at string
// literals, which outlive every test.
struct Case {
    std::string_view name;
    std::string_view program;
    std::string_view printed; // the ? lines, "|" between them
};

// Runs program text through the fixture's runtime and turns the terminal's raw output into one
// line that a table can hold. Tests call run first, check its exit code, and then read printed for
// the output or dos.error_output for the faults.
class Language : public StartedRuntime {
  protected:
    // Several sources make one program. With the default empty finder no include is offered by the
    // test itself.
    int run(std::vector<runtime::SourceText> files, runtime::IncludeFinder finder = {}) {
        return runtime.run_source({std::move(files), std::move(finder)});
    }
    // The file name matters: the code before the first PROCEDURE or FUNCTION becomes a procedure
    // called TEST, the name that error traces and hot keys show.
    int run(std::string_view text) { return run({{"TEST.PRG", std::string(text)}}); }
    // The ? lines, without the new line before the first, "|" between them.
    std::string printed() {
        std::string text = terminal.text();
        if (text.starts_with("\r\n")) {
            text.erase(0, 2);
        }
        std::string joined;
        // Each turn takes the text up to the next new line, or to the end when there is none.
        // "N\r\nU" gives N, then U, joined as "N|U".
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find("\r\n", at), text.size());
            // Testing at as well as joined keeps the separator after an empty first line, when
            // joined is still empty.
            if (!joined.empty() || at > 0) {
                joined += "|";
            }
            joined += text.substr(at, end - at);
            // Steps over the two characters of the new line. After the last piece this passes the
            // size and ends the loop.
            at = end + 2;
        }
        return joined;
    }
};

// Numbers print ten wide and ? puts a space between values, which explains the runs of blanks. In
// the PCOUNT case Sum(1, 2) is 3 * 2 = 6, while Sum(1) has b as NIL and gives -1 * 1 = -1. The
// compound case takes n through 15, 14, 28 and 7; then n++ shows 7 before stepping to 8, and --n
// shows 7 after stepping back. The FOR loop leaves i at -1, the first value past its limit.
const Case statements[] = {
    {"if chain", "x := 2\nIF x == 1\n? 'one'\nELSEIF x == 2\n? 'two'\nELSE\n? 'many'\nENDIF",
     "two"},
    {"while with exit and loop",
     "i := 0\nDO WHILE .T.\ni++\nIF i == 2\nLOOP\nENDIF\nIF i > 4\nEXIT\nENDIF\n?? i\nENDDO",
     "         1         3         4"},
    {"for with a negative step", "FOR i := 5 TO 1 STEP -2\n?? i\nNEXT\n? i",
     "         5         3         1|        -1"},
    {"do case",
     "FOR i := 1 TO 3\nDO CASE\nCASE i == 1\n?? 'a'\nCASE i == 2\n?? 'b'\n"
     "OTHERWISE\n?? 'c'\nENDCASE\nNEXT",
     "abc"},
    {"procedures, missing arguments and PCOUNT",
     "? Sum(1, 2), Sum(1), PCOUNT()\nFUNCTION Sum(a, b)\nRETURN IIF(b == NIL, -a, a + b) * "
     "PCOUNT()",
     "         6         -1          0"},
    {"recursion",
     "? Fact(10)\nFUNCTION Fact(n)\nIF n <= 1\nRETURN 1\nENDIF\nRETURN n * Fact(n - 1)",
     "   3628800"},
    {"a block keeps the local it captured",
     "b := Counter()\nEVAL(b)\n? EVAL(b), EVAL(Counter())\n"
     "FUNCTION Counter\nLOCAL n := 0\nRETURN {|| ++n}",
     "         2          1"},
    {"blocks share a captured local with their function",
     "? Twice()\nFUNCTION Twice\nLOCAL n := 1, b := {|x| n := n * x}\nEVAL(b, 3)\nEVAL(b, 5)\n"
     "RETURN n",
     "        15"},
    {"a static keeps its value across calls",
     "Bump()\nBump()\n? Bump()\nFUNCTION Bump\nSTATIC count := 10\ncount++\nRETURN count",
     "        13"},
    {"a file-wide static",
     "STATIC total := 0\nPROCEDURE Main\nAdd(2)\nAdd(3)\n? total\n"
     "PROCEDURE Add(n)\ntotal += n",
     "         5"},
    {"a private is seen by a called procedure and hidden after its creator returns",
     "x := 'outer'\nMake()\n? x\nPROCEDURE Make\nPRIVATE x := 'inner'\nShow()\n"
     "PROCEDURE Show\n? x",
     "inner|outer"},
    {"a new public is false", "PUBLIC flag\n? flag, TYPE('flag')", ".F. L"},
    {"undeclared assignment in a procedure makes a private",
     "Make()\n? TYPE('made')\nPROCEDURE Make\nmade := 1\n? TYPE('made')", "N|U"},
    {"TYPE sees no local", "LOCAL hidden := 1\n? TYPE('hidden'), TYPE('1 + 1'), TYPE('nosuch')",
     "U N U"},
    {"DO WITH passes plain variables by reference, parenthesised ones by value",
     "a := 1\nb := 1\nDO Change WITH a, (b)\n? a, b\nPROCEDURE Change(x, y)\nx := 10\ny := 10",
     "        10          1"},
    {"@ passes a local by reference", "LOCAL n := 1\nSet(@n)\n? n\nPROCEDURE Set(v)\nv := 'set'",
     "set"},
    {"PARAMETERS", "DO Show WITH 'a', 2\nPROCEDURE Show\nPARAMETERS first, second\n? first, second",
     "a          2"},
    {"macros create and read privates",
     "name := 'made'\n&name := 'by macro'\n? made, &name\n? &('1 + 2')\nsuffix := 'DE'\n"
     "DEX := 'joined'\n? &suffix.X",
     "by macro by macro|         3|joined"},
    {"a sequence takes a BREAK from a called procedure",
     "BEGIN SEQUENCE\nDeep()\n? 'not here'\nRECOVER USING why\n? 'recovered', why\nEND\n? 'after'\n"
     "PROCEDURE Deep\nBREAK('deep')",
     "recovered deep|after"},
    {"an error block that breaks hands the error to RECOVER",
     "ERRORBLOCK({|e| BREAK(e)})\nBEGIN SEQUENCE\nx := 1 + .T.\nRECOVER USING e\n"
     "? e:description, e:operation, e:gencode, e:subsystem\nEND",
     "argument error +          1 BASE"},
    {"compound assignment and steps",
     "n := 10\nn += 5\nn -= 1\nn *= 2\nn /= 4\n? n, n++, n, --n\ns := 'a'\ns += 'b'\n? s",
     "         7          7          8          7|ab"},
    {"blocks with the array functions",
     "a := {3, 1, 2}\nASORT(a,,, {|x, y| x > y})\nsum := 0\nAEVAL(a, {|x| sum += x})\n"
     "? a[1], a[3], sum, ASCAN(a, {|x| x == 1}), ASCAN(a, 2)",
     "         3          1          6          3          2"},
    {"arrays of any depth", "a := {{1, {2, 3}}, {}}\na[1][2][2] := 'deep'\n? a[1, 2, 2], LEN(a[2])",
     "deep          0"},
    {"RELEASE ALL LIKE clears the procedure's own privates",
     "Work()\nPROCEDURE Work\nPRIVATE ab := 1, ac := 2, bc := 3\nRELEASE ALL LIKE a*\n"
     "? ab, ac, bc",
     "NIL NIL          3"},
    {"comments, continuation and abbreviations",
     "* a comment line\n? 1 + ; // joined\n  2 && the rest\n/* a block\ncomment */ ? 'x'\n"
     "PROC Show\nRETU",
     "         3|x"},
    {"defines with and without parameters, conditions and inkey.ch",
     "#include \"inkey.ch\"\n#define TWICE(x) ((x) * 2)\n#define NAME 'wenk'\n#ifdef NAME\n"
     "? TWICE(3), NAME, K_ESC\n#else\n? 'no'\n#endif\n#undef NAME\n#ifndef NAME\n? 'gone'\n#endif",
     "         6 wenk         27|gone"},
    {"a block passed on evaluates with its arguments",
     "? Apply({|a, b| a * b}, 6, 7)\nFUNCTION Apply(block, x, y)\nRETURN EVAL(block, x, y)",
     "        42"},
    {"strings in brackets and the send of EVAL", "b := {|x| x + [!]}\n? b:eval([hi])", "hi!"},
    {"commands lower to calls", "CLS\n@ 2, 3 SAY 'here'\n? ROW(), COL()", "         2          3"},
};

// All the programs share one runtime and one terminal, so the text is cleared before each run and
// the error output after it. Otherwise a case would be compared with, or blamed for, what an
// earlier one wrote. EXPECT rather than ASSERT lets the rest of the table run after a failure.
TEST_F(Language, EachStatementPrintsWhatTheLanguageDoes) {
    for (const Case& each : statements) {
        terminal.clear_text();
        const int code = run(each.program);
        EXPECT_EQ(code, 0) << each.name << "\n" << dos.error_output;
        EXPECT_EQ(printed(), each.printed) << each.name;
        dos.error_output.clear();
    }
}

// DO INCLUI reaches the code at the top of INCLUI.PRG by the file's name. Helper is visible from
// MAIN.PRG, and may itself call the static Own because both stand in the same file.
TEST_F(Language, AProgramOfSeveralFilesCallsTheImplicitProcedureOfAFile) {
    const int code = run({{"MAIN.PRG", "? 'main'\nDO INCLUI\n? Helper()"},
                          {"INCLUI.PRG", "? 'included'\nFUNCTION Helper\nRETURN Own()\n"
                                         "STATIC FUNCTION Own\nRETURN 'own'"}});
    EXPECT_EQ(code, 0) << dos.error_output;
    EXPECT_EQ(printed(), "main|included|own");
}

TEST_F(Language, AStaticFunctionIsNotSeenFromAnotherFile) {
    EXPECT_EQ(run({{"MAIN.PRG", "? Own()"}, {"OTHER.PRG", "STATIC FUNCTION Own\nRETURN 1"}}), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("undefined function: OWN"));
}

// The finder is given the name as written between the quotes and the file that asks for it. It
// answers with the text, or with nullopt for a name it does not know.
TEST_F(Language, IncludeFindsItsFileThroughTheFinder) {
    const auto finder = [](std::string_view name,
                           std::string_view including) -> std::optional<runtime::SourceText> {
        EXPECT_EQ(including, "MAIN.PRG");
        if (name == "values.ch") {
            return runtime::SourceText{"values.ch", "#define ANSWER 42"};
        }
        return std::nullopt;
    };
    EXPECT_EQ(run({{"MAIN.PRG", "#include \"values.ch\"\n? ANSWER"}}, finder), 0);
    EXPECT_EQ(printed(), "        42");
}

// Three separate faults in one source show that compiling goes on after the first. Positions count
// from 1: "x := (1 +" has nine characters, so the missing operand is at position 10 and the caret
// follows nine spaces. In "? 2 3" position 5 is the stray 3, and "FOR i := 1 TO" ends at 13, which
// puts its fault at 14.
TEST_F(Language, CompileErrorsAreAllReportedWithTheirPlaceAndNothingRuns) {
    EXPECT_EQ(run("? 'never'\nx := (1 +\nIF .T.\n? 2 3\nENDIF\nFOR i := 1 TO\nNEXT"), 1);
    EXPECT_THAT(terminal.text(), Not(HasSubstr("never")));
    const std::string& report = dos.error_output;
    EXPECT_THAT(report, HasSubstr("TEST.PRG: Error: expression expected at position 10 in: "
                                  "x := (1 + (line 2)\r\nx := (1 +\r\n         ^"));
    EXPECT_THAT(report, HasSubstr("syntax error at position 5 in: ? 2 3 (line 4)"));
    EXPECT_THAT(report, HasSubstr("expression expected at position 14 in: FOR i := 1 TO (line 6)"));
}

// The start of a new procedure cannot close the IF, so the fault is found although more source
// follows.
TEST_F(Language, AnUnclosedStructureIsACompileError) {
    EXPECT_EQ(run("IF .T.\n? 1\nPROCEDURE Other"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("ENDIF expected"));
}

// Position 8 is the opening bracket of the subscript in "x := {}[2]". In the trace each procedure
// carries the line it had reached: 7 is the failing access in Inner, 5 the call of Inner, 2 the
// call of Outer.
TEST_F(Language, ARunTimeErrorNamesTheProceduresUnderWayInnermostFirst) {
    EXPECT_EQ(run("? 'before'\nOuter()\n? 'after'\nPROCEDURE Outer\nInner()\n"
                  "PROCEDURE Inner\nx := {}[2]"),
              1);
    EXPECT_THAT(terminal.text(), Not(HasSubstr("after")));
    EXPECT_THAT(dos.error_output,
                HasSubstr("Error: bound error: array access at position 8 in: x := {}[2] "
                          "(line 7)\r\nCalled from INNER(7)\r\nCalled from OUTER(5)\r\n"
                          "Called from TEST(2)"));
}

TEST_F(Language, RecursionTenThousandDeepWorksAndAHundredThousandEndsInAnError) {
    // The limit is a define put in front, so both runs use the same recursive function. Depth
    // calls itself with n from 0 up to the limit, which is 10001 calls for the first run.
    const std::string depth = "? Depth(0, LIMIT)\nFUNCTION Depth(n, limit)\n"
                              "RETURN IIF(n >= limit, n, Depth(n + 1, limit))";
    EXPECT_EQ(run("#define LIMIT 10000\n" + depth), 0) << dos.error_output;
    EXPECT_THAT(terminal.text(), HasSubstr("10000"));
    // Too much nesting must come back as a reported error with exit code 1; running out of the
    // host's own stack would take the whole test program down.
    EXPECT_EQ(run("#define LIMIT 100000\n" + depth), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("calls nested too deep"));
}

// ERRORLEVEL only stores the value; the program goes on to print 'a', and QUIT then ends it with 3
// as the result of run.
TEST_F(Language, QuitEndsTheProgramWithTheErrorLevel) {
    EXPECT_EQ(run("ERRORLEVEL(3)\n? 'a'\nQUIT\n? 'b'"), 3);
    EXPECT_EQ(printed(), "a");
}

// The block stores the description and returns without a BREAK, so the failed division does not
// end the program and the next statement prints what was stored.
TEST_F(Language, AnErrorBlockThatReturnsLetsTheProgramGoOn) {
    EXPECT_EQ(run("ERRORBLOCK({|e| seen := e:description})\nx := 1 / 0\n? seen"), 0);
    EXPECT_EQ(printed(), "zero divide");
}

TEST_F(Language, MemoryVariablesCanBeListedAndMadeByName) {
    std::vector<std::pair<std::string, runtime::Value>> seen;
    // The recorder lists the variables first and creates GIVEN afterwards, so GIVEN is not among
    // those seen. As a private made by a bound function it still has to be visible to the program
    // that called it.
    runtime.symbols().bind("LISTVARS", [&](runtime::CallContext& call) {
        seen = call.runtime().memory_variables();
        call.runtime().assign_memory_variable("given", runtime::Value::integer(5),
                                              runtime::Scope::private_);
    });
    // Made before the program starts, and public, so it is there for LISTVARS and is the one
    // variable left when the run is over.
    runtime.assign_memory_variable("made", runtime::Value::character("x"), runtime::Scope::public_);
    EXPECT_EQ(run("LOCAL hidden := 1\nkept := 1\nLISTVARS()\n? made, given"), 0);
    // KEPT is the undeclared assignment, which makes a private, and MADE is the public. The local
    // does not appear, and names come back in upper case.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "KEPT");
    EXPECT_EQ(seen[1].first, "MADE");
    EXPECT_EQ(printed(), "x          5");
    // The privates went with the procedure that made them.
    EXPECT_EQ(runtime.memory_variables().size(), 1u);
}

// Covers the two ways from bound C++ code back into a program: evaluating a block it was handed,
// and calling a function by its name. TWICE passes 21 to a block that doubles it, and BYNAME
// passes 42 to Half, giving 42 and 21. The arguments are spans over a local value, which must stay
// alive until the call returns.
TEST_F(Language, ABlockOrAProgramsFunctionCanBeCalledFromTheLibrarysSide) {
    runtime.symbols().bind("TWICE", [](runtime::CallContext& call) {
        const runtime::Value argument = runtime::Value::integer(21);
        call.set_result(call.runtime().evaluate_block(call.argument(1), {&argument, 1}));
    });
    runtime.symbols().bind("BYNAME", [](runtime::CallContext& call) {
        const runtime::Value argument = call.argument(2);
        call.set_result(
            call.runtime().interpreter().call_function(call.text_argument(1), {&argument, 1}));
    });
    EXPECT_EQ(run("? TWICE({|n| n * 2}), BYNAME('Half', 42)\nFUNCTION Half(n)\nRETURN n / 2"), 0);
    EXPECT_EQ(printed(), "        42         21");
}

TEST_F(Language, CheckingCompilesWithoutAMachine) {
    EXPECT_TRUE(runtime::check_program({{{"OK.PRG", "? 1"}}, {}}).errors.empty());
    const runtime::CompileErrors errors =
        runtime::check_program({{{"BAD.PRG", std::string(25, '\n') + "? (\n? )\n"}}, {}});
    ASSERT_EQ(errors.errors.size(), 2u);
    EXPECT_EQ(errors.errors[0].file, "BAD.PRG");
    EXPECT_EQ(errors.errors[0].line, 26u);
    EXPECT_EQ(errors.errors[1].column, 3u);
}

} // namespace
} // namespace runtime_test

namespace runtime_test {
namespace {

// Arrays and blocks that only refer to each other are freed while the program runs.
TEST_F(Language, CyclesOfArraysAndBlocksAreFreedWhileTheProgramRuns) {
    // Weak pointers watch the objects without owning them; a shared pointer here would itself keep
    // the cycles alive and the test could not succeed.
    std::weak_ptr<runtime::ArrayElements> array_cycle;
    std::weak_ptr<runtime::CodeBlock> block_cycle;
    runtime.symbols().bind("KEEP", [&](runtime::CallContext& call) {
        const runtime::Value& kept = call.argument(1);
        if (kept.is_array()) {
            array_cycle = kept.as_array();
        } else if (kept.is_block()) {
            block_cycle = kept.as_block();
        }
    });
    // Asked from inside the program, so the answer tells what was freed during the run and not
    // what went when it ended.
    runtime.symbols().bind("GONE", [&](runtime::CallContext& call) {
        call.set_result(runtime::Value::logical(array_cycle.expired() && block_cycle.expired()));
    });
    // a and b hold each other, and Looped returns a block that captures the variable holding it,
    // so reference counts alone would never free either. Setting a and b to NIL drops the last
    // outside references. The loop then makes 5000 more cycles of arrays and blocks. LEN(y) must
    // still be 2, since the cycle of the last turn is in use and may not be freed with the others.
    const int code = run("a := {NIL}\nb := {a}\na[1] := b\nKEEP(a)\nKEEP(Looped())\n"
                         "a := b := NIL\nFOR i := 1 TO 5000\nx := {NIL}\ny := {x, {|| x}}\n"
                         "x[1] := y\nNEXT\n? GONE(), LEN(y)\n"
                         "FUNCTION Looped\nLOCAL self\nself := {|| self}\nRETURN self");
    EXPECT_EQ(code, 0) << dos.error_output;
    EXPECT_EQ(printed(), ".T.          2");
}

} // namespace
} // namespace runtime_test

namespace runtime_test {
namespace {

// Every program of the table cut short after each line, and after each character of its last
// line, compiles to a result or to faults, never to a crash.
TEST(LanguageCompiler, ProgramsCutShortAnywhereGiveFaultsNotCrashes) {
    // Each program is cut at every character, from the empty text to the whole of it. Whether a
    // cut has faults is left open; a fault that is reported must have a line and a column counted
    // from 1. An exception or a crash fails the test without any check of its own.
    for (const Case& each : statements) {
        const std::string_view text = each.program;
        for (std::size_t end = 0; end <= text.size(); ++end) {
            const runtime::CompileErrors errors =
                runtime::check_program({{{"CUT.PRG", std::string(text.substr(0, end))}}, {}});
            for (const runtime::CompileError& error : errors.errors) {
                EXPECT_GE(error.line, 1u) << each.name;
                EXPECT_GE(error.column, 1u) << each.name;
            }
        }
    }
}

} // namespace
} // namespace runtime_test

namespace runtime_test {
namespace {

// One command and the calls expected from it, in the order they are made.
struct Lowered {
    std::string_view command;
    std::string_view calls; // each call with its arguments as ? shows them, "; " between
};

// Each command becomes calls of run-time functions by name: recorders bound in their place
// (a library binding wins over a built-in) show which, with what.
class Commands : public Language {
  protected:
    // The base set-up comes first, then the recorders are bound in the runtime. Each appends its
    // name and arguments to calls, so a test reads the lowering of a command from what was called
    // and not from its effect on the screen.
    void SetUp() override {
        Language::SetUp();
        for (const char* name :
             {"QOUT",      "SCROLL",      "SETPOS",      "DEVPOS",       "__SAY",
              "DISPBOX",   "__DISPFRAME", "__ATCLEAR",   "SETCOLOR",     "SETCURSOR",
              "SET",       "SETKEY",      "__KEYBOARD",  "__WAIT",       "__ACCEPT",
              "__SCRSAVE", "__SCRREST",   "__MVRELEASE", "__MVXRELEASE", "__EJECT"}) {
            // The name is captured by value because the loop variable is gone by the time the
            // program calls the recorder. The fixture is captured for its calls, which outlive
            // every run.
            runtime.symbols().bind(name, [this, name](runtime::CallContext& call) {
                std::string text = std::string(name) + "(";
                for (int n = 1; n <= call.argument_count(); ++n) {
                    text += (n > 1 ? ", " : "") + shown_argument(call.argument(n));
                }
                calls.push_back(text + ")");
                // A fixed result shows where a command stores what its function returns: after
                // SAVE SCREEN TO kept, printing kept records QOUT('result').
                call.set_result(runtime::Value::character("result"));
            });
        }
    }
    // Characters are put in quotes so that '1' and 1 cannot be confused. Other values lose the
    // blanks that pad them for display, so a number shown ten wide becomes a plain 1; a text of
    // blanks only becomes empty, because the position is held to the size.
    static std::string shown_argument(const runtime::Value& value) {
        if (value.is_character()) {
            return "'" + value.as_character() + "'";
        }
        const std::string text = runtime::display_text(value);
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    }
    std::vector<std::string> calls;
};

// Clauses may come in either order, yet the arguments keep theirs: COLOR before PICT still gives
// the picture first. A bare colour or file name is passed as text, while one in parentheses is
// evaluated, so (cColour) arrives as 'GR/N'. Clauses left out either arrive as NIL, as in the box
// commands, or are not passed at all. SET MESSAGE makes two calls, the second saying whether
// CENTER was given.
const Lowered commands[] = {
    {"? 1, 'a'", "QOUT(1, 'a')"},
    {"?", "QOUT()"},
    {"CLS", "SCROLL(); SETPOS(0, 0)"},
    {"CLEAR SCREEN", "SCROLL(); SETPOS(0, 0)"},
    {"clea scre", "SCROLL(); SETPOS(0, 0)"},
    {"CLEAR TYPEAHEAD", "__KEYBOARD()"},
    {"@ 1, 2 SAY 'x' PICTURE '@!' COLOR W+/B", "DEVPOS(1, 2); __SAY('x', '@!', 'W+/B')"},
    {"@ 1, 2 SAY 'x' COLOR (cColour) PICT '@!'", "DEVPOS(1, 2); __SAY('x', '@!', 'GR/N')"},
    {"@ 3, 4", "__ATCLEAR(3, 4, 3)"},
    {"@ 3, 4 CLEAR TO 5, 6", "__ATCLEAR(3, 4, 5, 6)"},
    {"@ 3, 4 TO 5, 6 DOUBLE", "__DISPFRAME(3, 4, 5, 6, .T., NIL)"},
    {"@ 3, 4 TO 5, 6", "__DISPFRAME(3, 4, 5, 6, .F., NIL)"},
    {"@ 3, 4, 5, 6 BOX '12345678'", "DISPBOX(3, 4, 5, 6, '12345678', NIL)"},
    {"SAVE SCREEN TO kept\n? kept", "__SCRSAVE(); QOUT('result')"},
    {"RESTORE SCREEN FROM kept", "__SCRREST(NIL)"},
    {"SAVE SCREEN", "__SCRSAVE(.T.)"},
    {"SET COLOR TO W+/B, N/W", "SETCOLOR('W+/B, N/W')"},
    {"SET COLOR TO", "SETCOLOR('W/N,N/W,N,N,N/W')"},
    {"SET CURSOR OFF", "SETCURSOR(0)"},
    {"SET EXACT ON", "SET(1, .T.)"},
    {"SET DECIMALS TO 4", "SET(3, 4)"},
    {"SET DEVICE TO PRINTER", "SET(20, 'PRINTER')"},
    {"SET PRINTER TO report.txt", "SET(24, 'report.txt')"},
    {"SET MESSAGE TO 23 CENTER", "SET(36, 23); SET(37, .T.)"},
    {"SET MESS TO 22", "SET(36, 22); SET(37, .F.)"},
    {"SET WRAP (1 == 1)", "SET(35, .T.)"},
    {"SET KEY 28 TO", "SETKEY(28, NIL)"},
    {"WAIT 'Go on?' TO answer\n? answer", "__WAIT('Go on?'); QOUT('result')"},
    {"ACCEPT TO answer", "__ACCEPT(NIL)"},
    {"KEYBOARD 'abc' + CHR(13)", "__KEYBOARD('abc\r')"},
    {"EJECT", "__EJECT()"},
    {"RELEASE ALL LIKE a*", "__MVRELEASE('a*', NIL)"},
    {"RELEASE one, two", "__MVXRELEASE('ONE', 'TWO')"},
};

TEST_F(Commands, EachCommandLowersToItsCalls) {
    for (const Lowered& each : commands) {
        calls.clear();
        // The two assignments give values to the names that some commands read. Neither calls a
        // recorder, so they leave nothing in calls.
        const std::string text = "cColour := 'GR/N'\nkept := NIL\n" + std::string(each.command);
        EXPECT_EQ(run(text), 0) << each.command << "\n" << dos.error_output;
        std::string joined;
        for (const std::string& call : calls) {
            joined += (joined.empty() ? "" : "; ") + call;
        }
        EXPECT_EQ(joined, each.calls) << each.command;
        dos.error_output.clear();
    }
}

// With the column missing, SAY itself is read as the column's expression, and the fault is only
// met at the string, position 10. SET CURSOR takes nothing but its two words and names them in its
// message.
TEST_F(Commands, AClauseThatIsNotWellFormedIsACompileError) {
    EXPECT_EQ(run("@ 1, SAY 'x'"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("syntax error at position 10"));
    EXPECT_EQ(run("SET CURSOR MAYBE"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("ON or OFF expected"));
}

// A hot key set with SET KEY runs its procedure with the procedure's name and line.
TEST_F(Language, SetKeyRunsAProcedureOnTheKey) {
    // Runs what is bound to the key code directly, with no key typed and no wait for one.
    runtime.symbols().bind("PRESS", [](runtime::CallContext& call) {
        call.runtime().hot_keys().run(std::int16_t(call._parni(1)));
    });
    // The first PRESS(27) comes before anything is bound to 27 and must do nothing. Help receives
    // TEST and 2, the procedure and line under way when the key came; the block set later for 27
    // takes only the procedure's name.
    EXPECT_EQ(
        run("SET KEY 28 TO Help\nPRESS(28)\nPRESS(27)\nSETKEY(27, {|p| QOUT('block in ' + p)})\n"
            "PRESS(27)\nPROCEDURE Help(cProc, nLine)\n? 'help for', cProc, nLine"),
        0)
        << dos.error_output;
    EXPECT_EQ(printed(), "help for TEST          2|block in TEST");
}

// A database side with a single field, NAME, whose value is shared by all areas. Reading it puts
// the current alias in front of the value, so the printed text shows which area a name was looked
// up in.
class OneField final : public runtime::WorkAreas {
  public:
    // Compared in upper case only, although the program writes the name in small letters, so names
    // must reach the hook already in upper case.
    bool is_field(std::string_view name) override { return name == "NAME"; }
    runtime::Value field(std::string_view name) override {
        if (name != "NAME") {
            throw runtime::RuntimeError{"no such field: " + std::string(name)};
        }
        return runtime::Value::character(alias_ + ":" + value_);
    }
    void assign_field(std::string_view, const runtime::Value& value) override {
        value_ = value.as_character();
    }
    // The alias is changed for as long as the code runs and then put back. The result is taken
    // before that, because code reads the field and has to see the new alias: in OTHER it yields
    // OTHER:Bob, and the next plain name is CURRENT again.
    runtime::Value in_area(std::string_view alias,
                           const std::function<runtime::Value()>& code) override {
        const std::string before = alias_;
        alias_ = std::string(alias);
        runtime::Value result = code();
        alias_ = before;
        return result;
    }

  private:
    std::string alias_ = "CURRENT";
    std::string value_ = "Ann";
};

// Fields come from the database side's hook: a name of the current work area, FIELD->,
// alias->name and alias->(expression); M-> is always the memory variable.
TEST_F(Language, FieldsAndAliasesGoThroughTheWorkAreas) {
    OneField areas;
    runtime.set_work_areas(&areas);
    // Assigning to name goes to the field because is_field claims it, so Bob appears under both
    // aliases. In OTHER->(name + '!') the whole expression is evaluated inside the other area.
    // M->name creates a memory variable of the same name, and the plain name still means the
    // field.
    EXPECT_EQ(run("? name\nname := 'Bob'\n? FIELD->name, OTHER->name, OTHER->(name + '!')\n"
                  "M->name := 'memory'\n? M->name, name"),
              0)
        << dos.error_output;
    EXPECT_EQ(printed(), "CURRENT:Ann|CURRENT:Bob OTHER:Bob OTHER:Bob!|memory CURRENT:Bob");
    // The runtime belongs to the fixture and outlives areas, so the pointer is taken back before
    // the local object goes.
    runtime.set_work_areas(nullptr);
}

} // namespace
} // namespace runtime_test
