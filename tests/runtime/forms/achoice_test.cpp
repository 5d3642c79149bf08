// ACHOICE: the scrolling list with and without a user function, items that may not be chosen,
// and the built-in's arguments.
#include "forms_fixture.hpp"
#include "runtime/forms/achoice.hpp"
#include "runtime/forms/form_screen.hpp"

namespace runtime_test {
namespace {

namespace key = runtime::key_code;
using runtime::ChoiceMode;
using runtime::ChoiceReply;

class Achoice : public FormsFixture {
  protected:
    // Four items in a window of two rows at rows 2 and 3.
    int choose(std::vector<bool> selectable = {true, true, true, true},
               runtime::ChoiceHandler handler = {}) {
        // "Two" and "Three" share a first letter, so typing t twice can be seen to move from one
        // to the next.
        const char* texts[] = {"One", "Two", "Three", "Four"};
        std::vector<runtime::ChoiceItem> items;
        // Four flags are read whatever the vector's size, so a caller must pass at least four.
        for (std::size_t i = 0; i < 4; ++i) {
            items.push_back({texts[i], selectable[i]});
        }
        // Top, left, bottom and right: columns 5 to 12 make the rows eight cells wide.
        runtime::ChoiceList list(runtime, {2, 5, 3, 12}, std::move(items), std::move(handler));
        const int chosen = list.choose();
        // A key still waiting means the list ended earlier than the test meant it to.
        EXPECT_EQ(screen.keys_left(), 0u);
        return chosen;
    }
};

struct ChoiceCase {
    // Refers to an array that lives as long as the table of cases it is written in; a copy kept
    // beyond that table would dangle.
    std::initializer_list<std::int16_t> keys;
    int chosen;
};

TEST_F(Achoice, KeysWithoutAUserFunction) {
    // With two rows in the window a page is two items: page down goes from 1 to 3, and page up
    // from 4 to 2. Left and right leave the list with 0, as Escape does.
    const ChoiceCase cases[] = {
        {{key::enter}, 1},
        {{key::down, key::down, key::enter}, 3},
        {{key::down, key::down, key::down, key::down, key::enter}, 4}, // stops at the end
        {{key::up, key::enter}, 1},
        {{key::page_down, key::enter}, 3},
        {{key::end, key::page_up, key::enter}, 2},
        {{key::end, key::home, key::enter}, 1},
        {{'f', key::enter}, 4}, // a letter goes to the item it starts
        {{'t', 't', key::enter}, 3},
        {{key::escape}, 0},
        {{key::down, key::left}, 0},
        {{key::right}, 0},
    };
    for (const ChoiceCase& test : cases) {
        screen.type(test.keys);
        EXPECT_EQ(choose(), test.chosen) << "case " << (&test - cases);
    }
}

TEST_F(Achoice, TheWindowScrollsToTheLitItem) {
    screen.type({key::down, key::down, key::enter});
    EXPECT_EQ(choose(), 3);
    // "One" has scrolled off, and both texts are padded with blanks to the width of the window.
    EXPECT_EQ(screen.text(2, 5, 8), "Two     ");
    EXPECT_EQ(screen.text(3, 5, 8), "Three   ");
    EXPECT_EQ(screen.looks(3, 5, 8), "EEEEEEEE");
    EXPECT_EQ(screen.looks(2, 5, 8), "SSSSSSSS");
}

TEST_F(Achoice, ItemsThatMayNotBeChosenArePassedOverAndShownUnselected) {
    screen.type({key::down, key::enter});
    EXPECT_EQ(choose({true, false, true, true}), 3);
    EXPECT_EQ(screen.looks(2, 5, 3), "UUU"); // Two, above the lit Three
    screen.type({key::enter});
    EXPECT_EQ(choose({false, true, true, true}), 2); // the first that may be
    // No key is typed for this call: with nothing to choose, the list returns at once.
    EXPECT_EQ(choose({false, false, false, false}), 0);
}

TEST_F(Achoice, TheUserFunctionIsAskedAtTheEndsAndForKeysTheListDoesNotTake) {
    std::vector<std::string> calls;
    const auto handler = [&](ChoiceMode mode, int item, int row) {
        // Written as mode:item@row, the item counted from 1 and the row from 0 within the window;
        // "3:4@1" is mode 3 for item 4 on the second row.
        calls.push_back(std::to_string(int(mode)) + ":" + std::to_string(item) + "@" +
                        std::to_string(row));
        if (mode != ChoiceMode::exception) {
            return ChoiceReply::carry_on;
        }
        // The handler is not given the key, so it asks the screen for the last one.
        switch (screen.last_key_code()) {
        case key::enter: return ChoiceReply::select;
        case key::escape: return ChoiceReply::abort;
        case 'f': return ChoiceReply::go_to;
        default: return ChoiceReply::carry_on;
        }
    };
    // Up at the first item gives the mode 1 call. Then x, f and Enter each come as an exception: x
    // changes nothing, the reply to f moves to "Four", and Enter selects it.
    screen.type({key::up, 'x', 'f', key::enter});
    EXPECT_EQ(choose({true, true, true, true}, handler), 4);
    // Idle only when no key waits: here once, after the last key's reply was taken.
    EXPECT_EQ(calls, (std::vector<std::string>{"1:1@0", "3:1@0", "3:1@0", "3:4@1"}));

    calls.clear();
    // End moves to item 4 without a call; only the Down beyond it is reported, as mode 2. Escape
    // is then an exception, and the abort reply gives 0.
    screen.type({key::end, key::down, key::escape});
    EXPECT_EQ(choose({true, true, true, true}, handler), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"2:4@1", "3:4@1"}));

    calls.clear();
    EXPECT_EQ(choose({false, false, false, false}, handler), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"4:1@0"}));
}

TEST_F(Achoice, TheBuiltinStopsAtAnEmptyItemAndTakesSelectableFlags) {
    // The empty third item cuts the list to two, so End lands on 'b' and 'c' is never reached.
    screen.type({key::end, key::enter});
    EXPECT_EQ(evaluate("ACHOICE(1, 1, 5, 10, {'a', 'b', '', 'c'})").as_numeric().value, 2);
    screen.type({key::down, key::enter});
    EXPECT_EQ(evaluate("ACHOICE(1, 1, 5, 10, {'a', 'b', 'c'}, {.T., .F., .T.})").as_numeric().value,
              3);
    // A single logical in place of the array holds for the whole list: with .F. nothing can be
    // chosen, and no key is needed.
    EXPECT_EQ(evaluate("ACHOICE(1, 1, 5, 10, {'a'}, .F.)").as_numeric().value, 0);
    screen.type({key::down, key::enter});
    EXPECT_EQ(evaluate("ACHOICE(1, 1, 5, 10, {'a', 'b'}, .T., '', 1)").as_numeric().value, 2);
}

} // namespace
} // namespace runtime_test
