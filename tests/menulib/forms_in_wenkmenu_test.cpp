// The form commands in WENKMENU, on the menu library's terminal driver and a key script: the
// examples' form of GETs and light-bar menu, and an alert, the last screen read back.
#include "wenkmenu_runner.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using menulib::testing_support::Outcome;
using menulib::testing_support::shows;

class FormsInWenkmenu : public testing::Test {
  protected:
    Outcome run(const std::string& program, const std::string& keys) {
        return runner_.run(program, {"--keys", keys});
    }
    static std::string example(const std::string& name) {
        std::ifstream file(std::string(WENK_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
        EXPECT_TRUE(file) << "examples/" << name << " is missing";
        return {std::istreambuf_iterator<char>(file), {}};
    }

  private:
    menulib::testing_support::WenkmenuRunner runner_;
};

TEST_F(FormsInWenkmenu, TheFormExampleReadsItsFieldsAndRefusesWhatItsCheckRefuses) {
    // The age 0 is refused by VALID; the last field's one place ends the READ.
    const Outcome outcome = run(example("form.prg"), "wenk<Enter>0<Enter><Home>42<Enter>123199y");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "Name     WENK"));
    EXPECT_TRUE(shows(outcome, "Age       42"));
    EXPECT_TRUE(shows(outcome, "Saved: WENK, 42, 12/31/99, a member"));
}

TEST_F(FormsInWenkmenu, TheMenuExampleChoosesByArrowsAndLettersAndLeaves) {
    const Outcome outcome = run(example("menu.prg"), "<Down><Enter>xq");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(shows(outcome, "Left the menu"));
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
