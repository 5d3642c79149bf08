// An index's pages walked by the tests' own checker after mixed appends, replaces and deletes:
// in order, no page holding too many keys or visited twice, every pointer in the file, and
// every record's key there exactly once.
#include "database_fixture.hpp"
#include "ntx_checker.hpp"

#include <gmock/gmock.h>
#include <random>

namespace database_test {
namespace {

std::string random_name(std::mt19937& random) {
    std::string name;
    for (int i = 0; i < 6; ++i) {
        // The standard fixes the generator's output for a seed, so the raw remainder gives the
        // same letters with any library, which a distribution would not promise.
        name.push_back(char('A' + random() % 26));
    }
    return name;
}

// The entries the index should hold: each record's padded name with its number.
std::vector<std::pair<std::string, std::uint32_t>> expected_entries(runtime::Runtime& runtime) {
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    const auto count = std::uint32_t(runtime.evaluate_macro("RECCOUNT()").as_numeric().value);
    for (std::uint32_t record = 1; record <= count; ++record) {
        // Goes by record number, not in index order, so the list does not depend on the index
        // under test. Deleted records are in it too.
        runtime.evaluate_macro("DBGOTO(" + std::to_string(record) + ")");
        // Left untrimmed, since the index stores keys at the field's full width.
        expected.emplace_back(runtime.evaluate_macro("FIELDGET(1)").as_character(), record);
    }
    std::ranges::sort(expected);
    return expected;
}

class IndexPages : public DatabaseTest {
  protected:
    void expect_sound(const std::vector<std::pair<std::string, std::uint32_t>>& expected) {
        // Reads the file from outside the machine, so call it once on_machine has returned and the
        // index is on disk.
        NtxWalk walk = NtxChecker(scratch / "PEOPLE.NTX").walk();
        EXPECT_THAT(walk.problems, ::testing::IsEmpty());
        EXPECT_EQ(walk.expression, "FIELDGET(1)");
        EXPECT_GE(walk.depth, 2) << "the test should split pages";
        // Full equality catches a lost key, a stale one left by a replace and a wrong record
        // number.
        EXPECT_EQ(walk.entries, expected);
    }
};

TEST_F(IndexPages, StaySoundThroughAppendsReplacesAndDeletes) {
    std::mt19937 random(20);
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, people_table);
        // Created while the table is empty, so each append below inserts its key into the live
        // index and splits pages as they fill.
        run(runtime, {"DBCREATEINDEX('C:\\PEOPLE', 'FIELDGET(1)')"});
        for (int i = 0; i < 1500; ++i) {
            run(runtime, {append_person(random_name(random), i % 90)});
        }
        for (int i = 0; i < 400; ++i) {
            // Record numbers run from 1 to 1500. C++ does not fix which of the two draws comes
            // first, which does no harm because the expected entries are read back from the table.
            run(runtime, {"(DBGOTO(" + std::to_string(1 + random() % 1500) + "), FIELDPUT(1, '" +
                          random_name(random) + "'))"});
        }
        for (int i = 0; i < 300; ++i) {
            // Deleting sets the record's flag and leaves its key in the index.
            run(runtime, {"(DBGOTO(" + std::to_string(1 + random() % 1500) + "), DBDELETE())"});
        }
        // Two equal keys, the lowest six letters can form. The record number decides between them,
        // so the seek below must give 7 and a skip 8.
        run(runtime, {"(DBGOTO(7), FIELDPUT(1, 'AAAAAA'), DBGOTO(8), FIELDPUT(1, 'AAAAAA'))"});
        expected = expected_entries(runtime);
        // Every key is found, and a walk in index order meets them in order.
        for (const auto& [key, record] : expected) {
            // About one key in twenty is sought, some 75 of the 1500.
            if (random() % 20 == 0) {
                EXPECT_EQ(shown(runtime, "DBSEEK('" + key + "')"), ".T.") << key;
            }
        }
        EXPECT_EQ(shown(runtime, "(DBSEEK('AAAAAA'), RECNO())"), "7");
        EXPECT_EQ(shown(runtime, "(DBSKIP(), RECNO())"), "8");
    });
    expect_sound(expected);
    on_machine([&](runtime::Runtime& runtime) {
        // A rebuild may arrange the pages differently but must hold the same entries.
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\PEOPLE')", "DBSETINDEX('C:\\PEOPLE')", "DBREINDEX()"});
    });
    expect_sound(expected);
}

TEST_F(IndexPages, AnIndexOpenedAgainFindsWhatTheFirstRunWrote) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, people_table);
        for (int i = 0; i < 200; ++i) {
            // Names fall from N1000 to N801 as record numbers rise. Keys compare as text, so N1000
            // comes first and N999 last, and N900 is written at i = 100, which is record 101.
            run(runtime, {append_person("N" + std::to_string(1000 - i), i)});
        }
        // Built over existing records, where the test above grows its index from nothing.
        run(runtime, {"DBCREATEINDEX('C:\\PEOPLE', 'FIELDGET(1)')"});
    });
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\PEOPLE')", "DBSETINDEX('C:\\PEOPLE')"});
        EXPECT_EQ(shown(runtime, "(DBGOTOP(), TRIM(FIELDGET(1)))"), "N1000");
        EXPECT_EQ(shown(runtime, "(DBSEEK('N900'), RECNO())"), "101");
        EXPECT_EQ(shown(runtime, "(DBGOBOTTOM(), TRIM(FIELDGET(1)))"), "N999");
    });
}

} // namespace
} // namespace database_test
