// The form commands in programs of the language: @ ... SAY ... GET with PICTURE, WHEN, VALID and
// RANGE on locals and privates, READ, READ SAVE, CLEAR GETS, UPDATED(), @ ... PROMPT with MENU
// TO and SET WRAP / SET MESSAGE, driven by keys on a screen of cells.
#include "forms_fixture.hpp"
#include "runtime/forms/form_screen.hpp"

namespace runtime_test {
namespace {

namespace key = runtime::key_code;

// Runs whole programs against the fixture's run time, with the keys queued beforehand, so each
// test must type exactly what its READs and menus will take.
class FormCommands : public FormsFixture {
  protected:
    // Runs the program; 0, or 1 after an error.
    int run(std::string_view source) {
        const int code = runtime.run_script(source);
        // Checked after an error too, since run_script reports one by its return value.
        EXPECT_EQ(screen.keys_left(), 0u) << "the program ended before its keys";
        return code;
    }
};

TEST_F(FormCommands, AFormOfGetsIsReadFieldByFieldIntoItsVariables) {
    // Four letters do not fill the eight places of cName, so Enter is needed to leave the field;
    // the '@!' picture turns them into capitals.
    screen.type("wenk");
    screen.type({key::enter});
    screen.type("0");
    screen.type({key::enter}); // refused by VALID
    // The refused field keeps the cursor, so Home goes back to its start and the new digits
    // replace the 0.
    screen.type({key::home});
    screen.type("12.5");
    screen.type({key::enter});
    screen.type("y"); // the date's WHEN passes it over; the last place ends the READ
    EXPECT_EQ(run("PROCEDURE Main\n"
                  "   LOCAL cName := SPACE(8), nPrice := 0, dSince := CTOD('')\n"
                  "   PRIVATE lMember := .F.\n"
                  "   @ 2, 2 SAY 'Name' GET cName PICTURE '@!'\n"
                  "   @ 3, 2 SAY 'Price' GET nPrice PICTURE '999.99' VALID nPrice > 0\n"
                  "   @ 4, 2 SAY 'Since' GET dSince PICTURE '99/99/99' WHEN EMPTY(cName)\n"
                  "   @ 5, 2 GET lMember PICTURE 'Y'\n"
                  "   READ\n"
                  "   @ 10, 0 SAY cName + '|' + STR(nPrice, 6, 2) + '|' + DTOC(dSince) + '|' + ;\n"
                  "      IIF(lMember, 'Y', 'N') + '|' + IIF(UPDATED(), 'T', 'F')\n"
                  "RETURN\n"),
              0);
    // The pieces are 8 for the name, 6 for STR(12.5, 6, 2), 8 for the empty date and one for each
    // flag, which with four bars makes 28.
    EXPECT_EQ(screen.text(10, 0, 28), "WENK    | 12.50|  /  /  |Y|T");
    EXPECT_EQ(screen.text(2, 2, 13), "Name WENK    "); // the GET one column after its SAY
    // 'Price' fills columns 2 to 6 and one blank follows, so the field starts at 8; its picture
    // '999.99' is six wide.
    EXPECT_EQ(screen.text(3, 8, 6), " 12.50");
}

TEST_F(FormCommands, EscapeDropsTheFieldBeingTypedAndReadSaveKeepsTheGets) {
    // The first Escape ends READ SAVE and throws away "xy", which is why cCode is still 'abc' and
    // UPDATED() is false. The second ends the READ that finds the kept GET.
    screen.type("xy");
    screen.type({key::escape});
    screen.type({key::escape});
    EXPECT_EQ(run("cCode := 'abc'\n"
                  "@ 1, 1 GET cCode\n"
                  "READ SAVE\n"
                  "@ 2, 0 SAY cCode + IIF(UPDATED(), 'T', 'F')\n"
                  "READ\n"
                  "READ\n"), // the second READ had the GETs still; the third has none
              0);
    EXPECT_EQ(screen.text(2, 0, 4), "abcF");
}

TEST_F(FormCommands, ClearGetsAndClearDropTheGetsWaiting) {
    // No keys are typed: each READ has to return by itself, which it can do only if the GET before
    // it was dropped.
    EXPECT_EQ(run("n := 1\n"
                  "@ 1, 1 GET n\n"
                  "CLEAR GETS\n"
                  "READ\n"
                  "@ 1, 1 GET n\n"
                  "CLEAR\n"
                  "READ\n"),
              0);
}

TEST_F(FormCommands, ARangeRefusesAndAGetOfNothingIsAnError) {
    // 9 lies outside 1 to 5 and is refused, so Home and 4 follow in the same field. No Enter is
    // typed, because filling the single place ends it.
    screen.type("9");
    screen.type({key::home});
    screen.type("4");
    EXPECT_EQ(run("n := 3\n"
                  "@ 1, 1 GET n PICTURE '9' RANGE 1, 5\n"
                  "READ\n"
                  "@ 2, 0 SAY n\n"),
              0);
    EXPECT_EQ(screen.text(2, 0, 1), "4");
    // NIL has no type to edit, so the program fails at the GET itself, before a READ.
    EXPECT_EQ(run("x := NIL\n@ 1, 1 GET x\n"), 1);
}

TEST_F(FormCommands, MenuToChoosesAmongThePromptsAndCreatesItsVariable) {
    // From the first prompt, Up goes round to the third, and Up again to the second. SET WRAP ON
    // is needed for the first of these steps.
    screen.type({key::up, key::up, key::enter});
    EXPECT_EQ(run("SET WRAP ON\n"
                  "SET MESSAGE TO 23 CENTER\n"
                  "@ 5, 10 PROMPT 'Inventory' MESSAGE 'Stock and prices'\n"
                  "@ 6, 10 PROMPT 'Sales' MESSAGE 'The till'\n"
                  "@ 7, 10 PROMPT 'Quit'\n"
                  "MENU TO nChoice\n"
                  "@ 9, 0 SAY nChoice\n"),
              0);
    // The number is shown ten wide, and the eleventh cell is the blank screen behind it.
    EXPECT_EQ(screen.text(9, 0, 11), "         2 ");
    // Centred on 80 columns, the eight letters start at (80 - 8) / 2 = 36.
    EXPECT_EQ(screen.text(23, 36, 8), "The till");
    EXPECT_EQ(screen.looks(6, 10, 5), "EEEEE");
}

TEST_F(FormCommands, MenuToStartsAtTheVariablesChoiceAndEscapeGivesZero) {
    // Enter without a move takes the prompt that n already names, the second. Escape in the next
    // menu then writes 0 over that 2.
    screen.type({key::enter});
    screen.type({key::escape});
    EXPECT_EQ(run("LOCAL n := 2\n"
                  "@ 1, 1 PROMPT 'One'\n"
                  "@ 2, 1 PROMPT 'Two'\n"
                  "MENU TO n\n"
                  "@ 3, 0 SAY n\n"
                  "@ 1, 1 PROMPT 'One'\n"
                  "MENU TO n\n"
                  "@ 4, 0 SAY n\n"),
              0);
    EXPECT_EQ(screen.text(3, 0, 10), "         2");
    EXPECT_EQ(screen.text(4, 0, 10), "         0");
}

TEST_F(FormCommands, SetDateAndSetCenturyChangeHowDatesAreShownAndRead) {
    EXPECT_EQ(run("SET DATE GERMAN\n"
                  "SET CENTURY ON\n"
                  "@ 1, 0 SAY DTOC(STOD('19991231'))\n"
                  "SET DATE TO ANSI\n"
                  "@ 2, 0 SAY DTOS(CTOD('1999.12.31'))\n"
                  "SET CENTURY OFF\n"
                  "SET DATE FORMAT TO 'yyyy-mm-dd'\n"
                  "@ 3, 0 SAY DTOC(STOD('19991231'))\n"),
              0);
    EXPECT_EQ(screen.text(1, 0, 10), "31.12.1999");
    EXPECT_EQ(screen.text(2, 0, 8), "19991231");
    // The format's own four y's give the full year even though SET CENTURY is OFF.
    EXPECT_EQ(screen.text(3, 0, 10), "1999-12-31");
    EXPECT_EQ(run("SET DATE TO KLINGON\n"), 1);
}

} // namespace
} // namespace runtime_test
