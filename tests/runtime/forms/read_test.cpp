// READ driven by keys: the pictures of character, numeric, date and logical fields, VALID,
// RANGE and WHEN, the keys that leave a field and end the form, the scoreboard and settings.
#include "forms_fixture.hpp"
#include "runtime/format.hpp"
#include "runtime/forms/form_screen.hpp"
#include "runtime/forms/read.hpp"

#include <memory>

namespace runtime_test {
namespace {

namespace key = runtime::key_code;
using runtime::Value;

class Read : public FormsFixture {
  protected:
    // A field on row `row` of a variable the test keeps.
    runtime::FormField& field(int row, Value initial, std::string picture = {}) {
        variables_.push_back(std::make_shared<Value>(std::move(initial)));
        const std::shared_ptr<Value> variable = variables_.back();
        runtime::FormField added;
        added.row = row;
        added.column = 10;
        added.get = [variable] { return *variable; };
        added.set = [variable](const Value& value) { *variable = value; };
        added.picture = std::move(picture);
        fields_.push_back(std::move(added));
        return fields_.back();
    }
    const Value& variable(std::size_t n) const { return *variables_.at(n); }
    std::string shown(std::size_t n) const { return runtime::display_text(variable(n)); }
    bool read() {
        const bool updated = runtime::FormReader(runtime, fields_).read();
        EXPECT_EQ(screen.keys_left(), 0u) << "the READ ended before its keys";
        return updated;
    }
    void set(int number, Value value) { runtime.settings().set(number, value); }

    std::vector<std::shared_ptr<Value>> variables_;
    std::vector<runtime::FormField> fields_;
};

TEST_F(Read, PicturesShapeWhatIsTypedIntoEachKindOfField) {
    field(1, Value::character("     "), "@!");
    field(2, Value::integer(0), "999.99");
    field(3, Value::date(0), "99/99/99");
    field(4, Value::logical(false), "Y");
    screen.type("abc");
    screen.type({key::enter});
    screen.type("12.5");
    screen.type({key::enter});
    screen.type("123199"); // the last place typed goes on to the next field
    screen.type("y");      // and so does the logical's one place
    EXPECT_TRUE(read());
    EXPECT_EQ(shown(0), "ABC  ");
    EXPECT_EQ(variable(1).as_numeric().value, 12.5);
    EXPECT_EQ(shown(2), "12/31/99");
    EXPECT_TRUE(variable(3).as_logical());
    // Each field shown again by its picture once it is left.
    EXPECT_EQ(screen.text(1, 10, 5), "ABC  ");
    EXPECT_EQ(screen.text(2, 10, 6), " 12.50");
    EXPECT_EQ(screen.text(4, 10, 1), "Y");
    EXPECT_EQ(screen.looks(2, 10, 6), "UUUUUU");
    EXPECT_TRUE(runtime.state().updated);
}

TEST_F(Read, ANumbersFirstDigitClearsItAndThePointPlacesTheWholePart) {
    field(1, Value::number(345.67, 2), "9999.99");
    screen.type("7.5");
    screen.type({key::enter});
    read();
    EXPECT_EQ(variable(0).as_numeric().value, 7.5);
    field(2, Value::integer(42), "999");
    fields_.erase(fields_.begin());
    screen.type({key::end});
    screen.type("7");
    read();
    EXPECT_EQ(variable(1).as_numeric().value, 47); // moving first keeps what is there
}

TEST_F(Read, TheKFunctionClearsACharacterFieldOnItsFirstKey) {
    field(1, Value::character("old"), "@K");
    field(2, Value::character("old"));
    screen.type("n");
    screen.type({key::enter});
    screen.type("n");
    screen.type({key::enter});
    read();
    EXPECT_EQ(shown(0), "n  ");
    EXPECT_EQ(shown(1), "nld");
}

TEST_F(Read, ADateThatIsNoDayKeepsTheCursorInItsField) {
    field(1, Value::date(0));
    screen.type("133199"); // month 13
    screen.type({key::home});
    screen.type("12");
    screen.type({key::enter});
    read();
    EXPECT_EQ(shown(0), "12/31/99");
    EXPECT_EQ(screen.text(0, 65, 12), "            "); // the message went with the mistake
}

TEST_F(Read, ValidRefusingKeepsTheFieldUntilItAccepts) {
    int asked = 0;
    runtime::FormField& amount = field(1, Value::integer(0), "99");
    const std::shared_ptr<Value> value = variables_.back();
    amount.valid = [&, value] {
        ++asked;
        return value->as_numeric().value > 10;
    };
    field(2, Value::character("x"));
    screen.type("5");
    screen.type({key::enter}); // refused: 5
    screen.type({key::home});
    screen.type("42"); // accepted, and on to the next field
    screen.type({key::enter});
    read();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(variable(0).as_numeric().value, 42);
}

TEST_F(Read, ARangeRefusesWhatLiesOutsideAndSaysSo) {
    runtime::FormField& count = field(1, Value::integer(3), "9");
    count.range = runtime::FormRange{Value::integer(1), Value::integer(5)};
    screen.type("9"); // refused at the end of the field
    screen.type({key::home});
    screen.type("4");
    read();
    EXPECT_EQ(variable(0).as_numeric().value, 4);
}

TEST_F(Read, TheRangesMessageIsOnTheScoreboard) {
    runtime::FormField& count = field(1, Value::integer(3), "9");
    count.range = runtime::FormRange{Value::integer(1), Value::integer(5)};
    int shown_when_refused = 0;
    runtime.hot_keys().bind(
        -1, [&] { shown_when_refused += screen.text(0, 65, 12) == "Range: 1 - 5" ? 1 : 0; });
    screen.type({'9', -1, key::home, '2'});
    read();
    EXPECT_EQ(shown_when_refused, 1);
}

TEST_F(Read, AFieldWhoseWhenIsFalseIsPassedOverBothWays) {
    field(1, Value::character("a"));
    field(2, Value::character("b")).when = [] { return false; };
    field(3, Value::character("c"));
    screen.type({key::enter});
    screen.type("z"); // in the third field
    EXPECT_TRUE(read());
    EXPECT_EQ(shown(0) + shown(1) + shown(2), "abz");

    screen.type({key::down, key::up});
    screen.type("y"); // back in the first field, past the second
    screen.type({key::page_down});
    read();
    EXPECT_EQ(shown(0), "y");
}

TEST_F(Read, EscapeEndsTheReadWithoutTheCurrentFieldsTyping) {
    field(1, Value::character("abc"));
    field(2, Value::character("def"));
    screen.type("x");
    screen.type({key::enter});
    screen.type("yz");
    screen.type({key::escape});
    EXPECT_TRUE(read()); // the first field was changed
    EXPECT_EQ(shown(0), "xbc");
    EXPECT_EQ(shown(1), "def");
}

TEST_F(Read, NothingTypedLeavesTheVariablesAndUpdatedAlone) {
    field(1, Value::character("abc"));
    screen.type({key::escape});
    EXPECT_FALSE(read());
    EXPECT_EQ(evaluate("UPDATED()").as_logical(), false);
}

TEST_F(Read, ReadExitLetsUpAndDownEndTheRead) {
    field(1, Value::character("a"));
    field(2, Value::character("b"));
    screen.type({key::down, key::down, key::up, key::up}); // stays on the last, then the first
    screen.type("q");
    screen.type({key::page_up});
    read();
    EXPECT_EQ(shown(0), "q");
    evaluate("READEXIT(.T.)");
    screen.type({key::down, key::down}); // past the last: the end
    read();
    screen.type({key::up}); // before the first: the end
    read();
}

TEST_F(Read, ConfirmKeepsTheCursorAtTheEndAndTheBellRings) {
    set(runtime::set_number::confirm, Value::logical(true));
    set(runtime::set_number::bell, Value::logical(true));
    field(1, Value::character("ab"));
    field(2, Value::character("cd"));
    screen.type("xy"); // stays in the first field
    screen.type({key::enter});
    screen.type("z");
    screen.type({key::enter});
    read();
    EXPECT_EQ(shown(0), "xy");
    EXPECT_EQ(shown(1), "zd");
    EXPECT_EQ(screen.bells(), 1);
}

TEST_F(Read, EditingKeysInsertDeleteAndMoveWithinTheField) {
    field(1, Value::character("abcd"));
    screen.type({key::insert});
    screen.type("X");                        // Xabc
    screen.type({key::end, key::backspace}); // Xac
    screen.type({key::home, key::right, key::del});
    screen.type({key::insert, key::enter});
    read();
    EXPECT_EQ(shown(0), "Xc  ");
    EXPECT_EQ(screen.text(0, 60, 3), "   "); // the scoreboard's Ins is gone with it
    EXPECT_FALSE(runtime.settings().insert());
}

TEST_F(Read, TheRTemplateKeepsItsLiteralsOutOfTheValue) {
    field(1, Value::character("      "), "@R 999-999");
    screen.type("123456");
    read();
    EXPECT_EQ(shown(0), "123456");
    EXPECT_EQ(screen.text(1, 10, 7), "123-456");
}

TEST_F(Read, ATemplateRefusesWhatItsPlaceDoesNotTake) {
    field(1, Value::character("   "), "A9N");
    screen.type("1a"); // 1 refused where a letter goes
    screen.type("2");
    screen.type("-"); // refused
    screen.type("z");
    read();
    EXPECT_EQ(shown(0), "a2z");
}

TEST_F(Read, AHotKeyRunsDuringTheRead) {
    field(1, Value::character("ab"));
    int runs = 0;
    runtime.hot_keys().bind(-1, [&] { ++runs; });
    screen.type({-1, key::enter});
    read();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(screen.cursor_row(), 1); // the cursor was given back to the field
}

} // namespace
} // namespace runtime_test
