// The database functions as a program calls them: a table of small programs, each run on a
// fresh machine from the people table with four records (ANN 30, BOB 25, CAROL 41, DAN 25), and
// the values its last expressions give.
#include "database_fixture.hpp"

#include <gmock/gmock.h>

namespace database_test {
namespace {

// One table case. The expressions run in order on the same runtime after the lines, so each starts
// from the record, work area and variables the one before left. Swapping two rows can change their
// results.
struct Program {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> expected; // expression, what ? shows
};

// Defined above programs because both are initialised at run time, in the order they stand in this
// file, and programs copies this vector. The ages add up to 121, and 25 stands twice, in records 2
// and 4, which gives filters, locates and unique indexes a duplicate to work on.
const std::vector<std::string> four_people = {append_person("ANN", 30), append_person("BOB", 25),
                                              append_person("CAROL", 41), append_person("DAN", 25)};

// The sizes follow from the DBF layout: a record is 1 flag byte plus fields of 10, 3, 8 and 1
// bytes, which makes 23, and the header is 32 bytes, 4 descriptors of 32 and 1 end byte, which
// makes 161. In the numeric index case the ages 5, -12, -3 and 0 belong to records 1 to 4, so key
// order visits records 2, 3, 4 and 1.
const Program programs[] = {
    {"a new table is empty and at its end",
     {},
     {{"RECCOUNT()", "0"}, {"EOF()", ".T."}, {"BOF()", ".T."}, {"RECNO()", "1"}}},
    {"the structure and sizes",
     {},
     {{"FCOUNT()", "4"},
      {"FIELDNAME(3)", "BORN"},
      {"FIELD(9)", ""},
      {"FIELDPOS('age')", "2"},
      {"RECSIZE()", "23"},
      {"HEADER()", "161"},
      {"LEN(DBSTRUCT())", "4"},
      {"DBSTRUCT()[2][3]", "3"},
      {"ALIAS()", "PEOPLE"},
      {"USED()", ".T."}}},
    {"appended records in natural order",
     four_people,
     {{"RECCOUNT()", "4"},
      {"LASTREC()", "4"},
      {"(DBGOTOP(), FIELDGET(1))", "ANN       "},
      {"(DBSKIP(2), RECNO())", "3"},
      {"(DBGOBOTTOM(), TRIM(FIELDGET(1)))", "DAN"},
      {"(DBSKIP(), EOF())", ".T."},
      {"RECNO()", "5"},
      {"(DBSKIP(-1), RECNO())", "4"}}},
    {"skipping back past the first record stays on it with BOF",
     four_people,
     {{"(DBGOTOP(), DBSKIP(-1), BOF())", ".T."}, {"RECNO()", "1"}, {"(DBSKIP(), BOF())", ".F."}}},
    {"going to a record out of range is the end",
     four_people,
     {{"(DBGOTO(9), EOF())", ".T."}, {"RECNO()", "5"}, {"(DBGOTO(2), FIELDGET(2))", "25"}}},
    {"deleted records are seen until SET DELETED hides them",
     [] {
         // A copy, since four_people is const and shared by the other cases.
         auto lines = four_people;
         // Leaves the pointer on record 2, which the first expression, DELETED(), relies on. The
         // deleted record still counts in movement here: a skip from record 1 lands on 2, not on
         // 3.
         lines.push_back("(DBGOTO(2), DBDELETE())");
         return lines;
     }(),
     {{"DELETED()", ".T."},
      {"(DBGOTO(1), DELETED())", ".F."},
      {"(DBSKIP(), RECNO())", "2"},
      {"(DBGOTO(2), DBRECALL(), DELETED())", ".F."}}},
    {"a filter decides where the pointer stops",
     [] {
         auto lines = four_people;
         // Records 2 and 4 hold 25, so top is 2, one skip goes to 4 and the next reaches the end.
         // Setting the filter does not have to move the pointer, as the first expression goes to
         // the top itself.
         lines.push_back("DBSETFILTER('FIELDGET(2) == 25')");
         return lines;
     }(),
     {{"(DBGOTOP(), RECNO())", "2"},
      {"(DBSKIP(), RECNO())", "4"},
      {"(DBSKIP(), EOF())", ".T."},
      {"(DBGOBOTTOM(), RECNO())", "4"},
      {"(DBCLEARFILTER(), DBGOTOP(), RECNO())", "1"}}},
    {"locate and continue",
     four_people,
     {{"(__DBLOCATE('FIELDGET(2) == 25'), RECNO())", "2"},
      {"FOUND()", ".T."},
      {"(__DBCONTINUE(), RECNO())", "4"},
      {"(__DBCONTINUE(), FOUND())", ".F."},
      {"EOF()", ".T."}}},
    {"DBEVAL over a scope",
     [] {
         auto lines = four_people;
         // Creates the variable that the DBEVAL strings add to. The first expression uses this
         // zero and the later ones reset it themselves: 30 + 25 + 41 + 25 is 121, two ages exceed
         // 26, a count of 2 from record 2 covers records 2 and 3, and record 3 alone gives 41.
         lines.push_back("total := 0");
         return lines;
     }(),
     {{"(DBEVAL('total := total + FIELDGET(2)'), total)", "121"},
      {"(total := 0, DBEVAL('total := total + 1', 'FIELDGET(2) > 26'), total)", "2"},
      {"(total := 0, DBGOTO(2), DBEVAL('total := total + 1',,, 2), total)", "2"},
      {"(total := 0, DBEVAL('total := total + FIELDGET(2)',,,, 3), total)", "41"}}},
    {"an index orders, seeks and follows changes",
     [] {
         auto lines = four_people;
         // Character keys match on their beginning, so 'CA' finds CAROL in record 3. 'CX' matches
         // nothing and ends at EOF, or with the soft seek's .T. on the next greater key, DAN in
         // record 4. Once BOB becomes ZED, record 2 moves from second place to last, and one skip
         // back from the bottom gives record 4 again.
         lines.push_back("DBCREATEINDEX('C:\\PEOPLE', 'FIELDGET(1)')");
         return lines;
     }(),
     {{"INDEXORD()", "1"},
      {"INDEXKEY(0)", "FIELDGET(1)"},
      {"DBSEEK('CA')", ".T."},
      {"RECNO()", "3"},
      {"DBSEEK('CX')", ".F."},
      {"EOF()", ".T."},
      {"(DBSEEK('CX', .T.), RECNO())", "4"},
      {"(DBSEEK('BOB'), FIELDPUT(1, 'ZED'), DBGOTOP(), RECNO())", "1"},
      {"(DBGOBOTTOM(), TRIM(FIELDGET(1)))", "ZED"},
      {"(DBSETORDER(0), DBGOTOP(), RECNO())", "1"},
      {"(DBSETORDER(1), DBGOBOTTOM(), DBSKIP(-1), RECNO())", "4"}}},
    {"a numeric index puts negatives first, the larger magnitude first",
     {append_person("A", 5), "(DBAPPEND(), FIELDPUT(2, -12))", "(DBAPPEND(), FIELDPUT(2, -3))",
      append_person("D", 0), "DBCREATEINDEX('C:\\AGES', 'FIELDGET(2)')"},
     {{"(DBGOTOP(), RECNO())", "2"},
      {"(DBSKIP(), RECNO())", "3"},
      {"(DBSKIP(), RECNO())", "4"},
      {"(DBSKIP(), RECNO())", "1"},
      {"(DBSEEK(-3), RECNO())", "3"}}},
    {"a unique index keeps the first record of a key",
     [] {
         auto lines = four_people;
         // Four records give three keys: 25 from record 2, 30 and 41. Record 4 repeats 25 and gets
         // no entry, so DBEVAL, which follows the index, counts 3 and the seek for 25 lands on
         // record 2.
         lines.push_back("DBCREATEINDEX('C:\\AGES', 'FIELDGET(2)',, .T.)");
         return lines;
     }(),
     {{"(total := 0, DBEVAL('total := total + 1'), total)", "3"}, {"(DBSEEK(25), RECNO())", "2"}}},
    {"zap empties the table and its indexes",
     [] {
         auto lines = four_people;
         // The index is open before the zap, so the later DBSEEK has an order to search and shows
         // that the keys went along with the records.
         lines.push_back("DBCREATEINDEX('C:\\PEOPLE', 'FIELDGET(1)')");
         lines.push_back("__DBZAP()");
         return lines;
     }(),
     {{"RECCOUNT()", "0"}, {"(DBGOTOP(), EOF())", ".T."}, {"DBSEEK('ANN')", ".F."}}},
    {"pack drops deleted records and rebuilds the index",
     [] {
         auto lines = four_people;
         lines.push_back("DBCREATEINDEX('C:\\PEOPLE', 'FIELDGET(1)')");
         // Deletes ANN and CAROL while the index is open. Pack renumbers what remains, BOB to 1
         // and DAN to 2, so a seek for DAN that gives 2 proves that the index holds the new record
         // numbers and not the old 4.
         lines.push_back("(DBGOTO(1), DBDELETE(), DBGOTO(3), DBDELETE(), __DBPACK())");
         return lines;
     }(),
     {{"RECCOUNT()", "2"},
      {"(DBGOTOP(), TRIM(FIELDGET(1)))", "BOB"},
      {"(DBSEEK('DAN'), RECNO())", "2"},
      {"DBSEEK('ANN')", ".F."}}},
    {"a table open exclusively is refused with NETERR",
     {"DBUSEAREA(.T.,, 'C:\\PEOPLE', 'AGAIN', .T.)"},
     {{"NETERR()", ".T."}, {"USED()", ".F."}, {"SELECT()", "2"}}},
    {"work areas by number and alias",
     {"__DBCOPYSTRUCT('C:\\OTHER')", "DBUSEAREA(.T.,, 'C:\\OTHER')"},
     {{"SELECT()", "2"},
      {"ALIAS()", "OTHER"},
      {"SELECT('PEOPLE')", "1"},
      {"ALIAS(1)", "PEOPLE"},
      {"(DBSELECTAREA('PEOPLE'), SELECT())", "1"},
      {"(DBSELECTAREA(0), SELECT())", "3"},
      {"USED()", ".F."},
      {"(DBSELECTAREA(2), DBCLOSEAREA(), USED())", ".F."},
      {"(DBCLOSEALL(), SELECT())", "1"},
      {"USED()", ".F."},
      {"EOF()", ".T."}}},
    {"copy, copy structure and append from",
     [] {
         auto lines = four_people;
         // BOB is deleted before the copy and still arrives in it, which is why two records are
         // expected and not one.
         lines.push_back("(DBGOTO(2), DBDELETE())");
         lines.push_back("__DBCOPY('C:\\COPY',, 'FIELDGET(2) == 25')");
         // The new table has NAME alone, so the append has to match fields by name and leave out
         // the others.
         lines.push_back("__DBCOPYSTRUCT('C:\\EMPTY', {'NAME'})");
         // Must come before __DBAPP, which appends to the current work area.
         lines.push_back("DBUSEAREA(.T.,, 'C:\\EMPTY')");
         lines.push_back("__DBAPP('C:\\COPY')");
         return lines;
     }(),
     {{"FCOUNT()", "1"},
      {"RECCOUNT()", "2"},
      {"(DBGOTOP(), TRIM(FIELDGET(1)))", "BOB"},
      {"(DBSKIP(), TRIM(FIELDGET(1)))", "DAN"}}},
    {"a date and a logical field keep their values",
     {"DBAPPEND()", "FIELDPUT(4, .T.)", "DBCOMMIT()"},
     {{"FIELDGET(4)", ".T."}, {"EMPTY(FIELDGET(3))", ".T."}, {"LUPDATE() == LUPDATE()", ".T."}}},
};

// Joins the fixture's machine helpers with a Program parameter, so that each table entry becomes a
// test of its own and one failing entry does not stop the rest.
class DatabaseFunctions : public DatabaseTest, public ::testing::WithParamInterface<Program> {};

TEST_P(DatabaseFunctions, GiveTheFamilysResults) {
    const Program& program = GetParam();
    on_machine([&](runtime::Runtime& runtime) {
        // Runs before the program's own lines, which take an open, empty people table for granted.
        run(runtime, people_table);
        run(runtime, program.lines);
        for (const auto& [expression, expected] : program.expected) {
            // The expression is added to the failure message because one test checks several.
            // EXPECT lets the later ones run, though they may then start from a wrong position.
            EXPECT_EQ(shown(runtime, expression), expected) << expression;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Programs, DatabaseFunctions, ::testing::ValuesIn(programs), CaseName());

// A line and the whole text of its error, compared for equality. The entries share one machine and
// each starts from the people table with one blank record.
const std::pair<const char*, const char*> refused[] = {
    {"FIELDPUT(2, 'text')", "data type error: field AGE"},
    {"DBUSEAREA(.T.,, 'C:\\NOSUCH')", "cannot open C:\\NOSUCH.DBF: file not found"},
    {"DBUSEAREA(.T.,, 'C:\\PEOPLE')", "alias already in use: PEOPLE"},
    {"(DBCLOSEALL(), DBGOTOP())", "DBGOTOP: work area not in use"},
    {"(DBSETORDER(0), DBSEEK('A'))", "SEEK needs an index in PEOPLE"},
    {"DBCREATE('C:\\BAD', {{'X','Q',3,0}})", "unknown field type Q"},
    {"DBCREATE('C:\\BAD', {{'X','N',0,0}})", "bad length of numeric field X"},
    {"DBCREATEINDEX('C:\\LONG', 'REPLICATE(\"x\", 300)')",
     "key of 300 characters: an index key holds 1 to 256"},
};

TEST_F(DatabaseTest, RefusesBadRequestsWithAClearError) {
    on_machine([&](runtime::Runtime& runtime) {
        for (const auto& [line, message] : refused) {
            run(runtime, people_table);
            // Gives FIELDPUT a record to write to, so the first entry gets as far as the type
            // check on AGE.
            run(runtime, {"DBAPPEND()"});
            EXPECT_EQ(error_of(runtime, line), message) << line;
            // The next round creates and opens PEOPLE again. An area left open would still hold
            // its alias, which is itself one of the errors in the table.
            run(runtime, {"DBCLOSEALL()"});
        }
    });
}

TEST_F(DatabaseTest, AKeyThatChangesTypeIsAnError) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, people_table);
        run(runtime, {append_person("ANN", 1), append_person("BOB", 2)});
        // Record 1 gives a character key and record 2 a numeric one, so the build fails at the
        // second record. The table stays open and usable for the next index.
        EXPECT_THAT(
            error_of(runtime,
                     "DBCREATEINDEX('C:\\MIXED', 'IIF(RECNO() == 1, FIELDGET(1), FIELDGET(2))')"),
            ::testing::HasSubstr("changed its type"));
        // Ages 1 and 2 are both below 5, so both keys are character and the index is built without
        // error.
        run(runtime, {"DBCREATEINDEX('C:\\NAMES', 'IIF(FIELDGET(2) < 5, FIELDGET(1), 0)')"});
        // Age 7 switches record 2's key to the number 0. DBCOMMIT stands in the same expression so
        // that the error is caught whether it comes with the change or when the record is written.
        EXPECT_THAT(error_of(runtime, "(DBGOTO(2), FIELDPUT(2, 7), DBCOMMIT())"),
                    ::testing::HasSubstr("changed its type"));
    });
}

TEST_F(DatabaseTest, RecordsAndMemosWrittenThroughTheBufferAreThereAfterExit) {
    on_machine([&](runtime::Runtime& runtime) {
        // There is no DBCOMMIT and no close: the record and memo have to reach the disk through
        // the machine's own ending.
        run(runtime, {"DBCREATE('C:\\NOTES', {{'TITLE','C',8,0},{'BODY','M',10,0}})",
                      "DBUSEAREA(.T.,, 'C:\\NOTES')", "DBAPPEND()", "FIELDPUT(1, 'FIRST')",
                      "FIELDPUT(2, REPLICATE('long text ', 100))"});
    });
    // A second machine shares no buffers with the first, so what it shows was read from the files.
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\NOTES')"});
        EXPECT_EQ(shown(runtime, "TRIM(FIELDGET(1))"), "FIRST");
        // 'long text ' is 10 characters and is repeated 100 times. The length is taken without
        // TRIM, so the memo's last blank must survive too.
        EXPECT_EQ(shown(runtime, "LEN(FIELDGET(2))"), "1000");
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "1");
    });
}

} // namespace
} // namespace database_test
