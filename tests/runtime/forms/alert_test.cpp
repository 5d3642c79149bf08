// ALERT: the box with its message and options, the keys that choose, and the screen given back.
#include "forms_fixture.hpp"
#include "runtime/forms/alert.hpp"
#include "runtime/forms/form_screen.hpp"

namespace runtime_test {
namespace {

namespace key = runtime::key_code;

class Alert : public FormsFixture {};

TEST_F(Alert, KeysChooseAnOptionOrGiveZero) {
    struct Case {
        std::initializer_list<std::int16_t> keys;
        int chosen;
    };
    const Case cases[] = {
        {{key::enter}, 1},
        {{key::right, key::enter}, 2},
        {{key::left, key::enter}, 3}, // round the options
        {{'n'}, 2},
        {{'C'}, 3},
        {{key::escape}, 0},
    };
    for (const Case& test : cases) {
        screen.type(test.keys);
        EXPECT_EQ(runtime::alert(runtime, "Save the changes?", {"Yes", "No", "Cancel"}),
                  test.chosen);
    }
    screen.type({key::enter});
    EXPECT_EQ(evaluate("ALERT('Done')").as_numeric().value, 1); // one Ok
}

TEST_F(Alert, TheBoxIsCentredWithItsLinesAndTheScreenComesBack) {
    screen.type({key::escape});
    runtime.write_raw("under the box");
    // Ten wide inside and two lines high: 14 by 6 in the middle of 80 by 25.
    std::string box_rows[6];
    runtime.hot_keys().bind(-1, [&] {
        for (int r = 0; r < 6; ++r) {
            box_rows[r] = screen.text(9 + r, 33, 14);
        }
    });
    screen.type({-1, key::enter});
    EXPECT_EQ(runtime::alert(runtime, "First;Second", {"Ok"}), 0); // the Esc typed first
    EXPECT_EQ(runtime::alert(runtime, "First line;Second", {"Ok"}), 1);
    EXPECT_EQ(box_rows[0], "##############");
    EXPECT_EQ(box_rows[1], "# First line #");
    EXPECT_EQ(box_rows[2], "#   Second   #");
    EXPECT_EQ(box_rows[3], "#            #");
    EXPECT_EQ(box_rows[4], "#     Ok     #");
    EXPECT_EQ(box_rows[5], "##############");
    EXPECT_EQ(screen.text(0, 0, 13), "under the box");
}

} // namespace
} // namespace runtime_test
