// The run time as a program: start-up and exit, scripts and their errors, and its own screen
// output, keyboard input, colours and hot keys through the terminal driver.
#include "runtime_fixture.hpp"

#include <gmock/gmock.h>

namespace runtime_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Turns the end of a program into a number the tests can compare. Tests that need only start-up
// call start() instead.
class Program : public RuntimeFixture {
  protected:
    // Runs the whole program; its exit code.
    int run(std::string_view script) {
        // run_program is not expected to return: the exit through DOS arrives here as an exception
        // carrying the exit code. A plain return is reported as a failure, and -1 matches neither
        // the 0 nor the 1 the tests expect.
        try {
            runtime.run_program(library, script);
        } catch (const pc::ProgramTerminated& ended) {
            return ended.exit_code;
        }
        ADD_FAILURE() << "the program did not exit through DOS";
        return -1;
    }
};

TEST_F(Program, StartsUpAndExitsInTheRunTimesOrder) {
    // Terminal, library and this function write to the same log, so one list shows the order
    // across all of them.
    library.functions.emplace_back(
        "MARK", [this](runtime::CallContext&) { log.push_back("program code"); });
    EXPECT_EQ(run("MARK()"), 0);
    EXPECT_THAT(log, ElementsAre("bind library", "start-up notice", "initialise terminal",
                                 "install Ctrl-C handler", "open standard printer",
                                 "library start-up", "set type-ahead", "program code",
                                 "exit notice", "library shutdown", "final notice"));
}

TEST_F(Program, ClosesTheFilesItLeftOpenButNotTheStandardDevices) {
    EXPECT_EQ(run(""), 0);
    // Compares the whole set, so closing a standard device as well would fail just like leaving
    // the file open.
    EXPECT_EQ(dos.closed, (std::set<std::uint16_t>{file_handle}));
}

TEST_F(Program, HandsTheTerminalARingOf15KeysInEmulatedMemory) {
    start();
    // Two bytes for each key and one slot more: (15 + 1) * 2 = 32.
    EXPECT_EQ(terminal.ring_size(), 32);
    EXPECT_EQ(terminal.ring(), runtime.type_ahead().buffer);
    // The ring must lie in memory obtained from DOS, not in the program's own segments below.
    EXPECT_GE(terminal.ring().segment, first_free_segment);
}

TEST_F(Program, TheRingSizeFollowsTheKeysAsked) {
    // A second run time on the same program and terminal; the fixture's own is not started here.
    // Five keys give (5 + 1) * 2 = 12 bytes.
    runtime::Runtime small{program, terminal, runtime::RuntimeOptions{.type_ahead_keys = 5}};
    small.start_up(library);
    EXPECT_EQ(terminal.ring_size(), 12);
}

TEST_F(Program, KeepsTheDosVersionOfStartUp) {
    dos.major = 3;
    dos.minor = 30;
    start();
    // Changed after start-up, so an answer of 3 shows that DOS is not asked again.
    dos.major = 6;
    EXPECT_EQ(runtime.dos_version().major, 3);
    EXPECT_EQ(runtime.dos_version().minor, 30);
}

TEST_F(Program, TakesLessHeapWhenDosHasLess) {
    // 0x100 paragraphs are 0x1000 bytes. Start-up takes them all, and the heap then has less than
    // that free because the key ring is already in it.
    dos.free_paragraphs = 0x100;
    start();
    EXPECT_EQ(dos.free_paragraphs, 0);
    EXPECT_LT(runtime.allocator().free_bytes(), 0x1000u);
}

TEST_F(Program, WithoutMemoryToStartEndsWithAnInternalError) {
    // Start-up fails before the script is run, so the message goes through DOS and nothing of the
    // script reaches the terminal.
    dos.free_paragraphs = 0;
    EXPECT_EQ(run("? 'never'"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("Internal error: not enough memory to start"));
    EXPECT_THAT(terminal.text(), Not(HasSubstr("never")));
}

TEST_F(Program, ANameTheLibraryBindsTwiceEndsTheStartUpWithAnInternalError) {
    library.functions.emplace_back("MARK", [](runtime::CallContext&) {});
    // Differs from the first only in case: names are compared without regard to it, and the
    // message gives the upper-case form.
    library.functions.emplace_back("mark", [](runtime::CallContext&) {});
    EXPECT_EQ(run("? 'never'"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("Internal error: MARK bound twice"));
    EXPECT_THAT(terminal.text(), Not(HasSubstr("never")));
}

TEST_F(Program, ARingThatDoesNotFitEndsTheProgramAfterTheLibrarysShutdown) {
    // One paragraph is 16 bytes, which is (7 + 1) * 2; eight keys ask for 18.
    dos.free_paragraphs = 1; // room for nothing but a ring of 7 keys
    runtime::Runtime starved{program, terminal, runtime::RuntimeOptions{.type_ahead_keys = 8}};
    // run() drives the fixture's run time, so the exit of this one is caught here.
    try {
        starved.run_program(library, "");
    } catch (const pc::ProgramTerminated& ended) {
        EXPECT_EQ(ended.exit_code, 1);
    }
    EXPECT_THAT(dos.error_output, HasSubstr("Internal error: out of memory (18 bytes asked)"));
    // The ring is set up after the library's start-up, so a failure there must still shut the
    // library down.
    EXPECT_THAT(log, ::testing::Contains("library shutdown"));
}

TEST_F(Program, RunningOutOfMemoryEndsTheProgramWithAnInternalError) {
    dos.free_paragraphs = 0x1000; // 64 KiB
    // The blocks are never given back. Three would need 90000 bytes of at most 65536, so the third
    // call at the latest fails and the last line is not reached.
    library.functions.emplace_back(
        "GRAB", [](runtime::CallContext& call) { call.runtime().allocator().allocate(30000); });
    EXPECT_EQ(run("GRAB()\nGRAB()\nGRAB()\n? 'after'"), 1);
    EXPECT_THAT(dos.error_output, HasSubstr("Internal error: out of memory (30000 bytes asked)"));
    EXPECT_THAT(terminal.text(), Not(HasSubstr("after")));
    EXPECT_THAT(log, ::testing::Contains("library shutdown"));
}

TEST_F(Program, AnErrorEndsTheScriptWithTheErrorShownAndExitCode1) {
    // Positions count from 1 and include the leading blanks: the second line has 7 characters, so
    // an expression missing at its end is reported at 8.
    EXPECT_EQ(run("x := 1\n  ? x +\n? 'not reached'"), 1);
    // On the standard error, which DOS shows on the screen.
    EXPECT_THAT(dos.error_output, HasSubstr("Error: expression expected at position 8 in:   ? x +"
                                            " (line 2)\r\n"));
    EXPECT_THAT(terminal.text(), Not(HasSubstr("not reached")));
    EXPECT_THAT(log, ::testing::Contains("library shutdown"));
}

TEST_F(Program, AnErrorInALongLineShowsAWindowAroundWhereItStands) {
    const std::string filler(200'000, ' ');
    // The window is 120 characters, 60 before the "/" and 59 after it, with dots where text was
    // cut. Without it the message would repeat a line of 400,005 characters.
    EXPECT_EQ(run("? 1" + filler + "*/" + filler + "\n"), 1);
    // The message, then the line again with a mark under the place: each a window of it.
    EXPECT_LT(dos.error_output.size(), 500u);
    // The error stands at the "/", 200,004 characters into the line.
    EXPECT_THAT(dos.error_output, HasSubstr("at position 200005 in: ..." + std::string(59, ' ') +
                                            "*/" + std::string(59, ' ') + "... (line 1)"));
}

TEST_F(Program, PrintsValuesAsTheQuestionMarkCommandsDo) {
    // Day number 2440588 is 1 January 1970, printed below as 01/01/70.
    library.functions.emplace_back(
        "DAY", [](runtime::CallContext& call) { call.set_result(runtime::Value::date(2440588)); });
    EXPECT_EQ(run("// a line of comment\n? 1, 'A', .T., NIL  // a comment\n\n?? 'x' , DAY()\n"
                  "  // another\n?\n? {1}, 1.5\r\n"),
              0);
    EXPECT_EQ(terminal.text(), "\r\n         1 A .T. NIL"
                               "x 01/01/70"
                               "\r\n"
                               "\r\n{...}          1.5");
}

TEST_F(Program, LongOutputPassesThroughTheTerminalWhole) {
    EXPECT_EQ(run("?? REPLICATE('0123456789', 70)"), 0);
    EXPECT_EQ(terminal.text().size(), 700u);
    EXPECT_EQ(terminal.text().substr(690), "0123456789");
}

// The run time is already started when a test begins, so expressions are evaluated directly and no
// program exit is involved.
class ConsoleFunctions : public StartedRuntime {};

TEST_F(ConsoleFunctions, InkeyPollsWaitsOrTimesOutThroughTheTerminal) {
    EXPECT_EQ(shown("INKEY()"), "0");
    EXPECT_EQ(terminal.key_mode(), 0);
    terminal.type('A');
    EXPECT_EQ(shown("INKEY()"), "65");
    // Typed before the call, so INKEY(0), which waits without limit, finds a key at once.
    terminal.type(-1); // F2
    EXPECT_EQ(shown("INKEY(0)"), "-1");
    EXPECT_EQ(shown("LASTKEY()"), "-1");
    // The BIOS tick count at 0040:006C rises about 18.2 times a second, so a full second's wait
    // has to show at least 19 ticks.
    const std::uint32_t ticks_before = memory.read32(pc::FarPtr{0x40, 0x6C});
    EXPECT_EQ(shown("INKEY(1)"), "0");
    EXPECT_GE(memory.read32(pc::FarPtr{0x40, 0x6C}) - ticks_before, 19u);
}

TEST_F(ConsoleFunctions, SetcolorReportsTheOldStringAndPassesTheWordsOn) {
    // The call returns the string in force before it, here the initial one. The two pairs checked
    // next come from the first and second words of the new string.
    EXPECT_EQ(shown("SETCOLOR('W+/B,N/W*')"), "W/N,N/W,N,N,N/W");
    EXPECT_EQ(terminal.colours().back().standard, (runtime::ColourPair{0x4F, 0x41}));
    EXPECT_EQ(terminal.colours().back().enhanced, (runtime::ColourPair{0x40, 0x57}));
    // Without an argument the string comes back as it was given, with no further fields filled in.
    EXPECT_EQ(shown("SETCOLOR()"), "W+/B,N/W*");
}

TEST_F(ConsoleFunctions, DevoutWritesAtTheCursorInItsColourForThatOutputOnly) {
    runtime.evaluate_macro("SETPOS(3, 7)");
    EXPECT_EQ(shown("STR(ROW(), 2) + STR(COL(), 2)"), " 3 7");
    // The standard colour was never named in a colour string: it is the initial one.
    runtime.evaluate_macro("SETCOLOR(',W/R')");
    runtime.evaluate_macro("DEVOUT('hello', 'GR+/R')");
    runtime.evaluate_macro("DEVOUT(42)");
    // Each mark is one colour change: SETCOLOR's, the one before "hello" and the one that puts the
    // old colour back after it. DEVOUT(42) names no colour and adds none.
    EXPECT_EQ(terminal.raw(), "<colours><colours>hello<colours>        42");
    const auto& colours = terminal.colours();
    EXPECT_EQ(colours[1].standard, (runtime::ColourPair{0x4E, 0x44}));
    EXPECT_EQ(colours[1].enhanced, (runtime::ColourPair{}));
    EXPECT_EQ(colours[2].standard, (runtime::ColourPair{0x80, 0x40}));
    // Putting the colour back passes on the standard pair alone, even though an enhanced colour
    // was set above.
    EXPECT_EQ(colours[2].enhanced, (runtime::ColourPair{}));
}

TEST_F(ConsoleFunctions, SetkeyBindsAHotKeyThatIsNotBoundWhileItRuns) {
    // Lets the hot key's own code ask, while it runs, whether key 28 is bound.
    runtime.symbols().bind("BOUND", [](runtime::CallContext& call) {
        call.set_result(runtime::Value::logical(call.runtime().hot_keys().bound(28)));
    });
    runtime.interpreter().execute("hits := 0");
    runtime.evaluate_macro("SETKEY(28, '(hits := hits + 1, inside := BOUND())')");
    ASSERT_TRUE(runtime.hot_keys().bound(28));
    EXPECT_FALSE(runtime.hot_keys().bound(27));
    runtime.hot_keys().run(28);
    // The second run proves that the binding came back after the first.
    runtime.hot_keys().run(28);
    EXPECT_EQ(shown("hits"), "2");
    // False inside the hot key's code, so pressing the key again there cannot start it a second
    // time within itself.
    EXPECT_EQ(shown("inside"), ".F.");
    EXPECT_TRUE(runtime.hot_keys().bound(28));
    // SETKEY with the key alone takes the binding away.
    runtime.evaluate_macro("SETKEY(28)");
    EXPECT_FALSE(runtime.hot_keys().bound(28));
}

TEST_F(ConsoleFunctions, KeyboardEmptiesTheTypeAheadAndStuffsTheText) {
    runtime.evaluate_macro("__KEYBOARD('AB;')");
    // Nothing is logged after the clearing, and the text is there afterwards: emptying later would
    // lose the new keys.
    EXPECT_EQ(log.back(), "clear type-ahead");
    EXPECT_EQ(terminal.stuffed(), "AB;");
    // Counted while the first text still holds its block. The second call needs a block of its
    // own, so an equal count means that the first was freed.
    const std::size_t blocks = runtime.allocator().blocks_in_use();
    runtime.evaluate_macro("__KEYBOARD('again')");
    EXPECT_EQ(runtime.allocator().blocks_in_use(), blocks); // the old text is given back
}

} // namespace
} // namespace runtime_test
