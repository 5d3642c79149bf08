// MENU TO: the light bar driven by keys, SET WRAP, the message row and hot keys.
#include "forms_fixture.hpp"
#include "runtime/forms/form_screen.hpp"
#include "runtime/forms/menu_to.hpp"

namespace runtime_test {
namespace {

namespace key = runtime::key_code;

class MenuTo : public FormsFixture {
  protected:
    // Builds a new menu on every call, so no bar position is carried over from one case to the
    // next. The third prompt begins with a blank on purpose, for the test of first letters.
    int choose(int initial = 1) {
        runtime::LightBarMenu menu(runtime, {{5, 10, "Add", "Add a record"},
                                             {6, 10, "Browse", "Look through them"},
                                             {7, 10, " Close", "Close the file"}});
        return menu.choose(initial);
    }
};

// One run of the menu: the keys to type, SET WRAP, the prompt the bar starts on, counted from 1,
// and the expected result.
struct MenuCase {
    std::initializer_list<std::int16_t> keys;
    bool wrap;
    int initial;
    int chosen;
};

TEST_F(MenuTo, KeysMoveTheBarAndChooseOrGiveZero) {
    // Right and left move the bar as down and up do. A letter that starts no prompt, such as x,
    // leaves the bar where it was, so the Enter after it takes the first.
    const MenuCase cases[] = {
        {{key::enter}, false, 1, 1},
        {{key::down, key::down, key::enter}, false, 1, 3},
        {{key::right, key::left, key::right, key::enter}, false, 1, 2},
        {{key::down, key::down, key::down, key::enter}, false, 1, 3}, // stops at the end
        {{key::down, key::down, key::down, key::enter}, true, 1, 1},  // SET WRAP: round
        {{key::up, key::enter}, false, 1, 1},
        {{key::up, key::enter}, true, 1, 3},
        {{key::end, key::enter}, false, 1, 3},
        {{key::end, key::home, key::enter}, false, 1, 1},
        {{'b'}, false, 1, 2}, // a first letter chooses at once
        {{'C'}, false, 1, 3}, // after the prompt's leading blank
        {{'x', key::enter}, false, 1, 1},
        {{key::down, key::escape}, false, 1, 0},
        {{key::enter}, false, 2, 2},
        {{key::enter}, false, 9, 1}, // an initial choice out of range: the first
    };
    for (const MenuCase& test : cases) {
        // Set afresh for every case, because all of them share one run time and a setting would
        // otherwise last into the next.
        runtime.settings().set(runtime::set_number::wrap, runtime::Value::logical(test.wrap));
        screen.type(test.keys);
        EXPECT_EQ(choose(test.initial), test.chosen) << "case " << (&test - cases);
        // Shows that a letter, Escape or Enter ended the menu at the key expected, with none left
        // over.
        EXPECT_EQ(screen.keys_left(), 0u);
    }
}

TEST_F(MenuTo, TheChosenPromptIsLitAndItsMessageShownCentred) {
    runtime.settings().set(runtime::set_number::message, runtime::Value::integer(23));
    runtime.settings().set(runtime::set_number::message_centre, runtime::Value::logical(true));
    screen.type({key::down, key::enter});
    EXPECT_EQ(choose(), 2);
    EXPECT_EQ(screen.text(5, 10, 6), "Add   ");
    // The bar has moved on, so the first prompt is back in the standard look while the chosen one
    // stays lit after the menu ends.
    EXPECT_EQ(screen.looks(5, 10, 3), "SSS");
    EXPECT_EQ(screen.text(6, 10, 6), "Browse");
    EXPECT_EQ(screen.looks(6, 10, 6), "EEEEEE");
    // Seventeen letters on 80 columns leave 63, and half of that, rounded down, is the starting
    // column 31.
    EXPECT_EQ(screen.text(23, 31, 17), "Look through them");
    EXPECT_EQ(screen.text(23, 0, 31), std::string(31, ' ')); // the first message is gone
}

TEST_F(MenuTo, AHotKeyRunsItsProcedureAndTheMenuGoesOn) {
    constexpr std::int16_t f2 = -1;
    int runs = 0;
    runtime.hot_keys().bind(f2, [&] { ++runs; });
    // The hot key comes between the move and the choice: its procedure must run once while the bar
    // stays on the second prompt, which Enter then takes.
    screen.type({key::down, f2, key::enter});
    EXPECT_EQ(choose(), 2);
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTo, NoPromptsGiveZeroWithoutAKey) {
    // With an empty list the initial choice of 1 names nothing, and the menu returns before it
    // would wait for a key.
    runtime::LightBarMenu menu(runtime, {});
    EXPECT_EQ(menu.choose(1), 0);
}

} // namespace
} // namespace runtime_test
