// Damaged tables and indexes from a table of damages: each is refused with an error naming the
// file and what is wrong, or read as far as it is sound where the family did so (a last record
// cut short is left out), never a crash or a read outside the file.
#include "database_fixture.hpp"

#include <gmock/gmock.h>

namespace database_test {
namespace {

using Bytes = std::string;

// A row with an error text expects opening the table to fail with exactly that message. With an
// empty one the table must open, and the expression in after is then evaluated; shows holds its
// value, or the message of its own error when the damage appears only on reading.
struct Damage {
    const char* name;
    // Both files are changed in memory before they go back to disk; a memo left empty means that
    // no memo file is written.
    std::function<void(Bytes& table, Bytes& memo)> apply;
    const char* error; // empty: opens
    const char* after = "RECCOUNT()";
    const char* shows = "";
};

// The low byte goes first, as the table and index headers store numbers: 100 becomes 64 00 00 00
// in hex. Indexing does not check bounds, so all four bytes must already exist.
void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + std::size_t(i)] = char(value >> (8 * i));
    }
}

void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// NOTES: NAME C(10) at descriptor 32, BODY M at descriptor 64; header 97 bytes, records 21.
constexpr std::size_t first_descriptor = 32;
// Descriptors take 32 bytes each, and the first follows a 32-byte header.
constexpr std::size_t second_descriptor = 64;
// 32 bytes of header, two descriptors of 32 and one end mark, which is the last byte of the 97.
constexpr std::size_t header_length = 97;
// One byte for the deletion mark and ten for each of the two fields.
constexpr std::size_t record_length = 21;

// The sound row shows that the round trip alone does no harm. Cutting 10 bytes from the 161 leaves
// 54 after the header, which is two whole records of 21, so the count is 2. The memo number stands
// at header_length + 11, past the deletion mark and the ten bytes of NAME. A memo file of 512 + 5
// bytes keeps only 'first' of the text in block 1, hence the length 5.
const Damage damages[] = {
    {"sound", [](Bytes&, Bytes&) {}, "", "RECCOUNT()", "3"},
    {"an empty file", [](Bytes& table, Bytes&) { table.clear(); },
     "damaged table C:\\NOTES.DBF: shorter than a table's header"},
    {"a version byte of another format", [](Bytes& table, Bytes&) { table[0] = char(0x30); },
     "damaged table C:\\NOTES.DBF: version byte 48 is not a table's"},
    {"a record count the file does not hold", [](Bytes& table, Bytes&) { put32(table, 4, 100); },
     "damaged table C:\\NOTES.DBF: record count 100 but the file holds 3"},
    {"a last record cut short", [](Bytes& table, Bytes&) { table.resize(table.size() - 10); }, "",
     "RECCOUNT()", "2"},
    {"a field of length 0", [](Bytes& table, Bytes&) { table[first_descriptor + 16] = 0; },
     "damaged table C:\\NOTES.DBF: field NAME has length 0"},
    {"a field of an unknown type", [](Bytes& table, Bytes&) { table[first_descriptor + 11] = 'X'; },
     "damaged table C:\\NOTES.DBF: field NAME has the unknown type 88"},
    {"a header length past the file", [](Bytes& table, Bytes&) { put16(table, 8, 60000); },
     "damaged table C:\\NOTES.DBF: header length 60000 past the end of the file"},
    {"a record length that is not its fields'",
     [](Bytes& table, Bytes&) { put16(table, 10, record_length + 1); },
     "damaged table C:\\NOTES.DBF: record length 22 is not its fields' 21"},
    {"no end of the descriptors", [](Bytes& table, Bytes&) { table[header_length - 1] = 'Z'; },
     "damaged table C:\\NOTES.DBF: a field descriptor runs past the header"},
    {"a missing memo file", [](Bytes&, Bytes& memo) { memo.clear(); },
     "damaged table C:\\NOTES.DBF: its memo file is missing"},
    {"a memo block past the memo file",
     [](Bytes& table, Bytes&) { table.replace(header_length + 11, 10, "       999"); }, "",
     "FIELDGET(2)", "damaged table C:\\NOTES.DBF: memo block 999 past the end of C:\\NOTES.DBT"},
    {"a memo without its end mark", [](Bytes&, Bytes& memo) { memo.resize(512 + 5); }, "",
     "LEN(FIELDGET(2))", "5"},
};

class DamagedTables : public DatabaseTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTables, AreRefusedWithTheirDamageOrReadAsFarAsTheyAreSound) {
    // The first machine shuts its run time down before the files are read, so the test damages
    // finished files.
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBCREATE('C:\\NOTES', {{'NAME','C',10,0},{'BODY','M',10,0}})",
                      "DBUSEAREA(.T.,, 'C:\\NOTES')", "(DBAPPEND(), FIELDPUT(2, 'first memo'))",
                      "DBAPPEND()", "DBAPPEND()"});
    });
    Bytes table = scratch.read("NOTES.DBF");
    Bytes memo = scratch.read("NOTES.DBT");
    // These checks stop the test at once: with another layout the damages would hit the wrong
    // bytes. The extra byte is the end-of-file mark.
    ASSERT_EQ(table.size(), header_length + 3 * record_length + 1);
    ASSERT_EQ(table[second_descriptor + 11], 'M');
    GetParam().apply(table, memo);
    scratch.write("NOTES.DBF", table);
    // The sound memo file is removed first; otherwise it would still be there in the case that
    // needs it missing.
    std::filesystem::remove(scratch / "NOTES.DBT");
    if (!memo.empty()) {
        scratch.write("NOTES.DBT", memo);
    }
    on_machine([&](runtime::Runtime& runtime) {
        EXPECT_EQ(error_of(runtime, "DBUSEAREA(.T.,, 'C:\\NOTES')"), GetParam().error);
        if (std::string_view(GetParam().error).empty()) {
            // The assignment keeps the value in x, so it can be shown without evaluating the
            // expression a second time.
            const std::string error = error_of(runtime, std::string("x := ") + GetParam().after);
            EXPECT_EQ(error.empty() ? shown(runtime, "x") : error, GetParam().shows);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTables, ::testing::ValuesIn(damages), CaseName());

// There is no empty error here: each of these damages must be refused.
struct IndexDamage {
    const char* name;
    std::function<void(Bytes& index)> apply;
    const char* error;
};

// The header fills the first 1024 bytes, so the page at 1024 starts with its key count, and the
// offset of its first item follows at 1026.
const IndexDamage index_damages[] = {
    {"a signature of another format", [](Bytes& index) { index[0] = 9; },
     "damaged index C:\\NOTES.NTX: signature 9 is not an index's"},
    {"a root page outside the file", [](Bytes& index) { put32(index, 4, 1'000'000); },
     "damaged index C:\\NOTES.NTX: root page 1000000 is not in the file"},
    {"a key length of 0", [](Bytes& index) { put16(index, 14, 0); },
     "damaged index C:\\NOTES.NTX: key length 0 is not an index's"},
    {"more keys than a page holds", [](Bytes& index) { put16(index, 1024, 999); },
     "damaged index C:\\NOTES.NTX: page 1024 counts 999 keys"},
    {"a page that leads to itself",
     [](Bytes& index) {
         // The offset is stored low byte first. The casts to unsigned keep a byte above 127 from
         // spreading its sign over the result.
         const std::size_t item = std::uint8_t(index[1026]) | std::uint8_t(index[1027]) << 8;
         // An item begins with the number of its child page, so this makes the page its own child.
         put32(index, 1024 + item, 1024);
     },
     "damaged index C:\\NOTES.NTX: its pages form a loop"},
};

class DamagedIndexes : public DatabaseTest, public ::testing::WithParamInterface<IndexDamage> {};

TEST_P(DamagedIndexes, AreRefusedWithTheirDamage) {
    on_machine([&](runtime::Runtime& runtime) {
        // One key is enough: the index then has a single page, the one the damages aim at.
        run(runtime,
            {"DBCREATE('C:\\NOTES', {{'NAME','C',10,0}})", "DBUSEAREA(.T.,, 'C:\\NOTES')",
             "(DBAPPEND(), FIELDPUT(1, 'A'))", "DBCREATEINDEX('C:\\NOTES', 'FIELDGET(1)')"});
    });
    Bytes index = scratch.read("NOTES.NTX");
    GetParam().apply(index);
    scratch.write("NOTES.NTX", index);
    on_machine([&](runtime::Runtime& runtime) {
        // The table is opened on its own first, so trouble there is reported apart from the index
        // error.
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\NOTES')"});
        // Damage may show on opening, on going to the top or only on seeking. The three calls form
        // one line, so the first error ends it and the test does not depend on which call finds
        // it.
        EXPECT_EQ(error_of(runtime, "(DBSETINDEX('C:\\NOTES'), DBGOTOP(), DBSEEK('A'))"),
                  GetParam().error);
    });
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndexes, ::testing::ValuesIn(index_damages), CaseName());

} // namespace
} // namespace database_test
