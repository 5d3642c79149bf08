// The extend interface: how library functions see their arguments and leave results.
#include "runtime_fixture.hpp"

namespace runtime_test {
namespace {

// The bodies bound here often capture test locals by reference, so call a bound function only
// while the test that bound it is still running.
class ExtendInterface : public StartedRuntime {
  protected:
    // Binds a library function that runs `body` on its call context.
    void bind(std::string_view name, std::function<void(runtime::CallContext&)> body) {
        runtime.symbols().bind(name, std::move(body));
    }
};

// One row: the argument as macro source, then what the conversion calls should answer for it.
// PROBE fills the same struct by position, so the order of the fields matters.
struct Conversion {
    std::string_view argument;
    std::uint16_t type;
    std::int16_t as_int;
    std::int32_t as_long;
    bool as_logical;
    std::uint16_t length;
};

TEST_F(ExtendInterface, ConvertsEachTypeAsTheLibraryExpects) {
    // The day number 2440588 comes back unchanged as a long, while the same date read as an int is
    // expected to give 0.
    runtime.symbols().bind("DAY", [](runtime::CallContext& call) {
        call.set_result(runtime::Value::date(2440588)); // 1 January 1970
    });
    // The variable has to exist before the "@v" row passes it by reference.
    runtime.interpreter().execute("v := 5");
    // The expected numbers follow from plain truncation. 70000 - 65536 is 4464. 5000000000 -
    // 4294967296 is 705032704, whose low 16 bits are 61952, and read as a signed int that is 61952
    // - 65536 = -3584. The by-reference row gives type 34, which is 2 for a number plus 32.
    const Conversion cases[] = {
        {"NIL", 0, 0, 0, false, 0},
        {".T.", 4, 0, 0, true, 0},
        {"'12'", 1, 0, 0, false, 2},
        {"DAY()", 8, 0, 2440588, false, 0},
        {"3.9", 2, 3, 3, false, 0}, // the fraction is cut off
        {"-3.9", 2, -3, -3, false, 0},
        {"70000", 2, 4464, 70000, false, 0}, // an int keeps the low 16 bits
        {"-1", 2, -1, -1, false, 0},
        {"5000000000", 2, -3584, 705032704, false, 0}, // a long the low 32 bits
        {"{1, 2}", 512, 0, 0, false, 0},
        {"@v", 34, 5, 5, false, 0}, // by reference: followed, and 32 added
    };
    Conversion seen{};
    bind("PROBE", [&](runtime::CallContext& call) {
        // The empty first initialiser stands for the argument text, which PROBE does not know and
        // the loop does not compare.
        seen = {
            {}, call._parinfo(1), call._parni(1), call._parnl(1), call._parl(1), call._parclen(1)};
    });
    for (const Conversion& expected : cases) {
        // Cleared for each row, so that a row cannot pass on values left by the one before.
        seen = {};
        runtime.evaluate_macro("PROBE(" + std::string(expected.argument) + ")");
        EXPECT_EQ(seen.type, expected.type) << expected.argument;
        EXPECT_EQ(seen.as_int, expected.as_int) << expected.argument;
        EXPECT_EQ(seen.as_long, expected.as_long) << expected.argument;
        EXPECT_EQ(seen.as_logical, expected.as_logical) << expected.argument;
        EXPECT_EQ(seen.length, expected.length) << expected.argument;
    }
}

TEST_F(ExtendInterface, CountsArgumentsAndReadsArrayElements) {
    std::vector<int> seen;
    bind("PROBE", [&](runtime::CallContext& call) {
        // Index 0 asks for a count: the number of arguments with _parinfo, the number of elements
        // with _parinfa. The other calls ask for a type or a value, and some of them point at an
        // empty argument or past the end.
        seen = {call._parinfo(0),    call._parinfo(2),  call._parinfo(9),  call._parinfa(1, 0),
                call._parinfa(1, 2), call._parni(1, 3), call._parni(1, 9), call._parinfa(2, 0)};
    });
    // The two commas leave the second and third arguments empty, yet they are counted, so
    // _parinfo(0) is 3. The array also has 3 elements; element 2 has type 1, a character, and 7.5
    // is cut to 7. The empty argument and both indexes of 9 give 0 and raise no error.
    runtime.evaluate_macro("PROBE({1, 'a', 7.5},,)");
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 0, 3, 1, 7, 0, 0}));
}

TEST_F(ExtendInterface, LendsCharactersInEmulatedMemoryForTheCallOnly) {
    std::string lent;
    bind("PROBE", [&](runtime::CallContext& call) {
        // The text is copied out inside the body, because the pointer is good only until the call
        // returns.
        const pc::FarPtr text = call._parc(1);
        lent = memory.read_asciiz(text);
    });
    // Counted before the call, so an equal count afterwards shows that the block lent to PROBE was
    // given back.
    const std::size_t blocks_before = runtime.allocator().blocks_in_use();
    runtime.evaluate_macro("PROBE('file.txt')");
    EXPECT_EQ(lent, "file.txt");
    EXPECT_EQ(runtime.allocator().blocks_in_use(), blocks_before);
}

TEST_F(ExtendInterface, WritingThroughTheRawAccessFillsAByReferenceVariableInPlace) {
    bind("FILL", [&](runtime::CallContext& call) {
        // The first write puts X, Y and a NUL over "abc". The second raw_argument call must give
        // the same storage with that text still in it, so that Z lands at offset 3 and the
        // variable ends as X, Y, NUL, Z, e, f.
        const runtime::RawArgument raw = call.raw_argument(1);
        // Twice, as a function that reads the pointer again would.
        memory.write_asciiz(raw.storage, "XY");
        memory.write8(call.raw_argument(1).storage.plus(3), 'Z');
    });
    runtime.interpreter().execute("buffer := 'abcdef'");
    runtime.evaluate_macro("FILL(@buffer)");
    // The length never changes: the NUL written stays a byte of the variable.
    EXPECT_EQ(runtime.evaluate_macro("buffer").as_character(), std::string("XY\0Zef", 6));

    // Without the @ the same writes must not reach the variable.
    runtime.interpreter().execute("kept := 'abcdef'");
    runtime.evaluate_macro("FILL(kept)");
    EXPECT_EQ(runtime.evaluate_macro("kept").as_character(), "abcdef");
}

// Follows one storage block through a call that runs other code: a read of the variable, an
// assignment of equal length, then one of another length from a hot key.
TEST_F(ExtendInterface, CodeRunInTheMiddleOfACallSharesTheByReferenceText) {
    std::vector<std::string> storage_after;
    bind("EDIT", [&](runtime::CallContext& call) {
        const runtime::RawArgument raw = call.raw_argument(1);
        memory.write8(raw.storage, 'X');
        // This read happens before the function returns, so it sees the X only if the storage is
        // copied back to the variable before the macro runs.
        call.runtime().evaluate_macro("seen := buffer");
        call.runtime().evaluate_macro("buffer := 'qrstuv'");
        storage_after.push_back(memory.read_asciiz(raw.storage));
        // Runs the handler bound below, which assigns the two-character text "no". The storage
        // then still holds "qrstuv".
        call.runtime().hot_keys().run(28);
        storage_after.push_back(memory.read_asciiz(raw.storage));
        // A write after the variable has parted from the storage. It must be lost, or the final
        // value would not be "no".
        memory.write8(raw.storage, 'Y');
    });
    runtime.interpreter().execute("buffer := 'abcdef'");
    runtime.hot_keys().bind(28, [&] { runtime.interpreter().execute("buffer := 'no'"); });
    runtime.evaluate_macro("EDIT(@buffer)");
    EXPECT_EQ(runtime.evaluate_macro("seen").as_character(), "Xbcdef");
    // A text of the same length comes into the storage; one of another length is the
    // variable's from then on, and the storage is no longer copied back.
    EXPECT_EQ(storage_after, (std::vector<std::string>{"qrstuv", "qrstuv"}));
    EXPECT_EQ(runtime.evaluate_macro("buffer").as_character(), "no");
}

TEST_F(ExtendInterface, RawAccessOfANumberGivesItsFirstValueWord) {
    // A number gives the low 16 bits of its integer value, so 70000 gives 4464; a logical gives 1
    // or 0.
    std::vector<std::uint16_t> words;
    bind("PROBE",
         [&](runtime::CallContext& call) { words.push_back(call.raw_argument(1).first_word); });
    runtime.evaluate_macro("PROBE(70000)");
    runtime.evaluate_macro("PROBE(.T.)");
    runtime.evaluate_macro("PROBE(.F.)");
    EXPECT_EQ(words, (std::vector<std::uint16_t>{4464, 1, 0}));
}

struct Result {
    std::string_view call;
    std::string_view shown;
};

TEST_F(ExtendInterface, ResultsTakeTheirTypeWidthAndDecimals) {
    // The NUL in the middle tells the two calls apart: _retc stops there and returns "ab", while
    // _retclen returns all five bytes.
    const pc::FarPtr text = runtime.copy_to_block(std::string("ab\0cd", 5));
    bind("RETC", [&](runtime::CallContext& call) { call._retc(text); });
    bind("RETCLEN", [&](runtime::CallContext& call) { call._retclen(text, 5); });
    bind("RETNL", [](runtime::CallContext& call) { call._retnl(-42); });
    bind("RETNI", [](runtime::CallContext& call) { call._retni(7); });
    bind("RETND", [](runtime::CallContext& call) { call._retnd(3.3); });
    // A value other than 1, to show that it still counts as true.
    bind("RETL", [](runtime::CallContext& call) { call._retl(5); });
    // Sets no result at all, so the call yields NIL and VALTYPE answers "U".
    bind("NONE", [](runtime::CallContext&) {});
    const Result cases[] = {
        {"RETC()", "ab"},
        {"RETCLEN()", std::string_view("ab\0cd", 5)},
        {"STR(RETNL())", "       -42"}, // width 10
        {"STR(RETNI())", "         7"},
        {"STR(RETND())", "         3.30"}, // unsized, in the decimals setting
        {"RETL()", ".T."},
        {"VALTYPE(NONE())", "U"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(runtime::display_text(runtime.evaluate_macro(call)), expected) << call;
    }
}

// The body allocates a block and hands it over with _retc_block, so it must not free it itself.
// The length of 3 leaves the fourth byte, the exclamation mark, out of the result, and the
// unchanged block count shows that the block was released.
TEST_F(ExtendInterface, AnInPlaceResultTakesTheBlockOver) {
    bind("BUILD", [](runtime::CallContext& call) {
        const pc::FarPtr block = call.runtime().allocator().allocate(4);
        call.runtime().cpu().write_block(block, std::vector<std::uint8_t>{'P', 'A', 'D', '!'});
        call._retc_block(block, 3);
    });
    const std::size_t blocks_before = runtime.allocator().blocks_in_use();
    EXPECT_EQ(runtime.evaluate_macro("BUILD()").as_character(), "PAD");
    EXPECT_EQ(runtime.allocator().blocks_in_use(), blocks_before);
}

} // namespace
} // namespace runtime_test
