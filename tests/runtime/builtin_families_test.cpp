// The run time's string, number, date, array and program built-ins, through the interpreter as
// a program calls them, and the settings they read.
#include "runtime/dates.hpp"
#include "runtime_fixture.hpp"

#include <gmock/gmock.h>

namespace runtime_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Rows compare shown text, not values, so the form counts as well: SQRT(16) has to come out as
// 4.00, not 4. The rows of a table run in order on one run time, so a row may depend on a setting
// changed by a row above it.
struct Shown {
    std::string_view text;
    std::string_view shown;
};

// GoogleTest builds a new fixture object for each test, while within one test variables and
// settings carry over from one evaluation to the next.
class Builtins : public StartedRuntime {
  protected:
    // Taking the array by reference lets the compiler deduce its length, so a plain pointer does
    // not compile here. A mismatch is recorded with its expression and the loop goes on, so one
    // run reports all the failing rows.
    template <std::size_t count> void expect_each(const Shown (&cases)[count]) {
        for (const auto& [text, expected] : cases) {
            EXPECT_EQ(shown(text), expected) << text;
        }
    }
    // The message of the error a text gives, "" when it gives none.
    std::string error_of(std::string_view text) {
        // Only a RuntimeError is turned into text; another kind of exception leaves the helper and
        // fails the test.
        try {
            runtime.evaluate_macro(text);
        } catch (const runtime::RuntimeError& error) {
            return error.message;
        }
        return {};
    }
};

TEST_F(Builtins, StringsAreSearchedReplacedAndPadded) {
    // In STRTRAN the fourth argument is the first occurrence to replace and the fifth is how many:
    // from 2, 'a.b.c.d' keeps its first dot and gives a.b-c-d. An empty search text finds nothing
    // and changes nothing. PADC puts the odd blank on the right: three fill characters around 'ab'
    // split into one before and two after.
    const Shown cases[] = {
        {"AT('b', 'abcb')", "2"},
        {"AT('', 'abc')", "0"},
        {"AT('x', 'abc')", "0"},
        {"RAT('b', 'abcb')", "4"},
        {"STRTRAN('a.b.c', '.')", "abc"},
        {"STRTRAN('a.b.c.d', '.', '-', 2)", "a.b-c-d"},
        {"STRTRAN('a.b.c.d', '.', '-', 1, 2)", "a-b-c.d"},
        {"STRTRAN('aaa', '', 'x')", "aaa"},
        {"STUFF('abcdef', 2, 3, 'XY')", "aXYef"},
        {"STUFF('abc', 10, 1, 'Z')", "abcZ"},
        {"STUFF('abc', 2, 0, '-')", "a-bc"},
        {"PADR('ab', 4) + '|'", "ab  |"},
        {"PADL('ab', 4, '*')", "**ab"},
        {"PADC('ab', 5, '.')", ".ab.."},
        {"PADR('abcdef', 3)", "abc"},
        {"PADL(42, 5)", "   42"},
        {"ISALPHA('a1')", ".T."},
        {"ISALPHA('1a')", ".F."},
        {"ISDIGIT('7x')", ".T."},
        {"ISUPPER('Ab')", ".T."},
        {"ISLOWER('Ab')", ".F."},
        {"ISALPHA('')", ".F."},
    };
    expect_each(cases);
}

TEST_F(Builtins, SoundexCodesNamesByTheirSound) {
    // Neighbouring letters of one code count once. In Tymczak, M gives 5, C and Z together give 2,
    // and K gives a second 2 because a vowel stands between, hence T522. In Pfister the F shares
    // the code of the leading P and is dropped. Short codes are filled with zeros to four places,
    // and a text with no letters gives four blanks.
    const Shown cases[] = {
        {"SOUNDEX('Robert')", "R163"},   {"SOUNDEX('Rupert')", "R163"},
        {"SOUNDEX('Tymczak')", "T522"},  {"SOUNDEX('Pfister')", "P236"},
        {"SOUNDEX('Ashcraft')", "A261"}, // H does not part S and C
        {"SOUNDEX('Lee')", "L000"},      {"SOUNDEX('123') + '|'", "    |"},
    };
    expect_each(cases);
}

TEST_F(Builtins, TransformLaysValuesOutByTheirPicture) {
    // Without @R a literal in the picture uses up a character of the value, so the 'd' of 'abcdef'
    // is lost to the dash; with @R the dash is inserted and all seven digits stay. A number too
    // wide for its picture shows as stars instead of losing digits. @C marks the positive number
    // and @X the negative one.
    const Shown cases[] = {
        {"TRANSFORM('abc', '@!')", "ABC"},
        {"TRANSFORM('abcdef', '!!X-XX')", "ABc-ef"}, // a literal takes a character's place
        {"TRANSFORM('5551234', '@R 999-9999')", "555-1234"},
        {"TRANSFORM(1234.5, '9,999.99')", "1,234.50"},
        {"TRANSFORM(12.5, '9,999.99')", "   12.50"},
        {"TRANSFORM(-12.5, '9999.99')", " -12.50"},
        {"TRANSFORM(123456, '999')", "***"},
        {"TRANSFORM(42, '$$$$$')", "$$$42"},
        {"TRANSFORM(42, '*****')", "***42"},
        {"TRANSFORM(0, '@Z 999') + '|'", "   |"},
        {"TRANSFORM(-5, '@( 999')", " (5)"},
        {"TRANSFORM(5, '@B 999') + '|'", "5  |"},
        {"TRANSFORM(5, '@C 9')", "5 CR"},
        {"TRANSFORM(-5, '@X 9')", "5 DB"},
        {"TRANSFORM(1234.5, '@E 9,999.99')", "1.234,50"},
        {"TRANSFORM(.T., 'Y')", "Y"},
        {"TRANSFORM(.F., 'L')", "F"},
        {"TRANSFORM(CTOD('12/31/99'), '@E')", "31/12/99"},
        {"TRANSFORM(CTOD('12/31/99'), '')", "12/31/99"},
    };
    expect_each(cases);
}

TEST_F(Builtins, NumbersRoundAndTakeTheFamilysSigns) {
    // Halves round away from zero, so -2.5 becomes -3, and negative places round to the left of
    // the point. MOD takes the sign of its divisor: -1 less 3 times the floor of -1/3 is 2, and 1
    // with divisor -3 gives -2. A divisor of zero gives the first number back.
    const Shown cases[] = {
        {"ABS(-3)", "3"},
        {"ABS(-2.5)", "2.5"},
        {"ROUND(2.345, 2)", "2.35"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(1234, -2)", "1200"},
        {"MAX(3, 7)", "7"},
        {"MIN(3, 7)", "3"},
        {"MOD(7, 3)", "1"},
        {"MOD(-1, 3)", "2"},
        {"MOD(1, -3)", "-2"},
        {"MOD(5, 0)", "5"},
        {"SQRT(16)", "4.00"},
        {"SQRT(-4)", "0.00"},
        {"EXP(0)", "1.00"},
        {"LOG(EXP(2))", "2.00"},
        {"DTOC(MAX(CTOD('01/02/90'), CTOD('01/01/90')))", "01/02/90"},
    };
    expect_each(cases);
    EXPECT_EQ(error_of("MAX(1, 'a')"), "argument error: MAX");
}

TEST_F(Builtins, DatesFollowTheDateFormatCenturyAndEpoch) {
    // CTOD reads its text by the current date style, while STOD takes year, month and day in a
    // fixed order, which keeps the STOD rows independent of the settings. A text that is no date
    // gives the empty date instead of an error.
    const Shown american[] = {
        {"DTOS(CTOD('02/29/96'))", "19960229"},
        {"DTOC(CTOD('02/30/96')) + '|'", "  /  /  |"}, // no such day: the empty date
        {"DTOC(STOD('20000101'))", "01/01/00"},
        {"DAY(CTOD('03/15/91'))", "15"},
        {"MONTH(CTOD('03/15/91'))", "3"},
        {"YEAR(CTOD('03/15/91'))", "1991"},
        {"DOW(STOD('20000101'))", "7"}, // a Saturday
        {"CDOW(STOD('20000102'))", "Sunday"},
        {"CMONTH(STOD('19991231'))", "December"},
        {"CDOW(CTOD('')) + '|'", "|"},
        {"DTOS(CTOD('')) + '|'", "        |"},
        {"STOD('2000013x') = CTOD('')", ".T."},
    };
    expect_each(american);

    runtime.settings().set_date_style("german");
    runtime.settings().set_century(true);
    EXPECT_EQ(shown("DTOC(STOD('19960229'))"), "29.02.1996");
    EXPECT_EQ(shown("DTOS(CTOD('31.12.1999'))"), "19991231");
    runtime.settings().set_date_style("ansi"); // the century stays
    EXPECT_EQ(shown("DTOC(STOD('19960229'))"), "1996.02.29");

    // The texts below are month first with two-digit years, so both settings have to go back
    // before CTOD reads them.
    runtime.settings().set_century(false);
    runtime.settings().set_date_style("american");
    // The epoch is the first year of the hundred that two-digit years fall in: from 1950 to 2049,
    // so 49 means 2049 and 50 means 1950.
    evaluate("SET(5, 1950)"); // SET EPOCH TO 1950
    EXPECT_EQ(shown("DTOS(CTOD('01/01/49'))"), "20490101");
    EXPECT_EQ(shown("DTOS(CTOD('01/01/50'))"), "19500101");
    EXPECT_EQ(runtime::day_number_of(2000, 1, 1), 2451545); // the Julian day
}

TEST_F(Builtins, ArraysGrowShrinkAndAreSearchedWithoutBlocks) {
    const Shown cases[] = {
        {"LEN(ARRAY(3, 2))", "3"},         {"LEN(ARRAY(3, 2)[1])", "2"},
        {"VALTYPE(ARRAY(2)[1])", "U"},     {"ATAIL({1, 2, 3})", "3"},
        {"VALTYPE(ATAIL({}))", "U"},       {"ASCAN({'ab', 'cd'}, 'c')", "2"}, // = of SET EXACT OFF
        {"ASCAN({1, 'x', 2}, 2)", "3"},                                       // other types pass
        {"ASCAN({1, 2, 1}, 1, 2)", "3"},   {"ASCAN({1, 2, 1}, 1, 2, 1)", "0"},
        {"LEN(ASIZE({1, 2, 3}, 1))", "1"},
    };
    expect_each(cases);

    evaluate("a := {1, 2, 3, 4}");
    // The later elements move down and the length stays 4, which leaves {1, 3, 4, NIL}.
    evaluate("ADEL(a, 2)");
    EXPECT_EQ(shown("STR(a[1], 1) + STR(a[2], 1) + STR(a[3], 1) + VALTYPE(a[4])"), "134U");
    // The elements move up and the last one falls off, here the NIL, which gives {NIL, 1, 3, 4}.
    evaluate("AINS(a, 1)");
    EXPECT_EQ(shown("VALTYPE(a[1]) + STR(a[2], 1) + STR(a[4], 1)"), "U14");
    // Filling starts at element 3 and runs to the end: {NIL, 1, 9, 9}.
    evaluate("AFILL(a, 9, 3)");
    EXPECT_EQ(shown("STR(a[2], 1) + STR(a[3], 1) + STR(a[4], 1)"), "199");
    // Copying starts at source element 2 and target element 3. The count of 5 is cut to the two
    // elements there are, so c is {0, 0, 2, 3}.
    evaluate("c := ACOPY({1, 2, 3}, {0, 0, 0, 0}, 2, 5, 3)");
    EXPECT_EQ(shown("STR(c[1], 1) + STR(c[3], 1) + STR(c[4], 1)"), "023");
    evaluate("d := {{1}}");
    evaluate("e := ACLONE(d)");
    evaluate("e[1][1] := 5");
    EXPECT_EQ(shown("d[1][1]"), "1"); // the nested array was copied too
    EXPECT_EQ(shown("AADD(d, 7)"), "7");
    EXPECT_EQ(shown("LEN(d)"), "2");
}

TEST_F(Builtins, ArraysRefuseWhatCannotBeBuilt) {
    EXPECT_THAT(error_of("ARRAY(100000000)"), HasSubstr("array too large"));
    // The dimensions multiply: 5000 by 5000 asks for 25,000,000 elements, so the limit covers
    // nested arrays too.
    EXPECT_THAT(error_of("ARRAY(5000, 5000)"), HasSubstr("array too large"));
    EXPECT_EQ(error_of("AADD('x', 1)"), "argument error: AADD");
    evaluate("f := {1}");
    // The array is added by reference, so f[2] is f itself, and a copy that followed it down would
    // never end.
    evaluate("AADD(f, f)");
    EXPECT_THAT(error_of("ACLONE(f)"), HasSubstr("holds itself"));
    evaluate("ASIZE(f, 1)"); // today's interpreter frees no cycle made by a built-in
}

TEST_F(Builtins, SetReportsTheSettingBeforeAndChangesIt) {
    // The order of the rows matters. A call with a new value shows the old one, and the next row
    // reads the change back: DECIMALS goes from 2 to 4, and only then does 10 / 3 show four
    // places.
    const Shown cases[] = {
        {"SET(1)", ".F."},       // EXACT
        {"SET(1, 'ON')", ".F."}, // the value before
        {"SET(1)", ".T."},       //
        {"SET(3, 4)", "2"},      // DECIMALS
        {"10 / 3", "3.3333"},    //
        {"SET(4)", "mm/dd/yy"},  // DATEFORMAT
        {"SET(8)", ".T."},       // EXCLUSIVE
        {"SET(15, 'GR+/B')", "W/N,N/W,N,N,N/W"},
        {"SETCOLOR()", "GR+/B"}, // the colour is the run time's
        {"SET(35, .T.)", ".F."}, // WRAP
        {"SET(36, 23)", "0"},    // MESSAGE
        {"VALTYPE(SET(99))", "U"},
    };
    expect_each(cases);
    // The same changes are read through the C++ side, which shows that SET writes the settings the
    // run time itself uses.
    EXPECT_TRUE(runtime.settings().exact());
    EXPECT_TRUE(runtime.settings().wrap());
    EXPECT_EQ(runtime.settings().message_row(), 23);
    EXPECT_EQ(runtime.decimals(), 4);
    EXPECT_EQ(error_of("SET(1, 5)"), "argument error: SET");
    EXPECT_EQ(error_of("SET(5, 10)"), "argument error: SET"); // no such epoch
    EXPECT_EQ(error_of("SET(99, 1)"), "argument error: SET");
    EXPECT_TRUE(runtime.settings().soft_seek() == false && runtime.settings().deleted() == false);
}

TEST_F(Builtins, SetExactComparesWholeTextsLessTheirTrailingBlanks) {
    // With EXACT off, = compares only as far as the right text reaches: 'ABC' matches 'AB', but
    // 'AB' does not match the longer 'AB  '.
    const Shown off[] = {
        {"'ABC' = 'AB'", ".T."}, {"'AB' = 'AB  '", ".F."}, {"ASCAN({'ABC'}, 'AB')", "1"}};
    expect_each(off);
    evaluate("SET(1, .T.)");
    // The == operator ignores the setting and still counts trailing blanks, while ASCAN follows it
    // just as = does.
    const Shown on[] = {
        {"'ABC' = 'AB'", ".F."},       {"'AB' = 'AB  '", ".T."},  {"'AB' != 'AB '", ".F."},
        {"'AB' < 'ABC'", ".T."},       {"'AB  ' == 'AB'", ".F."}, {"ASCAN({'ABC'}, 'AB')", "0"},
        {"ASCAN({'AB '}, 'AB')", "1"},
    };
    expect_each(on);
}

TEST_F(Builtins, SetCursorAndErrorLevelKeepWhatTheyWereGiven) {
    // Both functions return the value held before the call, so the first call shows the starting
    // value and the second shows what the first one set.
    EXPECT_EQ(shown("SETCURSOR(0)"), "1");
    EXPECT_EQ(shown("SETCURSOR()"), "0");
    EXPECT_EQ(shown("ERRORLEVEL(3)"), "0");
    EXPECT_EQ(shown("ERRORLEVEL()"), "3");
}

TEST_F(Builtins, QoutWritesALineOfItsArgumentsAndDevposMovesTheCursor) {
    evaluate("QOUT('a', 1, .T.)");
    evaluate("QQOUT('b')");
    // QOUT starts with the line break instead of ending with it, so the text of QQOUT joins the
    // same line. The ten blanks before the 1 are one separator and nine of padding, from a number
    // width of ten.
    EXPECT_EQ(terminal.text(), "\r\na          1 .T.b");
    evaluate("DEVPOS(3, 7)");
    EXPECT_EQ(shown("ROW()"), "3");
    EXPECT_EQ(shown("COL()"), "7");
}

TEST_F(Builtins, QoutShowsDatesBySetDateAndNumbersBySetFixed) {
    runtime.settings().set_date_style("BRITISH");
    evaluate("SET(2, .T.)"); // FIXED
    evaluate("SET(3, 3)");   // DECIMALS
    evaluate("QQOUT(STOD('19991231'), 7)");
    // FIXED gives even the whole number 7 its three decimals, and the field grows from 10 to 14
    // places to hold the point and the digits.
    EXPECT_EQ(terminal.text(), "31/12/99          7.000");
}

TEST_F(Builtins, TheDevicePrinterMovesThePrinterHead) {
    evaluate("SET(20, 'PRINTER')");
    evaluate("DEVPOS(2, 5)");
    EXPECT_EQ(shown("STR(PROW(), 1) + STR(PCOL(), 1)"), "25");
    // Row 1 lies above row 2, where the head stands, and paper cannot go back.
    evaluate("DEVPOS(1, 0)"); // up: a new page first
    EXPECT_EQ(shown("STR(PROW(), 1) + STR(PCOL(), 1)"), "10");
}

TEST_F(Builtins, APasswordHashIsSaltedAndChecksOnlyItsOwnText) {
    evaluate("h := PASSHASH('secret')");
    evaluate("g := PASSHASH('secret')");
    EXPECT_THAT(shown("h"), StartsWith("$argon2id$"));
    EXPECT_THAT(shown("h"), Not(HasSubstr("secret")));
    // Equal texts give different hashes, so a stored hash can only be checked with PASSCHECK,
    // never by comparing it with a new one.
    EXPECT_EQ(shown("h == g"), ".F."); // a salt of its own each time
    EXPECT_EQ(shown("PASSCHECK('secret', h)"), ".T.");
    EXPECT_EQ(shown("PASSCHECK('Secret', h)"), ".F.");
    // A text that is not a hash counts as a failed check, not as an error.
    EXPECT_EQ(shown("PASSCHECK('secret', 'not a hash')"), ".F.");
}

} // namespace
} // namespace runtime_test
