// The line reader on the emulated DOS: lines forwards and backwards, and the block search.
#include "menulib/system/file_library_fixture.hpp"

namespace menulib::testing_support {
namespace {

// Writes a small text file, opens it on the emulated machine as the script variable h and then
// calls the file functions on h as script expressions. The tests compare each function's result
// and, where it matters, the file pointer and the DOS error left behind. The pointer lives in the
// session and carries over from one expression to the next, so the order of calls in a body is
// part of the test, and FTOP or FSEEK is used to start afresh. Other tests count the reads, type
// keys ahead or pass bad handles.
class LineReader : public FileLibraryTest {
  protected:
    // Opens the file as h and runs the body.
    void with_file(std::string_view bytes, const std::function<void(LibrarySession&)>& body) {
        write_file("TEXT.TXT", bytes);
        on_machine([&](LibrarySession& session) {
            session.run("h := FOPEN('TEXT.TXT')");
            body(session);
        });
    }
};

TEST_F(LineReader, LinesComeWithoutTheirEnds) {
    const std::pair<const char*, std::string> files[] = {
        {"CR LF", "one\r\ntwo\r\nthree\r\n"},
        {"CR", "one\rtwo\rthree\r"},
        {"no end after the last", "one\r\ntwo\r\nthree"},
    };
    // With CR LF the end of the file is reached only by the fourth read, since the LF after the
    // last CR is still unread after the third. That is why FEOF is asked after the empty line, and
    // FERROR must be 0 because reading at the end is no error.
    for (const auto& [what, bytes] : files) {
        with_file(bytes, [&](LibrarySession& session) {
            EXPECT_TRUE(session.truth("FTOP(h)"));
            EXPECT_EQ(session.text("FREADLINE(h)"), "one") << what;
            EXPECT_EQ(session.text("FREADLINE(h)"), "two") << what;
            EXPECT_EQ(session.text("FREADLINE(h)"), "three") << what;
            EXPECT_FALSE(session.truth("FBOF(h)")) << what;
            EXPECT_EQ(session.text("FREADLINE(h)"), "") << what;
            EXPECT_TRUE(session.truth("FEOF(h)")) << what;
            EXPECT_EQ(session.number("FERROR()"), 0) << what;
        });
    }
}

TEST_F(LineReader, LimitsCutLongLinesAndCtrlZEndsALine) {
    with_file(std::string(600, 'a') + "\r\nhead\x1Atail\r\n", [](LibrarySession& session) {
        // With no limit given a read stops at 512 bytes, and the next one goes on from there: 600
        // - 512 leaves 88 up to the CR.
        EXPECT_EQ(session.number("LEN(FREADLINE(h))"), 512);
        EXPECT_EQ(session.number("LEN(FREADLINE(h))"), 88);
        EXPECT_EQ(session.text("FREADLINE(h)"), "head");
        EXPECT_EQ(session.text("FREADLINE(h)"), "tail");
        session.run("FTOP(h)");
        EXPECT_EQ(session.text("FREADLINE(h, 3)"), "aaa");
        // A read cut by its limit leaves the pointer right behind the bytes returned, with no
        // search for the line's end.
        EXPECT_EQ(session.number("FTELL(h)"), 3);
    });
    // A limit of 0 or 65,535 reads at most 65,534 bytes.
    with_file(std::string(70'000, 'b'), [](LibrarySession& session) {
        EXPECT_EQ(session.number("LEN(FREADLINE(h, 0))"), 65'534);
        // The -1 is taken as the unsigned 65,535. The first read took 65,534 bytes, so 70,000 -
        // 65,534 = 4,466 remain.
        EXPECT_EQ(session.number("LEN(FREADLINE(h, -1))"), 4'466);
        EXPECT_TRUE(session.truth("FEOF(h)"));
    });
}

TEST_F(LineReader, FadvanceSkipsALineOrItsLimit) {
    // The first line's CR is byte 3 and the second's is byte 12, after the Ctrl-Z at 8. FADVANCE
    // stops just behind a CR, so it returns 4 and 13, each time on the LF. The c's begin at 14 and
    // the file ends at 14 + 70,000 = 70,014. A limit of 0 means 65,536 bytes here, two more than
    // FREADLINE reads.
    with_file("one\r\ntwo\x1Atwo\r\n" + std::string(70'000, 'c'), [](LibrarySession& session) {
        EXPECT_EQ(session.number("FADVANCE(h)"), 4);
        EXPECT_EQ(session.number("FADVANCE(h)"), 13);             // Ctrl-Z does not stop it
        EXPECT_EQ(session.number("FADVANCE(h, 0)"), 13 + 65'536); // LF, then c up to the limit
        EXPECT_EQ(session.number("FADVANCE(h, 0)"), 70'014);      // the end of the file
    });
}

TEST_F(LineReader, FbolAndFrewindStepBackToTheLinesBeginnings) {
    // Positions: one 0-2, CR 3, LF 4, two 5-7, CR 8, LF 9, three 10-14, CR 15, LF 16.
    struct Case {
        const char* setup;
        const char* call;
        double result;
    };
    // FBOL goes back to just after the nearest CR, FREWIND to just after the second one, or to 0
    // if there are too few. From 12, FBOL meets the CR at 8 and gives 9, while FREWIND goes on to
    // the CR at 3 and gives 4. A limit counts bytes back: 12 - 3 = 9 and 12 - 2 = 10.
    const Case cases[] = {
        {"FREADLINE(h), FREADLINE(h)", "FREWIND(h)", 4},
        {"FREADLINE(h), FREADLINE(h), FREWIND(h)", "FREWIND(h)", 0},
        {"FBOT(h)", "FREWIND(h)", 9}, // the byte past the end counts as no CR
        {"FSEEK(h, 12)", "FREWIND(h)", 4},
        {"FSEEK(h, 12)", "FREWIND(h, 3)", 9}, // the count runs out
        {"FTOP(h)", "FREWIND(h)", 0},
        {"FSEEK(h, 12)", "FBOL(h)", 9},
        {"FSEEK(h, 8)", "FBOL(h)", 9}, // on a CR: after it
        {"FREADLINE(h)", "FBOL(h)", 4},
        {"FSEEK(h, 1)", "FBOL(h)", 0},
        {"FSEEK(h, 0)", "FBOL(h)", 0},
        {"FSEEK(h, 12)", "FBOL(h, 2)", 10},
        {"FBOT(h)", "FBOL(h)", -1}, // nothing to read at the end
    };
    with_file("one\r\ntwo\r\nthree\r\n", [&](LibrarySession& session) {
        for (const Case& c : cases) {
            session.run("FTOP(h)");
            // The braces turn the setup into an array literal, so several calls separated by
            // commas run in order as one expression.
            session.value(std::string("{") + c.setup + "}");
            EXPECT_EQ(session.number(c.call), c.result) << c.setup << "; " << c.call;
            // A result of -1 is no position, so there is nothing to compare the pointer with.
            if (c.result >= 0) {
                EXPECT_EQ(session.number("FTELL(h)"), c.result) << c.setup << "; " << c.call;
            }
        }
    });
    with_file("\rtwo", [](LibrarySession& session) {
        EXPECT_EQ(session.number("FBOL(h)"), 1); // a CR at the start
    });
}

TEST_F(LineReader, FbolAtTheEndRecordsNoBytes) {
    use_dos(2, 11);
    with_file("one\r\n", [](LibrarySession& session) {
        // The pointer is at 5, behind the last byte, so FBOL has nothing to read. It must return
        // -1 without an error and leave FBOF and FEOF telling the end, until FTOP turns both
        // round.
        session.run("FBOT(h)");
        EXPECT_EQ(session.number("FBOL(h)"), -1);
        EXPECT_EQ(session.number("FERROR()"), 0);
        EXPECT_FALSE(session.truth("FBOF(h)"));
        EXPECT_TRUE(session.truth("FEOF(h)"));
        session.run("FTOP(h)");
        EXPECT_TRUE(session.truth("FBOF(h)"));
        EXPECT_FALSE(session.truth("FEOF(h)"));
    });
}

TEST_F(LineReader, FlocateFindsTheFirstMatchFromThePointer) {
    std::string bytes = "xx abc Abc ABC";
    // The padding puts SEAM at 4,094, with two letters on each side of offset 4,096, so a search
    // by blocks of that size must join them. The file is 4,094 + 4 + 5,000 = 9,098 bytes long.
    bytes += std::string(4096 - 2 - bytes.size(), '.') + "SEAM" + std::string(5000, '.');
    struct Case {
        const char* start;
        const char* call;
        double result;
    };
    // The three spellings start at 3, 7 and 11. A third argument makes the search ignore case even
    // when it is .F., as 'seam' finding SEAM shows.
    const Case cases[] = {
        {"0", "FLOCATE(h, 'ABC')", 11},     {"0", "FLOCATE(h, 'ABC', .T.)", 3},
        {"0", "FLOCATE(h, 'abc', .F.)", 3}, {"4", "FLOCATE(h, 'ABC', .T.)", 7},
        {"0", "FLOCATE(h, 'abc')", 3},      {"4", "FLOCATE(h, 'abc')", -2},
        {"0", "FLOCATE(h, 'SEAM')", 4094},  {"0", "FLOCATE(h, 'seam', .F.)", 4094},
        {"0", "FLOCATE(h, 'NONE')", -2},    {"0", "FLOCATE(h, '')", -2},
        {"9200", "FLOCATE(h, '.')", -2}, // at the end
    };
    with_file(bytes, [&](LibrarySession& session) {
        for (const Case& c : cases) {
            session.run(std::string("FSEEK(h, ") + c.start + ")");
            EXPECT_EQ(session.number(c.call), c.result) << c.call << " from " << c.start;
            // A match moves the pointer to its first byte; a miss puts it back where the search
            // began.
            const double pointer = c.result >= 0 ? c.result : std::stod(c.start);
            EXPECT_EQ(session.number("FTELL(h)"), pointer) << c.call << " from " << c.start;
        }
    });
}

TEST_F(LineReader, FlocateOfALongTextStillAdvances) {
    const std::string text(5000, 'T');
    // The text sought is 5,001 bytes, longer than 4,096, so no block of that size could hold it.
    // The second search asks for more bytes than the whole file has and must still come to an end.
    with_file(std::string(30'000, '.') + text + "!", [&](LibrarySession& session) {
        EXPECT_EQ(session.number("FLOCATE(h, REPLICATE('T', 5000) + '!')"), 30'000);
        EXPECT_EQ(session.number("FLOCATE(h, REPLICATE('.', 65535))"), -2);
    });
}

// Counts the reads DOS is asked for.
struct ReadCounter final : pc::MachineObserver {
    // Function 3Fh is DOS's read from a handle.
    void dos_call(const pc::DosCall& call) override { reads += call.function == 0x3F ? 1 : 0; }
    bool wants_dos_calls() const override { return true; }
    int reads = 0;
};

// A text near the longest a block holds finds what a byte-by-byte search finds, at seams too,
// while every block read moves the search on by at least 4,096 bytes.
TEST_F(LineReader, FlocateOfATextNearTheLongestFindsTheSameInFewReads) {
    constexpr std::size_t text_length = 65'534;
    constexpr std::size_t file_length = 1'000'000;
    std::string bytes(file_length, '.');
    const std::size_t places[] = {200'000, 331'071, 600'001};
    for (const std::size_t place : places) {
        // The text sought is 65,533 dots and a '!', so a '!' at place + 65,533 makes it start at
        // place. The places lie far enough apart that no earlier '!' breaks the dots: the first
        // one is at 265,533, before 331,071.
        bytes[place + text_length - 1] = '!';
    }
    const std::string call = "FLOCATE(h, REPLICATE('.', 65533) + '!')";
    with_file(bytes, [&](LibrarySession& session) {
        ReadCounter counter;
        session.machine.events().subscribe(counter);
        const std::string text = std::string(text_length - 1, '.') + "!";
        for (const std::size_t place : places) {
            // The plain string search confirms the layout first. It starts one byte early to show
            // that no match begins there.
            ASSERT_EQ(bytes.find(text, place > 0 ? place - 1 : 0), place);
            EXPECT_EQ(session.number(call), double(place));
            // One byte on from the match, or the next search would find the same place again.
            session.run("FSEEK(h, 1, 1)");
        }
        EXPECT_EQ(session.number(call), -2);
        session.machine.events().unsubscribe(counter);
        // The bound covers all four searches together: 4 * 1,000,000 / 4,096 gives 976 reads.
        EXPECT_LE(counter.reads, int(4 * file_length / 4096)) << "reads of the file";
    });
}

TEST_F(LineReader, FlocateOnAClosedHandleReportsDosError) {
    with_file("abc", [](LibrarySession& session) {
        // The result is the same -2 as for a text not found; only FERROR, with DOS's 6 for an
        // invalid handle, tells them apart. An omitted handle counts as invalid too.
        EXPECT_EQ(session.number("FLOCATE(77, 'abc')"), -2);
        EXPECT_EQ(session.number("FERROR()"), 6);
        EXPECT_EQ(session.number("FLOCATE(, 'abc')"), -2);
        EXPECT_EQ(session.number("FERROR()"), 6);
    });
}

TEST_F(LineReader, FlocateStopsAtEscWithThePointerBack) {
    // A key is its scan code in the high byte and its character in the low one: 1Bh is the 27 that
    // LASTKEY gives.
    constexpr std::uint16_t escape = 0x011B;
    constexpr std::uint16_t letter_a = 0x1E61;
    with_file(std::string(20'000, '.') + "FOUND", [&](LibrarySession& session) {
        session.run("FSEEK(h, 100)");
        session.type_key(letter_a); // dropped
        session.type_key(escape);
        EXPECT_EQ(session.number("FLOCATE(h, 'FOUND')"), -3);
        EXPECT_EQ(session.number("FTELL(h)"), 100);
        EXPECT_EQ(session.number("LASTKEY()"), 27);
        session.type_key(letter_a);
        // A key other than Esc does not stop the search, which runs from 100 to the match.
        EXPECT_EQ(session.number("FLOCATE(h, 'FOUND')"), 20'000);
    });
}

// Handle 0 is standard input in DOS, so an omitted or non-numeric handle taken as 0 would read the
// keyboard. Each call must fail with error 6 instead.
TEST_F(LineReader, AMissingHandleNeverReadsStandardInput) {
    on_machine([](LibrarySession& session) {
        const std::pair<const char*, const char*> cases[] = {
            {"FREADLINE()", ""}, {"FADVANCE()", "-1"}, {"FBOL('x')", "-1"}, {"FREWIND()", "-1"},
            {"FTOP()", ".F."},   {"FBOT()", ".F."},    {"FBOF()", ".F."},   {"FEOF()", ".F."},
        };
        for (const auto& [call, expected] : cases) {
            const runtime::Value result = session.value(call);
            // Brings logicals, numbers and strings to one text form, so that a single table can
            // hold the expected results of all the functions.
            const std::string shown = result.is_logical() ? (result.as_logical() ? ".T." : ".F.")
                                      : result.is_numeric()
                                          ? std::to_string(int(result.as_numeric().value))
                                          : result.as_character();
            EXPECT_EQ(shown, expected) << call;
            EXPECT_EQ(session.number("FERROR()"), 6) << call;
        }
    });
}

} // namespace
} // namespace menulib::testing_support
