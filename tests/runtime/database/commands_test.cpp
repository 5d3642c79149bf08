// The language's database commands: a table of small programs, each on a fresh machine from the
// people table (ANN 30, BOB 25, CAROL 41, DAN 25), and what they show.
#include "database_fixture.hpp"

namespace database_test {
namespace {

// The last APPEND leaves the table open at record 4, so programs that need the first record start
// with GO TOP. BOB and DAN share the age 25, which gives LOCATE a second match and UNIQUE a
// duplicate to drop.
const std::string people = "DBCREATE('C:\\PEOPLE', {{'NAME','C',10,0},{'AGE','N',3,0}})\n"
                           "USE C:\\PEOPLE\n"
                           "APPEND BLANK\nREPLACE NAME WITH 'ANN', AGE WITH 30\n"
                           "APPEND BLANK\nREPLACE NAME WITH 'BOB', AGE WITH 25\n"
                           "APPEND BLANK\nREPLACE NAME WITH 'CAROL', AGE WITH 41\n"
                           "APPEND BLANK\nREPLACE NAME WITH 'DAN', AGE WITH 25\n";

// The name becomes part of the test's name after its other characters turn into underscores, so
// two names must still differ after that. The expected text has single blanks because
// program_output joins the shown words that way.
struct Program {
    const char* name;
    std::string source; // after the people table
    std::string shows;
};

// The results follow from the four ages. REPLACE over a scope turns both 25s into 26, so the sum
// is 30 + 26 + 41 + 26 = 123. COUNT with WHILE stops at CAROL and gives 2, though DAN would match
// again. SUM with NEXT 2 from record 2 adds 25 and 41, and the average is 121 / 4 = 30.25. PACK
// removes only DAN, because BOB was recalled.
const Program programs[] = {
    {"fields by name and GO", "GO TOP\n? NAME, AGE\nGO 3\n? TRIM(NAME)\nGO BOTTOM\n? RECNO()",
     "ANN 30 CAROL 4"},
    {"SKIP and the end", "GO TOP\nSKIP 2\n? RECNO()\nSKIP 5\n? EOF(), RECNO()", "3 .T. 5"},
    {"a field hides a private of its name unless M->",
     "PRIVATE name := 'memory'\nGO TOP\n? TRIM(name), M->name", "ANN memory"},
    {"alias->field and alias->(expression)",
     "COPY TO C:\\OTHER FOR AGE > 26\nGO TOP\nUSE C:\\OTHER NEW\n? PEOPLE->NAME, OTHER->(RECCOUNT())\n"
     "SELECT PEOPLE\n? ALIAS(), SELECT()",
     "ANN 2 PEOPLE 1"},
    {"REPLACE over a scope", "REPLACE ALL AGE WITH AGE + 1 FOR AGE < 30\nSUM AGE TO total\n? total",
     "123.00"},
    {"DELETE, RECALL, SET DELETED and PACK",
     "DELETE FOR AGE == 25\nCOUNT TO n FOR DELETED()\n? n\nSET DELETED ON\nCOUNT TO n\n? n\n"
     "GO 2\nRECALL\nSET DELETED OFF\nPACK\n? RECCOUNT()",
     "2 2 3"},
    {"LOCATE and CONTINUE",
     "LOCATE FOR AGE == 25\n? RECNO(), FOUND()\nCONTINUE\n? RECNO()\n"
     "CONTINUE\n? FOUND(), EOF()",
     "2 .T. 4 .F. .T."},
    {"SET FILTER",
     "SET FILTER TO AGE > 26\nGO TOP\n? TRIM(NAME)\nSKIP\n? TRIM(NAME)\n"
     "SET FILTER TO\nCOUNT TO n\n? n",
     "ANN CAROL 4"},
    {"COUNT, SUM and AVERAGE with WHILE and NEXT",
     "GO TOP\nCOUNT TO n WHILE AGE < 40\n? n\nGO 2\nSUM AGE TO s NEXT 2\n? s\n"
     "AVERAGE AGE TO a\n? a",
     "2 66.00 30.25"},
    {"INDEX ON, SEEK and SET SOFTSEEK",
     "INDEX ON NAME TO C:\\NAMES\nSEEK 'CA'\n? FOUND(), RECNO()\nSEEK 'CX'\n? FOUND(), EOF()\n"
     "SET SOFTSEEK ON\nSEEK 'CX'\n? TRIM(NAME)\n? INDEXKEY(0)",
     ".T. 3 .F. .T. DAN NAME"},
    {"an index follows REPLACE and APPEND",
     "INDEX ON AGE TO C:\\AGES\nAPPEND BLANK\nREPLACE NAME WITH 'EVE', AGE WITH 1\nGO TOP\n"
     "? TRIM(NAME)\nSEEK 41\nREPLACE AGE WITH 99\nGO BOTTOM\n? TRIM(NAME)",
     "EVE CAROL"},
    {"SET INDEX, SET ORDER and REINDEX",
     "INDEX ON NAME TO C:\\NAMES\nINDEX ON AGE TO C:\\AGES\nCLOSE INDEXES\nSET INDEX TO C:\\NAMES, "
     "C:\\AGES\nSET ORDER TO 2\nGO TOP\n? INDEXORD(), TRIM(NAME)\nREINDEX\nSET ORDER TO 1\n"
     "GO BOTTOM\n? TRIM(NAME)",
     "2 BOB DAN"},
    {"USE with its clauses and CLOSE",
     "USE\nUSE C:\\PEOPLE ALIAS FOLK SHARED READONLY NEW\n? ALIAS(), USED()\n"
     "CLOSE DATABASES\n? USED()",
     "FOLK .T. .F."},
    {"INDEX ON ... UNIQUE and FOR",
     "INDEX ON AGE TO C:\\AGES UNIQUE\nCOUNT TO n\n? n\nINDEX ON NAME TO C:\\YOUNG FOR AGE < 30\n"
     "COUNT TO n\n? n",
     "3 2"},
    {"ZAP and APPEND FROM",
     "COPY TO C:\\KEEP\nZAP\n? RECCOUNT()\nAPPEND FROM C:\\KEEP FOR AGE == "
     "25\n? RECCOUNT()",
     "0 2"},
    {"COPY STRUCTURE",
     "COPY STRUCTURE TO C:\\EMPTY FIELDS NAME\nUSE C:\\EMPTY\n? FCOUNT(), "
     "RECCOUNT()",
     "1 0"},
};

// Each program runs as a test of its own with its own temporary folder, so the files one writes
// are not there for another.
class DatabaseCommands : public DatabaseTest, public ::testing::WithParamInterface<Program> {};

TEST_P(DatabaseCommands, ShowWhatTheFamilyShows) {
    // The closing line break is added here because the sources end without one.
    const auto [shown_text, code] = program_output(people + GetParam().source + "\n");
    // The code starts at -1 in program_output, so 0 also shows that the script ran to its return.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown_text, GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Programs, DatabaseCommands, ::testing::ValuesIn(programs), CaseName());

TEST_F(DatabaseTest, AFieldAssignedByNameGoesThroughTheBuffer) {
    // GO TOP leaves the changed record and GO 2 comes back to it, so the name shown has to have
    // outlived the move and not just the assignment.
    const auto [shown_text, code] =
        program_output(people + "GO 2\nNAME := 'ROBERT'\nGO TOP\nGO 2\n? TRIM(NAME)\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown_text, "ROBERT");
}

} // namespace
} // namespace database_test
