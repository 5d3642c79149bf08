// The run time's form engines in WENKMENU, on the menu library's terminal driver and a key
// script: a light-bar menu, a form of GETs read and an alert, the last screen read back.
#include "wenkmenu_runner.hpp"

#include <gtest/gtest.h>

namespace {

using menulib::testing_support::Outcome;
using menulib::testing_support::shows;

class FormsInWenkmenu : public testing::Test {
  protected:
    Outcome run(const std::string& script, const std::string& keys) {
        return runner_.run(script, {"--keys", keys});
    }

  private:
    menulib::testing_support::WenkmenuRunner runner_;
};

TEST_F(FormsInWenkmenu, ALightBarMenuChoosesWithTheArrowsAndWraps) {
    const Outcome outcome = run("SET(35, .T.)\n"
                                "__ATPROMPT(5, 10, 'Inventory', 'Stock and prices')\n"
                                "__ATPROMPT(6, 10, 'Sales', 'The till')\n"
                                "__ATPROMPT(7, 10, 'Quit', 'Back to DOS')\n"
                                "SET(36, 23)\n"
                                "choice := 1\n"
                                "__MENUTO('choice')\n"
                                "? 'chose', choice\n",
                                "<Up><Up><Enter>");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "chose          2"));
    EXPECT_TRUE(shows(outcome, "The till"));
}

TEST_F(FormsInWenkmenu, AFormOfGetsIsReadFieldByField) {
    const Outcome outcome = run("name := SPACE(8)\n"
                                "price := 0\n"
                                "since := CTOD('')\n"
                                "__GET(2, 10, 'name', '@!')\n"
                                "__GET(3, 10, 'price', '999.99', '', '', 'price > 0')\n"
                                "__GET(4, 10, 'since', '99/99/99')\n"
                                "__READ()\n"
                                "SETPOS(10, 0)\n"
                                "? name + '|', price, DTOS(since)\n",
                                "wenk<Enter>0<Enter><Home>12.5<Enter>123199");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // The number keeps the width of its template.
    EXPECT_TRUE(shows(outcome, "WENK    |  12.50 19991231"));
    EXPECT_TRUE(shows(outcome, "          12/31/99"));
}

TEST_F(FormsInWenkmenu, AnAlertGivesTheOptionChosenAndTheScreenBack) {
    const Outcome outcome = run("? 'under'\n"
                                "n := ALERT('Leave the menu?', {'Yes', 'No'})\n"
                                "? 'answer', n\n",
                                "<Right><Enter>");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "answer          2"));
    EXPECT_FALSE(shows(outcome, "Leave the menu?"));
}

} // namespace
