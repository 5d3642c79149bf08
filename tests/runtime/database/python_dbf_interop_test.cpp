// Tables checked against an independent reader and writer, Debian's python3-dbf: what the run
// time writes it reads field for field (types, values, deleted flags, memos), and what it
// writes the run time opens, changes and packs, and it reads again.
#include "database_fixture.hpp"
#include "runtime/database/keys.hpp"
#include "support/child_process.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

namespace database_test {
namespace {

constexpr const char* python = "/usr/bin/python3";
const std::string script = std::string(WENK_SOURCE_DIR) + "/tests/runtime/database/python_dbf.py";

class PythonDbf : public DatabaseTest {
  protected:
    void SetUp() override {
        // The interpreter is looked for first, so no child is started without it. A skip in SetUp
        // keeps the test body from running.
        if (!std::filesystem::exists(python) ||
            wenk_test::run_child({python, "-c", "import dbf"}) != 0) {
            GTEST_SKIP() << "python3 with the dbf module (Debian's python3-dbf) is missing";
        }
    }

    nlohmann::json read_with_python(const std::string& table) {
        const auto output = scratch / "python.json";
        // EXPECT, because ASSERT cannot be used in a function that returns a value. If the script
        // fails, the parse below throws on incomplete output and the test fails there.
        EXPECT_EQ(wenk_test::run_child({python, script, "read", (scratch / table).string()},
                                       {.output = output}),
                  0);
        std::ifstream in(output);
        return nlohmann::json::parse(in);
    }
};

TEST_F(PythonDbf, ReadsATableWrittenHereFieldForField) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBCREATE('C:\\MADE', {{'NAME','C',20,0},{'PRICE','N',8,2},{'BORN','D',8,0},"
                      "{'MEMBER','L',1,0},{'NOTES','M',10,0}})",
                      "DBUSEAREA(.T.,, 'C:\\MADE')",
                      "(DBAPPEND(), FIELDPUT(1, 'ANN'), FIELDPUT(2, -12.5), FIELDPUT(4, .T.))",
                      "FIELDPUT(5, REPLICATE('memo ', 200))",
                      "(DBAPPEND(), FIELDPUT(1, 'BOB'), FIELDPUT(2, 1000.25), DBDELETE())",
                      "(DBAPPEND(), FIELDPUT(1, 'CAROL'))"});
        // set_field counts fields from 0, so 2 is BORN, which FIELDPUT would call 3. The current
        // record is CAROL's, the last one appended, and the date is a leap day.
        runtime.databases().current()->set_field(
            2, runtime::Value::date(runtime::database::day_number_of(2000, 2, 29)));
    });
    const nlohmann::json table = read_with_python("MADE.DBF");
    const nlohmann::json fields = nlohmann::json::parse(
        R"([["NAME","C",20,0],["PRICE","N",8,2],["BORN","D",8,0],["MEMBER","L",1,0],["NOTES","M",10,0]])");
    EXPECT_EQ(table["fields"], fields);
    // ASSERT, since the checks below index into the three records.
    ASSERT_EQ(table["records"].size(), 3u);
    const nlohmann::json& first = table["records"][0];
    EXPECT_EQ(first["deleted"], false);
    EXPECT_EQ(first["values"][0], "ANN");
    // -12.5 and 1000.25 are exact in binary, so comparing them for equality is sound.
    EXPECT_EQ(first["values"][1], -12.5);
    // A date that was never set comes back as an empty string.
    EXPECT_EQ(first["values"][2], "");
    EXPECT_EQ(first["values"][3], true);
    EXPECT_EQ(first["values"][4].get<std::string>().size(), 999u); // trailing blank trimmed
    EXPECT_EQ(table["records"][1]["deleted"], true);
    EXPECT_EQ(table["records"][1]["values"][1], 1000.25);
    EXPECT_EQ(table["records"][2]["values"][0], "CAROL");
    EXPECT_EQ(table["records"][2]["values"][2], "20000229");
}

TEST_F(PythonDbf, ATableWrittenThereIsOpenedChangedAndPackedHere) {
    ASSERT_EQ(wenk_test::run_child({python, script, "write", (scratch / "PEOPLE.DBF").string()}),
              0);
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\PEOPLE')"});
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "3");
        EXPECT_EQ(shown(runtime, "TRIM(FIELDGET(1))"), "ANN");
        // Shown with the field's two decimals, not as 1.5.
        EXPECT_EQ(shown(runtime, "FIELDGET(3)"), "1.50");
        EXPECT_EQ(shown(runtime, "FIELDGET(6)"), "first memo");
        EXPECT_EQ(shown(runtime, "(DBGOTO(2), DELETED())"), ".T.");
        EXPECT_EQ(shown(runtime, "(DBGOTO(3), TRIM(FIELDGET(6)))"), "");
        // Writes to record 3, where the last DBGOTO left the pointer. After the pack this is the
        // second record, CAROL.
        run(runtime, {"FIELDPUT(2, 42)", "FIELDPUT(6, 'written here')",
                      "(DBAPPEND(), FIELDPUT(1, 'DAN'), FIELDPUT(3, -0.5), FIELDPUT(5, .T.))",
                      "__DBPACK()"});
        // Three records, one appended and the deleted second one dropped.
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "3");
    });
    const nlohmann::json table = read_with_python("PEOPLE.DBF");
    ASSERT_EQ(table["records"].size(), 3u);
    const auto name = [&](std::size_t record) {
        return table["records"][record]["values"][0].get<std::string>();
    };
    EXPECT_EQ(name(0), "ANN");
    EXPECT_EQ(name(1), "CAROL");
    EXPECT_EQ(name(2), "DAN");
    EXPECT_EQ(table["records"][0]["values"][5], "first memo");
    EXPECT_EQ(table["records"][1]["values"][1], 42.0);
    // Checks that the memo reference still leads to its text after the pack has moved the record.
    EXPECT_EQ(table["records"][1]["values"][5], "written here");
    EXPECT_EQ(table["records"][2]["values"][2], -0.5);
    EXPECT_EQ(table["records"][2]["values"][4], true);
    for (const nlohmann::json& record : table["records"]) {
        EXPECT_EQ(record["deleted"], false);
    }
    // The pack keeps the table it replaced as the backup and leaves no working file behind.
    EXPECT_TRUE(scratch.exists("PEOPLE.BAK"));
    EXPECT_FALSE(scratch.exists("PEOPLE.$$$"));
}

} // namespace
} // namespace database_test
