// The string, key, colour and direct output helpers.
#include "file_library_fixture.hpp"
#include "menulib/library_fixture.hpp"
#include "menulib/wenkmenu_runner.hpp"

#include <set>

namespace menulib {
namespace {

using testing_support::FileLibraryTest;
using testing_support::LibrarySession;
using testing_support::WenkmenuRunner;

constexpr std::uint32_t colour_page = 0xB8000;

struct Shown {
    std::string_view expression;
    std::string expected;
};

class Helpers : public FileLibraryTest {};

TEST_F(Helpers, StringsAreMeasuredCutPaddedAndExpanded) {
    const std::string tab_expanded = std::string(8, ' ') + "abc" + std::string(5, ' ') + "x";
    const Shown cases[] = {
        {"AMAXSTRLEN({})", "0"},
        // Measured up to the first NUL; a non-string counts 0.
        {"AMAXSTRLEN({'abcd', 'abcdef' + CHR(0) + 'zzz', 1234567})", "6"},
        {"AMAXSTRLEN('not an array')", "0"},
        {"ATLAST('\\', 'C:\\DATA\\FILE')", "8"},
        {"ATLAST('\\', '')", "0"},
        {"ATLAST('', 'abc')", "0"},
        {"ATLAST('xy', 'axbxc')", "4"}, // only the first character is looked for
        {"ATLAST(CHR(0), 'a' + CHR(0) + 'b' + CHR(0) + 'c')", "4"},
        {"LEFT('abc', -1)", "abc"}, // unsigned: larger than any length
        {"LEFT('abcdef', 2)", "ab"},
        {"LEFT('abc', 0)", ""},
        {"RIGHT('abc', 0)", ""},
        {"RIGHT('abcdef', 2)", "ef"},
        {"RIGHT('abc', -1)", "abc"},
        {"PAD('abc', 6, '*')", "abc***"},
        {"PAD('abcdef', 3)", "abc"},
        {"PAD('abc', -5)", ""},
        {"PAD('ab', 4, '')", "ab  "},
        {"UNTRIM('ab', 4, '-=')", "ab--"},
        {"LEN(PAD('a', 70000))", "65535"}, // cut to the longest string
        {"TABEXPAND(CHR(9) + 'abc' + CHR(9) + 'x')", tab_expanded},
        {"TABEXPAND('ab' + CHR(9) + 'c', 4)", "ab  c"},
        {"TABEXPAND('a' + CHR(9) + 'b', 0)", "a b"},
        {"LEN(TABEXPAND(CHR(9), 200))", "100"},
        {"LEN(TABEXPAND(CHR(9), -1))", "100"},
        // A line end does not reset the column.
        {"TABEXPAND('ab' + CHR(13) + CHR(9) + 'c', 4)", "ab\r c"},
        // After a NUL the rest is copied as it stands.
        {"TABEXPAND('a' + CHR(9) + 'b' + CHR(0) + CHR(9) + 'c', 4)", std::string("a   b\0\tc", 8)},
        {"LEN(TABEXPAND(REPLICATE(CHR(9), 1000), 100))", "65535"},
        {"ROLOC(31)", "113"},
        {"ROLOC(240)", "7"},
    };
    on_machine([&](LibrarySession& session) {
        const std::size_t blocks = session.runtime.allocator().blocks_in_use();
        for (const Shown& c : cases) {
            EXPECT_EQ(session.shown(c.expression), c.expected) << c.expression;
        }
        EXPECT_EQ(session.runtime.allocator().blocks_in_use(), blocks);
    });
}

TEST_F(Helpers, KeysAndTheStandardColourAreTheTerminalsOwn) {
    on_machine([&](LibrarySession& session) {
        runtime::Terminal& terminal = session.runtime.terminal();
        session.value("PUTKEY(-9)");
        EXPECT_EQ(session.shown("LASTKEY()"), "-9");
        EXPECT_EQ(terminal.current_key_code(), -9);
        EXPECT_EQ(session.shown("STANDARD()"), "7");
        EXPECT_EQ(session.shown("STANDARD(30)"), "30");
        terminal.select_enhanced();
        EXPECT_EQ(session.shown("STANDARD()"), "30");
        // The current attribute, as PRINT uses it.
        session.value("PRINT(0, 0, 'a')");
        EXPECT_EQ(session.machine.memory().read8(colour_page + 1), 0x1E);
    });
}

// The screen as rows of characters, and the attributes of each cell.
class DirectOutput : public FileLibraryTest {
  protected:
    // Runs the body with the page filled with x in attribute 07h.
    void on_screen(const std::function<void(LibrarySession&)>& body) {
        on_machine([&](LibrarySession& session) {
            memory_ = &session.machine.memory();
            fill_screen();
            body(session);
        });
    }
    std::uint8_t character(int row, int column) {
        return memory_->read8(colour_page + std::uint32_t(row * 160 + column * 2));
    }
    std::uint8_t attribute(int row, int column) {
        return memory_->read8(colour_page + std::uint32_t(row * 160 + column * 2) + 1);
    }
    std::string row_text(int row, int from, int count) {
        std::string text;
        for (int column = from; column < from + count; ++column) {
            text.push_back(char(character(row, column)));
        }
        return text;
    }
    // Fills the page with x in attribute 07h.
    void fill_screen() {
        for (std::uint32_t cell = 0; cell < 2000; ++cell) {
            memory_->write16(colour_page + cell * 2, 0x0778);
        }
    }

    pc::Memory* memory_ = nullptr;
};

TEST_F(DirectOutput, PrintWritesCellsWithoutMovingTheCursor) {
    on_screen([&](LibrarySession& session) {
        const std::uint16_t cursor = session.runtime.terminal().get_cursor();
        session.value("PRINT(2, 5, 'hi', 30, 5)");
        EXPECT_EQ(row_text(2, 4, 7), "xhi   x");
        EXPECT_EQ(attribute(2, 9), 0x1E);
        EXPECT_EQ(attribute(2, 10), 0x07);
        // A NUL inside the text ends it: blanks from there, as many cells as the text is long.
        session.value("PRINT(3, 0, 'ab' + CHR(0) + 'cd')");
        EXPECT_EQ(row_text(3, 0, 6), "ab   x");
        session.value("STANDARD(47)");
        session.value("PRINT(4, 0, 'z', -1)");
        EXPECT_EQ(attribute(4, 0), 47);
        // A row runs on into the next.
        session.value("PRINT(5, 79, 'uv')");
        EXPECT_EQ(character(5, 79), 'u');
        EXPECT_EQ(character(6, 0), 'v');
        EXPECT_EQ(session.runtime.terminal().get_cursor(), cursor);
    });
}

TEST_F(DirectOutput, PrintWritesNothingOutsideThePage) {
    on_screen([&](LibrarySession& session) {
        pc::Memory& memory = session.machine.memory();
        memory.write16(colour_page + 4000, 0x1234);
        session.value("PRINT(24, 78, 'abcdef')");
        EXPECT_EQ(row_text(24, 77, 3), "xab");
        EXPECT_EQ(memory.read16(colour_page + 4000), 0x1234);
        // The cells before the page are left out, the rest are written.
        session.value("PRINT(-1, 78, 'abcd')");
        EXPECT_EQ(row_text(0, 0, 3), "cdx");
        session.value("PRINT(0, 0, 'q', 7, 30000)");
        EXPECT_EQ(memory.read16(colour_page + 4000), 0x1234);
    });
}

TEST_F(DirectOutput, BoxDrawsWithItsFrameSetWhichLaterCallsKeep) {
    on_screen([&](LibrarySession& session) {
        session.value("BOX(2, 2, 5, 8)");
        EXPECT_EQ(row_text(2, 2, 7), "\xDA\xC4\xC4\xC4\xC4\xC4\xBF");
        EXPECT_EQ(row_text(3, 1, 9), "x\xB3     \xB3x");
        EXPECT_EQ(row_text(5, 2, 7), "\xC0\xC4\xC4\xC4\xC4\xC4\xD9");
        EXPECT_EQ(attribute(3, 4), 0x07);
        // Two characters change the corner and the top side only; the inside stays.
        fill_screen();
        session.value("BOX(2, 2, 5, 8, '*-', 31)");
        EXPECT_EQ(row_text(2, 2, 7), "*-----\xBF");
        EXPECT_EQ(row_text(3, 2, 7), "\xB3xxxxx\xB3");
        EXPECT_EQ(attribute(2, 2), 0x1F);
        EXPECT_EQ(attribute(3, 4), 0x07);
        session.value("BOX(10, 2, 12, 8)");
        EXPECT_EQ(row_text(10, 2, 7), "*-----\xBF");
        EXPECT_EQ(row_text(11, 2, 7), "\xB3     \xB3");
        // Nine characters: the ninth fills; a NUL there does not.
        session.value("BOX(14, 2, 16, 6, '123456789')");
        EXPECT_EQ(row_text(14, 2, 5), "12223");
        EXPECT_EQ(row_text(15, 2, 5), "89994");
        EXPECT_EQ(row_text(16, 2, 5), "76665");
        session.value("BOX(18, 2, 20, 6, 'abcdefgh' + CHR(0) + 'z')");
        EXPECT_EQ(row_text(19, 2, 5), "hxxxd");
        session.value("BOX(18, 20, 20, 24)");
        EXPECT_EQ(row_text(18, 20, 5), "abbbc");
        EXPECT_EQ(row_text(19, 20, 5), "h   d");
    });
}

TEST_F(DirectOutput, BoxWithoutInsideDrawsNothing) {
    on_screen([&](LibrarySession& session) {
        session.value("BOX(5, 5, 5, 9, '', 31, 3, 8)");
        session.value("BOX(5, 9, 7, 9)");
        session.value("BOX(7, 9, 5, 12)");
        for (int row = 4; row <= 9; ++row) {
            EXPECT_EQ(row_text(row, 4, 10), "xxxxxxxxxx") << row;
        }
    });
}

struct ShadowCase {
    int position;
    // The shadow's cells as the table of the shadow positions gives them: a column over rows
    // and a row over columns, either left out.
    std::array<int, 3> column_rows; // column, first row, last row
    std::array<int, 3> row_columns; // row, first column, last column
};

void PrintTo(const ShadowCase& c, std::ostream* out) {
    *out << "shadow " << c.position;
}

class BoxShadow : public DirectOutput, public testing::WithParamInterface<ShadowCase> {};

// The box covers rows 5 to 8 and columns 10 to 20.
constexpr int top = 5, left = 10, bottom = 8, right = 20;
constexpr std::array<int, 3> none{-1, 0, -1};

TEST_P(BoxShadow, FallsOutsideTheBoxTheKeypadsWay) {
    const ShadowCase& c = GetParam();
    std::set<std::pair<int, int>> expected;
    for (int row = c.column_rows[1]; row <= c.column_rows[2]; ++row) {
        expected.emplace(row, c.column_rows[0]);
    }
    for (int column = c.row_columns[1]; column <= c.row_columns[2]; ++column) {
        expected.emplace(c.row_columns[0], column);
    }
    for (const int blanks : {0, 256}) {
        on_screen([&](LibrarySession& session) {
            session.value("BOX(5, 10, 8, 20, '', 31, " + std::to_string(c.position + blanks) +
                          ", 8)");
            std::set<std::pair<int, int>> shaded;
            for (int row = 0; row < 25; ++row) {
                for (int column = 0; column < 80; ++column) {
                    if (attribute(row, column) != 0x08) {
                        continue;
                    }
                    shaded.emplace(row, column);
                    EXPECT_EQ(character(row, column), blanks ? ' ' : 'x') << row << "," << column;
                }
            }
            EXPECT_EQ(shaded, expected) << "shadow " << c.position + blanks;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachPosition, BoxShadow,
    testing::Values(
        ShadowCase{7, {left - 1, top - 1, bottom - 1}, {top - 1, left - 1, right - 1}},
        ShadowCase{8, none, {top - 1, left, right}},
        ShadowCase{9, {right + 1, top - 1, bottom - 1}, {top - 1, left + 1, right + 1}},
        ShadowCase{4, {left - 1, top, bottom}, none}, ShadowCase{6, {right + 1, top, bottom}, none},
        ShadowCase{1, {left - 1, top + 1, bottom + 1}, {bottom + 1, left - 1, right - 1}},
        ShadowCase{2, none, {bottom + 1, left, right}},
        ShadowCase{3, {right + 1, top + 1, bottom + 1}, {bottom + 1, left + 1, right + 1}},
        ShadowCase{5, none, none}));

TEST_F(DirectOutput, ShadowNeedsAllEightArgumentsAndStaysOnThePage) {
    on_screen([&](LibrarySession& session) {
        session.value("BOX(5, 10, 8, 20, '', 31, 3)");
        EXPECT_EQ(attribute(9, 15), 0x07);
        // Column -1 of a row is the last cell of the row above; row -1 lies before the page.
        session.value("BOX(0, 0, 3, 5, '', 31, 7, 8)");
        EXPECT_EQ(attribute(0, 79), 0x08);
        EXPECT_EQ(attribute(1, 79), 0x08);
        EXPECT_EQ(attribute(3, 79), 0x07);
    });
}

// The status register shows the display, then a retrace (horizontal and vertical), and so on.
std::uint8_t display_then_retrace(int read) {
    return read % 2 == 0 ? 0x00 : 0x09;
}

TEST(SnowFreeOutput, BoxWaitsForTheVerticalRetraceBeforeEachRunWithInterruptsOn) {
    testing_support::LibraryOnMachine on(testing_support::machine_with(pc::Adapter::cga),
                                         SnowFreeOutput::yes);
    on.start();
    testing_support::PortSpy status(on, 0x3DA, display_then_retrace);
    // Six single cells wait for a horizontal retrace each (two reads); the top side, the fill
    // and the bottom side wait once for the vertical retrace (two reads: display, retrace).
    on.call_function("BOX", {testing_support::integer(0), testing_support::integer(0),
                             testing_support::integer(2), testing_support::integer(3)});
    EXPECT_EQ(status.accesses.size(), 18u);
    for (const auto& access : status.accesses) {
        EXPECT_TRUE(access.interrupts_enabled);
    }
    EXPECT_EQ(on.memory().read8(pc::FarPtr{0xB800, 2}), 0xC4);
}

TEST(SnowFreeOutput, PrintWritesEachCellInAHorizontalRetraceWithInterruptsOff) {
    testing_support::LibraryOnMachine on(testing_support::machine_with(pc::Adapter::cga),
                                         SnowFreeOutput::yes);
    on.start();
    testing_support::PortSpy status(on, 0x3DA, display_then_retrace);
    on.call_function("PRINT", {testing_support::integer(0), testing_support::integer(0),
                               runtime::Value::character("ab")});
    ASSERT_EQ(status.accesses.size(), 4u);
    for (std::size_t read = 0; read < 4; ++read) {
        EXPECT_EQ(status.accesses[read].interrupts_enabled, read % 2 == 0) << read;
    }
    EXPECT_TRUE(on.cpu().interrupts_enabled());
    EXPECT_EQ(on.memory().read8(pc::FarPtr{0xB800, 2}), 'b');
}

TEST(Tone, SoundsFromTheDivisorForTheTicksAsked) {
    WenkmenuRunner run;
    const auto outcome = run.run("TONE(440, 3)\nTONE(0, 2)\nTONE(1000, 0)\n", {});
    ASSERT_EQ(outcome.status, 0);
    const auto tones = outcome.events("tone");
    ASSERT_EQ(tones.size(), 3u);
    // 12234Dh / 440 = 2701: 1,193,182 / 2701 is 441.8 Hz.
    const std::pair<int, double> expected[] = {{442, 3}, {20, 2}, {1004, 1}};
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].at("hz").get<int>(), expected[i].first) << i;
        // The first tick comes at the next change of the tick count, however soon.
        EXPECT_LE(tones[i].at("ticks").get<double>(), expected[i].second) << i;
        EXPECT_GT(tones[i].at("ticks").get<double>(), expected[i].second - 1) << i;
        EXPECT_FALSE(tones[i].contains("sounding")) << i;
    }
}

TEST(SnowFreeOutput, PrintBoxAndReadsWriteInTheRetraceOfACga) {
    WenkmenuRunner run;
    const auto outcome = run.run(
        "BOX(1, 1, 4, 10, '', 31, 3, 8)\nPRINT(2, 2, 'print')\nv := 'field'\nREADS(6, 0, @v)\n",
        {"--adapter", "cga", "--snow-free", "--keys", "X<Enter>"});
    ASSERT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.rows.size(), 25u);
    EXPECT_TRUE(outcome.rows[1].starts_with(" ┌────────┐")) << outcome.rows[1];
    EXPECT_TRUE(outcome.rows[2].starts_with(" │print   │")) << outcome.rows[2];
    EXPECT_EQ(outcome.attributes[5].substr(4, 4), "0808");
    EXPECT_EQ(outcome.rows[6].substr(0, 5), "Xield");
}

} // namespace
} // namespace menulib
