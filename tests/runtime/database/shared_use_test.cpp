// Two programs on one drive in shared mode: a machine of the test's own and, while it holds its
// locks, a second one (another machine in this process, then WENKMENU as a process of its own).
// One holds RLOCK() on a record and the other's RLOCK() on it fails; a shared USE of a table open
// exclusively sets NETERR(); what one commits under its lock the other reads.
#include "database_fixture.hpp"
#include "support/child_process.hpp"

#include <fstream>

namespace database_test {
namespace {

const std::vector<std::string> two_tables = {
    "DBCREATE('C:\\PEOPLE', {{'NAME','C',10,0},{'AGE','N',3,0}})",
    "DBCREATE('C:\\ALONE', {{'NAME','C',10,0}})",
    "DBUSEAREA(.T.,, 'C:\\PEOPLE',, .T.)",
    "(DBAPPEND(), FIELDPUT(1, 'ANN'), DBAPPEND(), FIELDPUT(1, 'BOB'), DBUNLOCK())",
    "DBUSEAREA(.T.,, 'C:\\ALONE',, .F.)",
    "DBSELECTAREA('PEOPLE')",
    "(DBGOTO(1), RLOCK())",
};

TEST_F(DatabaseTest, TwoMachinesOnOneFolderExcludeEachOtherAsTwoPcsOnANetworkDrive) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, two_tables);
        ASSERT_EQ(shown(runtime, "RLOCK()"), ".T.");
        run(runtime, {"FIELDPUT(1, 'CHANGED')", "DBCOMMIT()"});
        on_machine([&](runtime::Runtime& other) {
            run(other, {"DBUSEAREA(.T.,, 'C:\\PEOPLE',, .T.)"});
            EXPECT_EQ(shown(other, "NETERR()"), ".F.");
            EXPECT_EQ(shown(other, "(DBGOTO(1), TRIM(FIELDGET(1)))"), "CHANGED");
            EXPECT_EQ(shown(other, "RLOCK()"), ".F.");
            EXPECT_EQ(shown(other, "FLOCK()"), ".F.");
            EXPECT_EQ(shown(other, "(DBGOTO(2), RLOCK())"), ".T.");
            run(other, {"FIELDPUT(2, 77)", "DBCOMMIT()", "(DBAPPEND(), FIELDPUT(1, 'CAROL'))"});
            EXPECT_EQ(shown(other, "NETERR()"), ".F.");
            run(other, {"DBUSEAREA(.T.,, 'C:\\ALONE',, .T.)"});
            EXPECT_EQ(shown(other, "NETERR()"), ".T.");
            EXPECT_EQ(shown(other, "USED()"), ".F.");
        });
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "3");
        EXPECT_EQ(shown(runtime, "(DBGOTO(2), RLOCK(), FIELDGET(2))"), "77");
        EXPECT_EQ(shown(runtime, "(DBGOTO(3), TRIM(FIELDGET(1)))"), "CAROL");
    });
}

TEST_F(DatabaseTest, AChangeWithoutALockIsRefused) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, two_tables);
        run(runtime, {"DBUNLOCK()"});
        EXPECT_EQ(error_of(runtime, "FIELDPUT(1, 'X')"), "record 1 of PEOPLE is not locked");
        EXPECT_EQ(error_of(runtime, "(FLOCK(), FIELDPUT(1, 'X'))"), "");
    });
}

// WENKMENU ends a script with an error, exit status 1, where the line's IIF finds what it did
// not expect.
TEST_F(DatabaseTest, TwoWenkmenuProcessesOnOneFolderExcludeEachOther) {
    const std::filesystem::path script = scratch / "OTHER.PRG";
    std::ofstream(script) << "DBUSEAREA(.T.,, 'C:\\PEOPLE',, .T.)\n"
                             "IIF(NETERR(), 'shared use refused' + 1, 0)\n"
                             "DBGOTO(1)\n"
                             "IIF(RLOCK(), 'record 1 not held by the first' + 1, 0)\n"
                             "DBGOTO(2)\n"
                             "IIF(RLOCK(), 0, 'record 2 held' + 1)\n"
                             "DBUSEAREA(.T.,, 'C:\\ALONE',, .T.)\n"
                             "IIF(NETERR(), 0, 'exclusive table opened' + 1)\n";
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, two_tables);
        ASSERT_EQ(shown(runtime, "RLOCK()"), ".T.");
        const int status =
            wenk_test::run_child({std::string(WENK_BINARY_DIR) + "/WENKMENU", "--headless",
                                  "--drive", "C=" + folder().string(), script.string()},
                                 {.errors = scratch / "stderr"});
        EXPECT_EQ(status, 0) << scratch.read("stderr");
    });
}

} // namespace
} // namespace database_test
