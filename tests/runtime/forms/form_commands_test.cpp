// The routines the form commands lower to, from the program's side: @ ... GET and READ on
// variables named by their texts, WHEN and VALID as macros, CLEAR GETS, and @ ... PROMPT with
// MENU TO.
#include "forms_fixture.hpp"
#include "runtime/forms/form_screen.hpp"

namespace runtime_test {
namespace {

namespace key = runtime::key_code;

class FormCommands : public FormsFixture {
  protected:
    std::string shown(std::string_view text) { return wenk_test::shown(runtime, text); }
};

TEST_F(FormCommands, GetsAreShownAtOnceAndEditedByTheNextRead) {
    evaluate("name := 'abc  '");
    evaluate("price := 0");
    evaluate("born := CTOD('')");
    evaluate("member := .F.");
    evaluate("__GET(1, 10, 'name', '@!')");
    evaluate("__GET(2, 10, 'price', '999.99', '', '', 'price > 10')");
    evaluate("__GET(3, 10, 'born', '99/99/99', '', 'name = \"X\"')"); // WHEN passes it over
    evaluate("__GET(4, 10, 'member', 'Y')");
    EXPECT_EQ(screen.text(1, 10, 5), "ABC  "); // shown by its picture
    EXPECT_EQ(screen.text(2, 10, 6), "  0.00");
    EXPECT_EQ(screen.looks(2, 10, 6), "UUUUUU");

    screen.type("wenk");
    screen.type({key::enter});
    screen.type("5");
    screen.type({key::enter}); // refused by VALID
    screen.type({key::home});
    screen.type("12.5");
    screen.type({key::enter});
    screen.type("y"); // the last field's last place: the end of the READ
    EXPECT_EQ(shown("__READ()"), ".T.");
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(shown("name"), "WENK ");
    EXPECT_EQ(shown("price"), "12.50");
    EXPECT_EQ(shown("DTOC(born)"), "  /  /  ");
    EXPECT_EQ(shown("member"), ".T.");
    EXPECT_EQ(shown("UPDATED()"), ".T.");

    // The READ took its fields: the next one has none, and returns at once.
    EXPECT_EQ(shown("__READ()"), ".F.");
    EXPECT_EQ(shown("UPDATED()"), ".F.");
}

TEST_F(FormCommands, ClearGetsDropsTheFieldsWaiting) {
    evaluate("code := 'a'");
    evaluate("__GET(1, 1, 'code')");
    evaluate("__CLEARGETS()");
    EXPECT_EQ(shown("__READ()"), ".F.");
}

TEST_F(FormCommands, ARangeAndAGetOfNothingAreChecked) {
    evaluate("count := 3");
    evaluate("__GET(1, 1, 'count', '9', '', '', '', 1, 5)");
    screen.type("9");
    screen.type({key::home});
    screen.type("4");
    evaluate("__READ()");
    EXPECT_EQ(shown("count"), "4");
    try {
        runtime.evaluate_macro("__GET(1, 1, 'never_set')");
        ADD_FAILURE() << "a GET of NIL gave no error";
    } catch (const runtime::RuntimeError& error) {
        EXPECT_EQ(error.message, "argument error: __GET");
    }
}

TEST_F(FormCommands, MenuToChoosesAmongThePromptsWaitingAndSetWrapGoesRound) {
    evaluate("__ATPROMPT(5, 10, 'Inventory', 'Stock and prices')");
    evaluate("__ATPROMPT(6, 10, 'Sales')");
    evaluate("__ATPROMPT(7, 10, 'Quit')");
    EXPECT_EQ(screen.text(6, 10, 5), "Sales");
    evaluate("SET(35, .T.)"); // SET WRAP ON
    evaluate("choice := 2");
    screen.type({key::down, key::down, key::enter});
    EXPECT_EQ(shown("__MENUTO('choice')"), "1");
    EXPECT_EQ(shown("choice"), "1");
    // The menu took its prompts.
    EXPECT_EQ(shown("__MENUTO('choice')"), "0");
}

} // namespace
} // namespace runtime_test
