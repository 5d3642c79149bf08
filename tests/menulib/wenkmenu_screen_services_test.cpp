// The mouse, the clock, the screen regions and the key wait through WENKMENU, headless, as the
// key script drives them: what the screen shows at the end and what the trace saw on the way.
#include "wenkmenu_runner.hpp"

#include <gtest/gtest.h>

namespace {

using menulib::testing_support::Outcome;
using menulib::testing_support::shows;
using menulib::testing_support::WenkmenuRunner;

// A script with its options and the text it must leave on the last screen. The exit status is not
// a field, because each case has to end with 0.
struct ServiceCase {
    const char* what;
    std::string script;
    std::vector<std::string> options;
    std::string shown;
};

void PrintTo(const ServiceCase& c, std::ostream* out) {
    *out << c.what;
}

class ScreenServices : public testing::TestWithParam<ServiceCase> {};

TEST_P(ScreenServices, ShowWhatTheyDid) {
    const ServiceCase& c = GetParam();
    // The runner is a temporary that is gone after this statement. That is fine because the
    // outcome carries its own copies.
    const Outcome outcome = WenkmenuRunner().run(c.script, c.options);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_TRUE(shows(outcome, c.shown)) << c.what << ": no \"" << c.shown << "\" on the screen";
}

const std::string wait_for_a_key = "? M_SET_ON()\n?? WAITKEY(0)\n";

// The pointer at 87,31 is in column 87 / 8 = 10 and row 31 / 8 = 3. The idle times outlast the
// waits, 40 ticks against WAITKEY(30), so the 0 comes from the time limit. Three saved cells of 2
// bytes give a length of 6, printed right after the place of abc because CLS() leaves the cursor
// alone. The scroll covers columns 0 and 1 only, so the c stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenServices,
    testing::Values(
        ServiceCase{"a left click is Enter",
                    wait_for_a_key,
                    {"--keys", "<press:left><release:left>"},
                    ".T.        13"},
        ServiceCase{"a right click is Esc",
                    wait_for_a_key,
                    {"--keys", "<press:right><release:right>"},
                    ".T.        27"},
        ServiceCase{"a middle click is F1",
                    wait_for_a_key,
                    {"--keys", "<press:middle><release:middle>"},
                    ".T.        28"},
        ServiceCase{"a release alone is nothing",
                    "? M_SET_ON()\n?? WAITKEY(30)\n",
                    {"--keys", "<release:left><idle:40>"},
                    ".T.         0"},
        ServiceCase{"ten motions to the right are Right",
                    wait_for_a_key,
                    {"--keys", "<move:40,0,10>"},
                    ".T.         4"},
        ServiceCase{"the pointer in cells",
                    "WAITKEY(1)\n? M_ROW(), M_COL(), M_REGION(3, 10, 3, 10)\n",
                    {"--keys", "<mouse:87,31>"},
                    "         3         10 .T."},
        ServiceCase{
            "no mouse driver",
            "? M_SET_ON(), M_ROW(), M_COL(), _ISBUTTON(0), M_AREGION({0}, {0}, {24}, {79})\n",
            {"--no-mouse"},
            ".F.         -1         -1 .F.          0"},
        ServiceCase{"a hot key never reaches the caller",
                    "SETKEY(28, 'DEVOUT(\"hot\")')\n?? WAITKEY(0)\n",
                    {"--keys", "<F1>a"},
                    "hot        97"},
        ServiceCase{
            "no key within 18 ticks", "? WAITKEY(18)\n", {"--keys", "<idle:30>"}, "         0"},
        ServiceCase{
            "a region saved, cleared and restored",
            "? 'abc'\ns := SAVESCREEN(1, 0, 1, 2)\nCLS()\n?? LEN(s)\nRESTSCREEN(1, 0, 1, 2, s)\n",
            {},
            "abc         6"},
        ServiceCase{
            "a scroll with its fill", "? 'abc'\nSCROLL(1, 0, 1, 1, 0, -1, '=')\n", {}, "==c"}));

TEST(ScreenServicesTrace, TheMouseKeyIsTakenAsAKey) {
    const Outcome outcome =
        WenkmenuRunner().run(wait_for_a_key, {"--keys", "<press:left><release:left>"});
    bool enter_taken = false;
    for (const nlohmann::json& event : outcome.trace) {
        // 1C0D is the Enter key, scan code 1C and character 0D, the same 13 that WAITKEY returns
        // for a left click. The flag stays set once such an event is seen.
        enter_taken = enter_taken || (event.at("type") == "key" && event.at("code") == "1C0D");
    }
    EXPECT_TRUE(enter_taken);
}

// The clock repaints its corner on the ticks while the program waits; the trace sees it run.
TEST(ScreenServicesTrace, TheClockRunsWhileTheProgramWaits) {
    // The wait of 60 ticks is a little over 3 seconds, long enough for the seconds to change
    // several times, and the idle time of 80 ticks keeps keys from cutting it short.
    const Outcome outcome = WenkmenuRunner().run(
        "CLOCK24(0, 72, 112)\nWAITKEY(60)\n? CLOCK24()\nUNCLOCK24()\n?? CLOCK24()\n",
        {"--keys", "<idle:80>"});
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> clock_texts;
    for (const nlohmann::json& event : outcome.trace) {
        if (event.at("type") == "screen") {
            // The clock was put at row 0, column 72, so its 8 characters fill the row to the end.
            // substr counts bytes, which matches columns as long as the text before it is plain
            // ASCII.
            const std::string text = event.at("rows").at(0).get<std::string>().substr(72);
            // Keeps a text only when it differs from the one before, so the size counts changes of
            // the clock and not screen events.
            if (clock_texts.empty() || clock_texts.back() != text) {
                clock_texts.push_back(text);
            }
        }
    }
    // Headless runs start at 09:00:00.
    ASSERT_GE(clock_texts.size(), 3u);
    // Seven characters leave the last digit of the seconds open, so the check does not depend on
    // the exact tick of the last repaint.
    EXPECT_EQ(clock_texts.back().substr(0, 7), "09:00:0");
    EXPECT_TRUE(shows(outcome, ".T..F.")) << "running, then taken away";
}

} // namespace
