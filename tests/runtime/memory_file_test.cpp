// Memory-variable files: the bytes of each kind of variable checked field by field against the
// family's layout, the way back, damaged files, and the skeletons of SAVE ALL LIKE / EXCEPT.
#include "runtime/interpreter.hpp"
#include "runtime/memory_file.hpp"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace runtime_test {
namespace {

using runtime::MemoryVariable;
using runtime::Value;

// Offsets within a record count from its own header, so a variable's value starts at its record's
// start plus this.
constexpr std::size_t header_size = 32;

// The cast matters because plain char may be signed: 0xC3 would then come back as -61 and match no
// type byte. at() throws when the output is too short, so the test fails there.
std::uint8_t byte_at(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes.at(at));
}

// Copies the eight bytes out, as a value after a 37-byte first record sits at no aligned address.
// The caller keeps at + 8 within the text.
double double_at(const std::string& bytes, std::size_t at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

TEST(MemoryFile, EachVariableIsAHeaderOf32BytesAndItsData) {
    // The four records take 37, 40, 40 and 33 bytes, so the end mark is expected at offset 150 of
    // 151 bytes.
    const std::string bytes = runtime::encode_memory_file({
        {"company", Value::character("Wenk")},
        {"a_long_name_cut", Value::number(3.25, 2, 6)},
        {"since", Value::date(2449427)},
        {"ok", Value::logical(true)},
    });
    // COMPANY: the name upper case with its NUL in 11 bytes, type C3h, the length counting the
    // NUL in bytes 16 and 17, then the text and its NUL.
    EXPECT_EQ(bytes.substr(0, 11), std::string("COMPANY\0\0\0\0", 11));
    EXPECT_EQ(byte_at(bytes, 11), 0xC3);
    EXPECT_EQ(byte_at(bytes, 16), 5);
    EXPECT_EQ(byte_at(bytes, 17), 0);
    // Together with bytes 18 to 31 below, this covers what the name, type and length leave of the
    // header: it must be zero.
    EXPECT_EQ(bytes.substr(12, 4), std::string(4, '\0'));
    EXPECT_EQ(bytes.substr(18, 14), std::string(14, '\0'));
    EXPECT_EQ(bytes.substr(header_size, 5), std::string("Wenk\0", 5));
    // Start of the record being checked, moved on by header and value each time: 37, 77, 117, then
    // 150 for the end mark.
    std::size_t at = header_size + 5;
    // A number: CEh, its width and decimals, an 8-byte double; the name cut to 10.
    EXPECT_EQ(bytes.substr(at, 11), std::string("A_LONG_NAM\0", 11));
    EXPECT_EQ(byte_at(bytes, at + 11), 0xCE);
    // The two bytes that hold a text's length carry the width and the decimals here. Value::number
    // takes them the other way round, decimals 2 before width 6.
    EXPECT_EQ(byte_at(bytes, at + 16), 6);
    EXPECT_EQ(byte_at(bytes, at + 17), 2);
    EXPECT_EQ(double_at(bytes, at + header_size), 3.25);
    at += header_size + 8;
    // A date: C4h, length 8, the Julian day as a double.
    EXPECT_EQ(byte_at(bytes, at + 11), 0xC4);
    EXPECT_EQ(byte_at(bytes, at + 16), 8);
    EXPECT_EQ(double_at(bytes, at + header_size), 2449427.0);
    at += header_size + 8;
    // A logical: CCh, length 1, one byte.
    EXPECT_EQ(byte_at(bytes, at + 11), 0xCC);
    EXPECT_EQ(byte_at(bytes, at + 16), 1);
    EXPECT_EQ(byte_at(bytes, at + header_size), 1);
    at += header_size + 1;
    // And 1Ah at the end.
    EXPECT_EQ(bytes.size(), at + 1);
    EXPECT_EQ(byte_at(bytes, at), 0x1A);
}

TEST(MemoryFile, ALongTextHasItsLengthInAWordAndArraysAreLeftOut) {
    const std::string bytes = runtime::encode_memory_file({
        {"list", Value::array({Value::integer(1)})},
        {"nothing", Value()},
        {"text", Value::character(std::string(300, 'x'))},
    });
    // The first record is already TEXT, so the array and the empty value before it left no header
    // behind.
    EXPECT_EQ(bytes.substr(0, 5), std::string("TEXT\0", 5));
    // Low byte first: 301 is 45 in byte 16 and 1 in byte 17, and 45 | 1 << 8 gives 301, since the
    // shift binds tighter than the or.
    EXPECT_EQ(byte_at(bytes, 16) | byte_at(bytes, 17) << 8, 301);
    EXPECT_EQ(bytes.size(), header_size + 301 + 1);
    const std::vector<MemoryVariable> back = runtime::decode_memory_file(bytes);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].value.as_character(), std::string(300, 'x'));
}

TEST(MemoryFile, ValuesComeBackAsTheyWent) {
    // The names are upper case and at most 10 characters long, because the encoder changes others
    // and the name comparison below would fail. 0.125 is exact in binary, so it can be compared
    // for equality.
    const std::vector<MemoryVariable> saved = {
        {"EMPTY", Value::character("")},   {"WHOLE", Value::integer(-42, 10)},
        {"PART", Value::number(0.125, 3)}, {"NODATE", Value::date(0)},
        {"NO", Value::logical(false)},
    };
    const std::vector<MemoryVariable> back =
        runtime::decode_memory_file(runtime::encode_memory_file(saved));
    // Stops the test on a wrong count, since the lines below index both lists without a check.
    ASSERT_EQ(back.size(), saved.size());
    EXPECT_EQ(back[0].value.as_character(), "");
    EXPECT_TRUE(back[1].value.as_numeric().integer);
    EXPECT_EQ(back[1].value.as_numeric().value, -42);
    EXPECT_EQ(back[1].value.as_numeric().width, 10);
    EXPECT_EQ(back[2].value.as_numeric().value, 0.125);
    EXPECT_EQ(back[2].value.as_numeric().decimals, 3);
    EXPECT_EQ(back[3].value.as_date().day_number, 0);
    EXPECT_FALSE(back[4].value.as_logical());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(back[i].name, saved[i].name);
    }
    // Both a lone end mark and a file of no bytes read as no variables, not as damage.
    EXPECT_TRUE(runtime::decode_memory_file("\x1A").empty());
    EXPECT_TRUE(runtime::decode_memory_file("").empty());
}

TEST(MemoryFile, ADamagedFileIsRefusedWithItsReason) {
    // 37 bytes: the header in 0 to 31, "abc" in 32 to 34, its NUL at 35 and the end mark at 36.
    // Each damaged copy below breaks one thing in it.
    const std::string good = runtime::encode_memory_file({{"A", Value::character("abc")}});
    std::string unknown_type = good;
    unknown_type[11] = 'X';
    std::string no_nul = good;
    // Overwrites the NUL at offset 35; the stored length of 4 still fits, so only the missing
    // terminator can be the reason.
    no_nul[header_size + 3] = 'd';
    std::string no_name = good;
    no_name[0] = '\0';
    std::string unterminated_name = good;
    // Eleven letters fill the whole name field and leave no NUL in it. The size and the type byte
    // at 11 stay as they were.
    unterminated_name.replace(0, 11, "ABCDEFGHIJK");
    const std::pair<std::string, std::string_view> cases[] = {
        {good.substr(0, 20), "a header cut short"},
        {good.substr(0, header_size + 2), "a value cut short"},
        {unknown_type, "unknown type byte"},
        {no_nul, "a text without its NUL"},
        {no_name, "a variable without a name"},
        {unterminated_name, "a variable without a name"},
    };
    // Each case must throw, and with its own reason: another exception type passes the handler and
    // fails the test.
    for (const auto& [bytes, reason] : cases) {
        try {
            runtime::decode_memory_file(bytes);
            ADD_FAILURE() << reason << ": not refused";
        } catch (const runtime::RuntimeError& error) {
            EXPECT_EQ(error.message, "damaged memory file: " + std::string(reason));
        }
    }
}

TEST(MemoryFile, SkeletonsChooseTheVariablesSaved) {
    // Case is ignored, ? stands for exactly one character, and a skeleton must cover the whole
    // name: "*B" fails on ABC because the C is left over.
    const struct {
        std::string_view name;
        std::string_view skeleton;
        bool matches;
    } cases[] = {
        {"CUST_NAME", "CUST*", true}, {"CUSTOMER", "cust*", true}, {"NAME", "CUST*", false},
        {"A1", "A?", true},           {"A12", "A?", false},        {"X", "*", true},
        {"ABC", "*C", true},          {"ABC", "*B", false},        {"ABC", "A*C", true},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(runtime::matches_skeleton(test.name, test.skeleton), test.matches)
            << test.name << " " << test.skeleton;
    }
    const std::vector<MemoryVariable> all = {
        {"M_ONE", Value::integer(1)}, {"M_TWO", Value::integer(2)}, {"OTHER", Value::integer(3)}};
    using runtime::SkeletonMatch;
    EXPECT_EQ(runtime::select_variables(all, SkeletonMatch::like, "M_*").size(), 2u);
    // at(0) throws if the exception list comes back empty, so a wrong selection cannot read past
    // the end.
    EXPECT_EQ(runtime::select_variables(all, SkeletonMatch::except, "M_*").at(0).name, "OTHER");
    EXPECT_EQ(runtime::select_variables(all, SkeletonMatch::all, "").size(), 3u);
    EXPECT_EQ(runtime::memory_file_name("C:\\WENK\\CONFIG"), "C:\\WENK\\CONFIG.MEM");
    // Only a dot in the last part of the path counts as an extension. The dot in W.X does not stop
    // .MEM being added in the next check.
    EXPECT_EQ(runtime::memory_file_name("C:\\W.X\\CONFIG.SAV"), "C:\\W.X\\CONFIG.SAV");
    EXPECT_EQ(runtime::memory_file_name("C:\\W.X\\CONFIG"), "C:\\W.X\\CONFIG.MEM");
}

} // namespace
} // namespace runtime_test
