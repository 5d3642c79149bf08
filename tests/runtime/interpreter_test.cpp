// The expression interpreter: operators and their precedence, the built-ins, variables,
// by-reference arguments, macros and errors.
#include "runtime_fixture.hpp"

#include <gmock/gmock.h>

namespace runtime_test {
namespace {

// Feeds texts to a started run time and compares what comes back as text or as an error. Value
// rows go through shown, which evaluates a text and formats the result as ? would without a
// number's padding. Error rows go through evaluate_macro, which must throw a RuntimeError carrying
// message, place and text. Statements go through the interpreter's execute, and the variables they
// create stay for the later lines of the same test. GoogleTest builds a new fixture for each test,
// so no variable passes from one test to another.
struct Shown {
    std::string_view text;
    std::string_view shown;
};

// The position counts from 1 within the text. An error at the end of the text lies one past its
// last character, so "1 +" fails at 4.
struct Failure {
    std::string_view text;
    std::string_view message;
    std::size_t position;
};

class Expressions : public StartedRuntime {
  protected:
    // Each text gives its error, at its place, naming the text.
    template <std::size_t count> void expect_each_to_fail(const Failure (&cases)[count]) {
        // The bindings follow the order in which Failure declares its fields, so reordering the
        // two strings would swap text and message without a compile error.
        for (const auto& [text, message, position] : cases) {
            try {
                runtime.evaluate_macro(text);
                // ADD_FAILURE records the failure and carries on, so one row that gives no error
                // does not hide the rows after it.
                ADD_FAILURE() << text << " gave no error";
            } catch (const runtime::RuntimeError& error) {
                EXPECT_EQ(error.message, message) << text;
                EXPECT_EQ(error.position, position) << text;
                EXPECT_EQ(error.text, text);
            }
        }
    }
};

// Several rows pin down rules that differ from C++. String relations compare over the length of
// the right side: 'ABC' > 'AB' compares AB with AB, finds them equal and gives .F., while 'AB' <
// 'ABC' gives .T. because the left side is the shorter one. Equal precedence runs left to right
// even for **, so 2 ** 3 ** 2 is 8 ** 2, or 64.
TEST_F(Expressions, OperatorsFollowTheLanguagesPrecedenceAndTypes) {
    const Shown cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 - 4 - 3", "3"},
        {"2 ** 3 ** 2", "64"}, // left to right
        {"-2 ** 2", "4"},      // unary minus binds tighter
        {"2 ^ 10", "1024"},
        {"7 % 3", "1"},
        {"-7 % 3", "-1"},
        {"10 / 2", "5"},
        {"10 / 4", "2.50"}, // decimals setting
        {"1.5 * 1.5", "2.25"},
        {"0.1 + 0.25", "0.35"},
        {"- -3", "3"},
        {"\"AB\" + 'CD'", "ABCD"},
        {"'AB  ' - 'CD'", "ABCD  "},
        {"'ABC' = 'AB'", ".T."}, // SET EXACT OFF: as long as the right side
        {"'AB' = 'ABC'", ".F."},
        {"'ABC' = ''", ".T."},
        {"'ABC' == 'AB'", ".F."},
        {"'AB' == 'AB'", ".T."},
        {"'ABC' != 'AB'", ".F."},
        {"'ABC' <> 'ABD'", ".T."},
        {"'ABC' # 'ABC'", ".F."},
        {"'ABC' > 'AB'", ".F."},
        {"'AB' < 'ABC'", ".T."},
        {"'a' > 'B'", ".T."},
        {"CHR(200) > 'z'", ".T."}, // bytes compare unsigned
        {"3 >= 3", ".T."},
        {"3 <= 2", ".F."},
        {"'B' $ 'ABC'", ".T."},
        {"'' $ 'ABC'", ".F."},
        {".T. .AND. .F.", ".F."},
        {".f. .OR. .t.", ".T."},
        {".NOT. 1 = 2", ".T."}, // .NOT. is looser than the relations
        {"!.T. .OR. .T.", ".T."},
        {"1 = 1 .AND. 2 = 3 .OR. .T.", ".T."},
        {".F. .AND. NOSUCH()", ".F."}, // short circuit
        {".T. .OR. NOSUCH()", ".T."},
        {"NIL == NIL", ".T."},
        {"NIL = 1", ".F."},
        {"1 != NIL", ".T."},
        {"{1, {2, 3}}[2][1]", "2"},
        {"{1, {2, 3}}[2, 2]", "3"},
        {"LEN({1, 'a', {}})", "3"},
    };
    for (const auto& [text, expected] : cases) {
        // The text is added to the message because the rows share one line of code, which alone
        // would not tell which row failed.
        EXPECT_EQ(shown(text), expected) << text;
    }
}

// The widths in the STR rows are part of the result. STR(42) fills 10 columns, and STR(10 / 4)
// fills 13: ten for the whole part, one for the point and two for the decimals. A number too wide
// for the width asked becomes asterisks. CHR takes its code modulo 256, so 321 gives 65, the
// letter A. VAL keeps the decimals it read, which is why 12.50 doubled shows as 25.00.
TEST_F(Expressions, BuiltInsGiveTheLanguagesResults) {
    const Shown cases[] = {
        {"LEN('HELLO')", "5"},
        {"SUBSTR('HELLO', 2, 3)", "ELL"},
        {"SUBSTR('HELLO', -3)", "LLO"},
        {"SUBSTR('HELLO', 0, 2)", "HE"},
        {"SUBSTR('HELLO', 9)", ""},
        {"SUBSTR('HELLO', 2, -1)", ""},
        {"LEFT('HELLO', 2) + RIGHT('HELLO', 2)", "HELO"},
        {"RIGHT('HI', 5)", "HI"},
        {"UPPER('abc' + CHR(130))", "ABC\x82"}, // letters a-z only
        {"LOWER('ABC')", "abc"},
        {"TRIM('  a  ')", "  a"},
        {"LTRIM('  a  ')", "a  "},
        {"ALLTRIM('  a  ')", "a"},
        {"STR(42)", "        42"},
        {"STR(3.14159, 6, 2)", "  3.14"},
        {"STR(2.5, 1)", "3"}, // half away from zero
        {"STR(-0.001, 5, 2)", " 0.00"},
        {"STR(12345, 3)", "***"},
        {"STR(10 / 4)", "         2.50"},
        {"VAL(' 12.50x') * 2", "25.00"},
        {"VAL('abc')", "0"},
        {"CHR(65) + CHR(321)", "AA"},
        {"ASC('a')", "97"},
        {"ASC('')", "0"},
        {"'[' + SPACE(3) + ']'", "[   ]"},
        {"REPLICATE('ab', 3)", "ababab"},
        {"EMPTY('  ')", ".T."},
        {"EMPTY(0) .AND. EMPTY(.F.) .AND. EMPTY({}) .AND. EMPTY(NIL)", ".T."},
        {"EMPTY('a')", ".F."},
        {"IIF(.T., 1, NOSUCH())", "1"}, // only the branch taken
        {"IIF(.F., 1)", "NIL"},
        {"INT(-3.7)", "-3"},
        {"VALTYPE({}) + VALTYPE(NIL) + VALTYPE('') + VALTYPE(1) + VALTYPE(.T.)", "AUCNL"},
    };
    // NOSUCH is bound nowhere, so calling it throws. The IIF row that names it passes only if the
    // branch not taken is left unevaluated.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(shown(text), expected) << text;
    }
}

TEST_F(Expressions, AssignmentsCreateVariablesAndArraysAreShared) {
    runtime.interpreter().execute("x := 5");
    runtime.interpreter().execute("y = x + 1"); // `=` assigns at the start of a statement
    EXPECT_EQ(shown("y"), "6");
    // An assignment is itself an expression with a value, and a chain runs from the right: b gets
    // 2 first, then a gets the value of that assignment.
    EXPECT_EQ(shown("a := b := 2"), "2");
    EXPECT_EQ(shown("a + b"), "4");
    runtime.interpreter().execute("list := {1, {2}}");
    runtime.interpreter().execute("other := list");
    // Assigning the array to other did not copy its elements, so a write through other, even into
    // the nested array, is seen through list.
    runtime.interpreter().execute("other[2][1] := 'changed'");
    EXPECT_EQ(shown("list[2, 1]"), "changed");
    // Names have ten significant characters, as the symbol table's.
    runtime.interpreter().execute("ABCDEFGHIJ1 := 7");
    // Both names are cut to ABCDEFGHIJ after conversion to upper case, so the differing eleventh
    // character is lost and they name one variable.
    EXPECT_EQ(shown("abcdefghij2"), "7");
}

TEST_F(Expressions, MacrosEvaluateTextsAndNameVariables) {
    runtime.interpreter().execute("x := 40");
    runtime.interpreter().execute("name := 'x'");
    // The value of name is the text x, which is then evaluated as a variable: 40 + 2.
    EXPECT_EQ(shown("&name + 2"), "42");
    // The macro's text is evaluated as a whole before the multiplication, giving 3 * 2. Pasting
    // the text into the expression would give 1 + 2 * 2, or 5.
    EXPECT_EQ(shown("&('1 + ' + '2') * 2"), "6");
    runtime.interpreter().execute("&name := 'set'");
    // The assignment went to x, the variable that name names, and not to name itself.
    EXPECT_EQ(shown("x"), "set");
    EXPECT_EQ(shown("\"&\" + 'x'"), "&x"); // no substitution inside strings
}

TEST_F(Expressions, ByReferenceArgumentsReachTheCallersVariable) {
    // The logical result tells whether the first argument came by reference, which the test reads
    // for the same variable with and without @.
    runtime.symbols().bind("SETTO", [](runtime::CallContext& call) {
        // Through the caller's slot, as the run time's own functions reach it.
        call.set_result(
            runtime::Value::logical(call._parinfo(1) & runtime::type_code::by_reference));
        runtime::Value target = call.argument(2);
        auto slot = call.runtime().interpreter().variable("LAST");
        *slot = target;
    });
    // Overwrites the argument's bytes in emulated memory and sets no result. Whether the caller's
    // variable changes then depends on how the argument was passed.
    runtime.symbols().bind("FILL", [](runtime::CallContext& call) {
        const runtime::RawArgument raw = call.raw_argument(1);
        for (std::uint16_t i = 0; i < raw.length; ++i) {
            call.runtime().cpu().poke8(raw.storage.segment, std::uint16_t(raw.storage.offset + i),
                                       '*');
        }
    });
    runtime.interpreter().execute("buffer := 'abc'");
    // The same function and variable are called twice, so the @ is the sole difference between the
    // two answers.
    EXPECT_EQ(shown("SETTO(@buffer, 1)"), ".T.");
    EXPECT_EQ(shown("SETTO(buffer, 1)"), ".F.");
    runtime.interpreter().execute("FILL(@buffer)");
    EXPECT_EQ(shown("buffer"), "***");
    runtime.interpreter().execute("copy := 'xyz'");
    // Without @ the function writes over storage that is not carried back to the variable, so copy
    // keeps its text.
    runtime.interpreter().execute("FILL(copy)");
    EXPECT_EQ(shown("copy"), "xyz");
}

// The place depends on the kind of error. An operator's error points at the operator, a function's
// at the start of its name and an array access at its opening bracket. In SPACE(65535) + 'x' the
// first operand is still allowed and the joining is what fails, hence 14, the place of the plus
// sign.
TEST_F(Expressions, TextsThatCannotBeEvaluatedGiveTheMessageAndThePlace) {
    const Failure cases[] = {
        {"1 +", "expression expected", 4},
        {"(1 + 2", "')' expected", 7},
        {"{1, 2", "'}' expected", 6},
        {"1 2", "syntax error", 3},
        {"1 ~ 2", "unexpected character '~'", 3},
        {"'abc", "unterminated string", 1},
        {"1 + 'a'", "argument error: +", 3},
        {"-'a'", "argument error: -", 1},
        {"1 < .T.", "argument error: <", 3},
        {"1 .AND. .T.", "argument error: .AND.", 3},
        {"nosuch + 1", "variable does not exist: NOSUCH", 1},
        {"2 * NOSUCH(1)", "undefined function: NOSUCH", 5},
        {"1 / 0", "zero divide", 3},
        {"{1}[2]", "bound error: array access", 4},
        {"SUBSTR(1, 2)", "argument error: SUBSTR", 1},
        {"1 := 2", "cannot assign to this", 3},
        {"@x", "@ is only for arguments", 1},
        {"REPLICATE('ab', 40000)", "string too long", 1},
        {"SPACE(65535) + 'x'", "string too long", 14},
        {"&(1)", "argument error: &", 1},
        {"IIF(1, 2, 3)", "argument error: IIF", 1},
    };
    expect_each_to_fail(cases);
}

TEST_F(Expressions, AnErrorInsideAMacroNamesTheMacrosText) {
    runtime.interpreter().execute("inner := '1 + .T.'");
    try {
        runtime.evaluate_macro("2 * &inner");
        FAIL();
    } catch (const runtime::RuntimeError& error) {
        // Text and position belong together: 3 is the plus sign within the macro's own text, not a
        // place in the outer expression.
        EXPECT_EQ(error.text, "1 + .T.");
        EXPECT_EQ(error.position, 3u);
    }
}

TEST_F(Expressions, RunawayNestingIsRefusedInsteadOfExhaustingTheStack) {
    const std::string parentheses = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_THROW(runtime.evaluate_macro(parentheses), runtime::RuntimeError);
    EXPECT_THROW(runtime.evaluate_macro(std::string(5000, '-') + "1"), runtime::RuntimeError);
    // The text expands to a macro that names the same variable again, so without a limit the
    // expansion would never end.
    runtime.interpreter().execute("self := '&self'");
    try {
        runtime.evaluate_macro("&self");
        FAIL();
    } catch (const runtime::RuntimeError& error) {
        EXPECT_EQ(error.message, "macros nested too deep");
    }
    // A refused text must leave no nesting count behind, or this short expression would be refused
    // too.
    EXPECT_EQ(shown("1 + 1"), "2"); // and the interpreter goes on
}

TEST_F(Expressions, LongChainsOfOperatorsAreRefusedInsteadOfExhaustingTheStack) {
    // The units cover different operator levels, and the last one alternates binary and unary
    // minus. None of these chains has a parenthesis, so a limit on parentheses alone would not
    // stop them.
    const std::string_view units[] = {"1+", "1*", "1**", "1=", "-1-"};
    for (const std::string_view unit : units) {
        std::string chain;
        for (int i = 0; i < 50'000; ++i) {
            chain += unit;
        }
        chain += "1";
        try {
            runtime.evaluate_macro(chain);
            ADD_FAILURE() << unit << " chain gave no error";
        } catch (const runtime::RuntimeError& error) {
            EXPECT_EQ(error.message, "expression too complex") << unit;
        }
    }
    runtime.interpreter().execute("a := {1}");
    // The text is 1 + 3 * 20000 = 60001 characters long, which still fits in a string, so the
    // refusal comes from evaluating it and not from building it.
    runtime.interpreter().execute("m := 'a' + REPLICATE('[1]', 20000)");
    EXPECT_THROW(runtime.evaluate_macro("&m"), runtime::RuntimeError);
    // This makes 2 * 32767 + 1 = 65535 characters, exactly the longest string. It is then run
    // through a ? statement, so the limit is tested on that path as well.
    runtime.interpreter().execute("m := REPLICATE('1+', 32767) + '1'");
    EXPECT_THROW(runtime.interpreter().execute("? &m"), runtime::RuntimeError);
    // The first plus is the addition and the other 49 are unary, so the result is 1 + 1.
    EXPECT_EQ(shown("1" + std::string(50, '+') + "1"), "2"); // within the bound
    EXPECT_EQ(shown(std::string(190, '(') + "1" + std::string(190, ')')), "1");
}

TEST_F(Expressions, AStringLiteralLongerThanTheLongestTextIsRefused) {
    const std::string literal = "'" + std::string(70'000, 'x') + "'";
    try {
        runtime.evaluate_macro(literal);
        FAIL();
    } catch (const runtime::RuntimeError& error) {
        EXPECT_EQ(error.message, "string too long");
    }
    // The limit itself is allowed: a literal of exactly 65535 characters evaluates, and LEN gives
    // its full length.
    EXPECT_EQ(shown("LEN('" + std::string(65'535, 'x') + "')"), "65535");
}

TEST_F(Expressions, NotANumberIsAnArgumentErrorAndInfinitiesStayInRange) {
    // A fractional power of a negative number has no real result and gives a NaN, and 10 ** 400
    // exceeds the range of a double and gives infinity. Both assignments succeed, and the
    // built-ins are what must deal with the values.
    runtime.interpreter().execute("nan := (-1) ** 0.5");
    runtime.interpreter().execute("inf := 10 ** 400");
    const Failure cases[] = {
        {"SPACE(nan)", "argument error: SPACE", 1},
        {"CHR(nan)", "argument error: CHR", 1},
        {"CHR(inf)", "argument error: CHR", 1},
        {"CHR(-inf)", "argument error: CHR", 1},
        {"SUBSTR('abc', nan)", "argument error: SUBSTR", 1},
        {"SUBSTR('abc', 1, nan)", "argument error: SUBSTR", 1},
        {"STR(1, nan)", "argument error: STR", 1},
        {"LEFT('abc', nan)", "argument error: LEFT", 1},
        {"REPLICATE('a', nan)", "argument error: REPLICATE", 1},
        {"SPACE(inf)", "string too long", 1},
    };
    expect_each_to_fail(cases);
    // Infinite numbers are brought into range where a range makes sense: a start beyond the end
    // gives nothing, one before the beginning gives the whole string, and a width stops at the
    // longest string.
    EXPECT_EQ(shown("SUBSTR('abc', inf)"), "");
    EXPECT_EQ(shown("SUBSTR('abc', -inf)"), "abc");
    EXPECT_EQ(shown("LEN(STR(1, inf))"), "65535");
    EXPECT_EQ(shown("INKEY(nan)"), "0"); // no key waiting
}

TEST_F(Expressions, AnArrayHoldingItselfIsFreedWithTheInterpreter) {
    // A weak pointer watches the elements without owning them, so the test does not itself keep
    // the array alive.
    std::weak_ptr<runtime::ArrayElements> cycle;
    {
        // A separate interpreter in an inner block, so that its destruction can be observed while
        // the fixture's run time lives on.
        runtime::Interpreter own(runtime);
        own.execute("a := {1, {2}}");
        own.execute("a[1] := a");
        // Adds a second, longer cycle through the nested array. Reference counts alone would never
        // free either one, so the interpreter has to break the links when it goes.
        own.execute("a[2][1] := a");
        cycle = own.find_variable("A")->as_array();
    }
    EXPECT_TRUE(cycle.expired());
}

} // namespace
} // namespace runtime_test
