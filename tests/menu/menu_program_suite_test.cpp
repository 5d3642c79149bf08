// The built-in menu program on a suite installed by setup: the main menu of the installed
// modules, starting one, the configuration kept over a restart, the password, help, the database
// utilities and the backup to drive A:.
#include "menu/menu_suite.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using menu_test::MenuRun;
using menu_test::MenuSuite;
namespace fs = std::filesystem;

// Esc only opens the question, and Y answers it. A run whose exit status is checked ends with
// these keys, so that the menu closes by itself.
constexpr const char* leave = "<Esc>Y";

// Binary mode keeps each byte as it is on disk. A file that can't be opened gives an empty string
// and no error, so a test that compares two files must first know that they exist.
std::string read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Reads two bytes, the low one first: 0x0A, 0x01 gives 0x010A, or 266. The casts to uint8_t stop a
// char of 0x80 or more from being sign-extended into the upper bits, and at() throws on a file
// that is too short.
std::uint32_t le16(const std::string& bytes, std::size_t at) {
    return std::uint8_t(bytes.at(at)) | std::uint32_t(std::uint8_t(bytes.at(at + 1))) << 8;
}

// Joins two 16-bit halves, the low half first; the shift binds tighter than the |, so no brackets
// are needed.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

// Like MenuRun::shows, but on rows already fetched, so one run can serve many checks.
bool holds(const std::vector<std::string>& rows, const std::string& text) {
    return std::ranges::any_of(
        rows, [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

TEST(MenuProgram, MainMenuListsTheInstalledModulesAndLeavesOnlyOnYes) {
    const MenuSuite suite;
    const std::vector<std::string> menu = suite.run("").last_rows();
    // Stops the test here if the screen is missing or short, before the at() calls below would
    // throw.
    ASSERT_GE(menu.size(), 8u);
    EXPECT_NE(menu.at(4).find("│ Point of Sale       │"), std::string::npos) << menu.at(4);
    EXPECT_NE(menu.at(5).find("│ Accounts Receivable │"), std::string::npos) << menu.at(5);
    EXPECT_NE(menu.at(6).find("│ Configuration       │"), std::string::npos) << menu.at(6);
    for (const std::string absent : {"Inventory", "Payroll", "Menu", "Clock", "No module"}) {
        EXPECT_FALSE(holds(menu, absent)) << absent;
    }
    // Esc alone must leave the question standing. The next two runs answer it: N brings back the
    // menu, and Y ends the program with status 0.
    EXPECT_TRUE(suite.run("<Esc>").shows("Leave the menu? (Y/N)"));
    const MenuRun stayed = suite.run("<Esc>N");
    EXPECT_FALSE(stayed.shows("Leave the menu?"));
    EXPECT_TRUE(stayed.shows("│ Accounts Receivable │"));
    const MenuRun left = suite.run(leave);
    EXPECT_EQ(left.status, 0) << left.errors;
}

TEST(MenuProgram, WithoutModulesSaysHowToInstallAndTheRestWorks) {
    const MenuSuite suite;
    // The folders are taken from this test's own copy of drive C:, so the other tests keep their
    // modules.
    fs::remove_all(suite.drive_c() / "WENKAR");
    fs::remove_all(suite.drive_c() / "WENKPOS");
    EXPECT_TRUE(suite.run("").shows("run SETUP"));
    const MenuRun system = suite.run("s<Enter>");
    EXPECT_TRUE(system.shows("DOS version"));
    EXPECT_TRUE(system.shows("Processor          80386"));
}

TEST(MenuProgram, StartingAModuleRunsItInItsFolderAndComesBackToTheSameScreen) {
    const MenuSuite suite;
    const MenuRun run = suite.run(std::string("<Down><Enter>x") + leave);
    EXPECT_EQ(run.status, 0) << run.errors;
    // programs() drops the menu's own start, so the list begins with the command interpreter that
    // the menu uses to run the module.
    EXPECT_EQ(run.programs(),
              (std::vector<std::string>{"C:\\COMMAND.COM", "C:\\WENKAR\\WENKAR.EXE"}));
    // of_type() keeps the menu's own start at index 0, so index 1 is the command interpreter. Its
    // tail names the module without a path.
    EXPECT_EQ(run.of_type("exec").at(1).at("tail"), "/C WENKAR.EXE");
    // The same screen after the run (the clock on the top row may have moved on).
    const std::vector<std::string> before = suite.run("<Down>").last_rows();
    // The sample module waits for a key before it ends.
    const std::vector<std::string> after = suite.run("<Down><Enter>x").last_rows();
    // The three-iterator std::equal below reads as many rows from the second list as the first one
    // has, so the sizes must match first.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(std::equal(before.begin() + 1, before.end(), after.begin() + 1));
}

// The pointer's y of 40 is row 5 at 8 units to a text row. Only the programs started are checked
// here, not the exit status.
TEST(MenuProgram, TheMouseChoosesTheEntryUnderThePointer) {
    const MenuSuite suite;
    // Accounts Receivable is on row 5; a click is an Enter from the mouse.
    const MenuRun run =
        suite.run(std::string("<mouse:200,40><press:left><release:left><idle:2>") + leave);
    EXPECT_EQ(run.programs(),
              (std::vector<std::string>{"C:\\COMMAND.COM", "C:\\WENKAR\\WENKAR.EXE"}));
}

// The keys change one setting and stop inside the configuration; the check then gets a run of a
// fresh start, not the run that made the change.
struct ConfigurationCase {
    const char* name;
    std::string keys;
    std::function<void(const MenuRun&)> expect_on_next_start;
};

TEST(MenuProgram, EachConfigurationScreenChangesWhatTheNextStartShows) {
    // The colours case expects attribute 0x1E, which is yellow (E) on blue (1) in PC text mode.
    // The company case expects the name at position 0 of the top row, after one space.
    const std::vector<ConfigurationCase> cases = {
        {"colours", "c<Enter><Enter><Down><Enter>",
         [](const MenuRun& run) { EXPECT_EQ(run.attribute(2, 1), 0x1E); }},
        // A mode set empties the keyboard buffer: the keys after it wait a tick.
        {"rows", "c<Enter><Down><Enter><Down><Enter><idle:1>",
         [](const MenuRun& run) { EXPECT_EQ(run.last_rows().size(), 43u); }},
        {"company", "c<Enter>c<Enter>ACME Trading<Enter>1 Main St<Enter><Enter>555-0100<Enter>",
         [](const MenuRun& run) { EXPECT_EQ(run.last_rows().at(0).find(" ACME Trading"), 0u); }},
    };
    for (const ConfigurationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new suite for each case, so that a setting saved by one case can't show up in the
        // next.
        const MenuSuite suite;
        // Pauses between the screens, so that no key is typed ahead into a screen change.
        const MenuRun changed = suite.run(c.keys + "<idle:1><Esc><idle:1>" + leave);
        EXPECT_EQ(changed.status, 0) << changed.errors;
        // The settings reach the next start only through this file, so it must exist before the
        // second run of the same suite.
        EXPECT_TRUE(fs::exists(suite.drive_c() / "WENK" / "WENKMENU.MEM"));
        c.expect_on_next_start(suite.run(""));
    }
}

TEST(MenuProgram, AFontIsShownInThePictureOfTheNextStart) {
    const MenuSuite suite;
    const fs::path before = suite.drive_a() / "before.png";
    const fs::path after = suite.drive_a() / "after.png";
    // The three runs share one suite and their order matters: a picture with the default font, the
    // change of font, then a picture of a start that reads the saved choice.
    suite.run("", {"--png", before.string()});
    suite.run(std::string("c<Enter>f<Enter><Down><Enter><idle:1>Y<idle:1><Esc><idle:1>") + leave);
    suite.run("", {"--png", after.string()});
    // read_bytes gives an empty string for a missing file, so one missing picture would otherwise
    // count as a difference.
    ASSERT_TRUE(fs::exists(before) && fs::exists(after));
    EXPECT_NE(read_bytes(before), read_bytes(after));
}

TEST(MenuProgram, ADamagedConfigurationMeansTheDefaultsAndIsSaid) {
    const MenuSuite suite;
    // The unnamed stream closes at the end of this statement, so the damaged file is complete on
    // disk before the menu starts.
    std::ofstream(suite.drive_c() / "WENK" / "WENKMENU.MEM", std::ios::binary)
        << "not a memory file";
    EXPECT_TRUE(suite.run("").shows("is damaged: defaults are used"));
    // The leading space is the key spent on the notice; after it the menu must still work and
    // leave with status 0.
    const MenuRun run = suite.run(" <idle:1>" + std::string(leave));
    EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(MenuProgram, PasswordIsAskedWithStarsRefusedThreeTimesThenAcceptedAndNeverStored) {
    const MenuSuite suite;
    // The new password is typed twice. Every later run in this test depends on this one, because
    // it leaves the password in the suite's configuration file.
    suite.run(std::string("c<Enter>pp<Enter><Enter>Sesame42<Enter>Sesame42<Enter> <Esc>") + leave);
    const std::string stored = read_bytes(suite.drive_c() / "WENK" / "WENKMENU.MEM");
    EXPECT_EQ(stored.find("Sesame42"), std::string::npos);
    // Shows that a password entry was really written; without this, the check above would also
    // pass on a missing or empty file.
    EXPECT_NE(stored.find("CFGPASS"), std::string::npos);

    // Five letters typed, five stars shown; the run stops before Enter, so the prompt is still on
    // the last screen.
    EXPECT_TRUE(suite.run("c<Enter>Sesam").shows("Password: *****"));
    EXPECT_TRUE(suite.run("c<Enter>Sesam<Enter>").shows("Wrong password."));
    // After the third refusal: the main menu, not the configuration.
    const MenuRun refused = suite.run("c<Enter>Sesam<Enter> wrong<Enter> x<Enter> ");
    EXPECT_TRUE(refused.shows("│ Point of Sale"));
    EXPECT_FALSE(refused.shows("Screen rows"));
    EXPECT_FALSE(refused.shows("Password:"));
    const MenuRun accepted = suite.run("c<Enter>Sesame42<Enter>");
    EXPECT_TRUE(accepted.shows("│ Screen rows"));
}

TEST(MenuProgram, HelpPagesALongDocumentAndFindsText) {
    const MenuSuite suite;
    // The help entries: the keys, the system's text, Accounts Receivable's.
    const std::string open = "h<Enter>a<Enter>";
    // Each call starts the program anew and opens the same document, so the key sequences don't
    // build on each other. Row 2 is where the text at the top of the page appears.
    const auto row2 = [&](const std::string& keys) {
        const MenuRun run = suite.run(open + keys);
        return run.last_rows().at(2);
    };
    EXPECT_NE(row2("").find("Accounts Receivable - WENK sample documentation"), std::string::npos);
    EXPECT_NE(row2("<PgDn>").find("Line 2 of section 2 "), std::string::npos);
    EXPECT_NE(row2("<PgDn><Down><Up><PgUp>").find("sample documentation"), std::string::npos);
    EXPECT_NE(row2("<End>").find("Line 13 of section 7 "), std::string::npos);
    EXPECT_NE(row2("<End><Home>").find("sample documentation"), std::string::npos);
    // The search ignores case: "SECTION 5" finds the heading "Section 5: topic5". F3 then goes on
    // from that match to the next one, the section's first line.
    EXPECT_NE(row2("<F2>SECTION 5<Enter>").find("Section 5: topic5"), std::string::npos);
    EXPECT_NE(row2("<F2>section 5<Enter><idle:1><F3>").find("Line 1 of section 5 "),
              std::string::npos);
    // (The search looks for Esc, which would take the next key of the script: a pause first.)
    // The keys screen.
    EXPECT_TRUE(suite.run("<F1>").shows("First letter"));
}

// The records of a table and the keys of a one-page index, from their files.
struct TableFacts {
    // The count from the table's header, which in a DBF file also includes records that are only
    // marked as deleted.
    std::uint32_t records = 0;
    std::vector<std::string> keys;
};

// Walks the index by its file layout. The header holds the root page's offset at 4 and the key
// length at 14. The page starts with its 16-bit key count, followed by one 16-bit item offset for
// each key, relative to the page.
TableFacts table_facts(const fs::path& table, const fs::path& index) {
    const std::string dbf = read_bytes(table);
    const std::string ntx = read_bytes(index);
    TableFacts facts;
    facts.records = le32(dbf, 4);
    const std::uint32_t key_length = le16(ntx, 14);
    const std::uint32_t root = le32(ntx, 4);
    for (std::uint32_t slot = 0; slot < le16(ntx, root); ++slot) {
        // The offset for slot 3, for example, is read at root + 2 + 6, just past the count and
        // three earlier offsets.
        const std::uint32_t item = root + le16(ntx, root + 2 + 2 * slot);
        // An item starts with the offset of its child page. A value other than 0 would mean that
        // further keys lie outside the root page, where this loop doesn't look.
        EXPECT_EQ(le32(ntx, item), 0u) << "a one-page index has no children";
        // The key follows two 4-byte fields, the child page and the record number, hence the 8.
        facts.keys.push_back(ntx.substr(item + 8, key_length));
    }
    return facts;
}

TEST(MenuProgram, PackCopiesToBakRemovesDeletedRecordsAndReindexes) {
    const MenuSuite suite;
    const fs::path folder = suite.drive_c() / "WENKAR";
    // Read before the run, because packing rewrites the table; the .BAK file must match these
    // bytes exactly.
    const std::string original = read_bytes(folder / "CUSTOMER.DBF");
    // Utilities, Accounts Receivable, Tables, CUSTOMER: Pack, yes; then Check.
    const MenuRun run =
        suite.run("d<Enter><Down><Enter><Enter><Enter><Down><Enter>Y  <Enter><Enter>");
    EXPECT_TRUE(run.shows("CUSTOMER: 10 records and 1 indexes in order"));
    EXPECT_EQ(read_bytes(folder / "CUSTOMER.BAK"), original);
    const TableFacts facts = table_facts(folder / "CUSTOMER.DBF", folder / "CUSTOMER.NTX");
    // Ten records in the table and ten keys in the index: the two must agree, or the index would
    // be out of step with the packed table.
    EXPECT_EQ(facts.records, 10u);
    EXPECT_EQ(facts.keys.size(), 10u);
    EXPECT_TRUE(std::ranges::is_sorted(facts.keys));
    // The deleted records were CUST02 and CUST11.
    EXPECT_EQ(std::ranges::count(facts.keys, std::string("CUST02  ")), 0);
    // Whole keys are compared, so the names need their padding: six letters and digits plus two
    // spaces.
    EXPECT_EQ(std::ranges::count(facts.keys, std::string("CUST11  ")), 0);
}

TEST(MenuProgram, BackupToDriveAAndRestore) {
    const MenuSuite suite;
    const fs::path folder = suite.drive_c() / "WENKAR";
    const std::string table = read_bytes(folder / "CUSTOMER.DBF");
    // Utilities, Accounts Receivable, Back up: the disk prompt, then the copy.
    const MenuRun backup = suite.run("d<Enter><Down><Enter><Down><Enter> ");
    EXPECT_TRUE(backup.shows("backed up to drive A:"));
    EXPECT_EQ(read_bytes(suite.drive_a() / "CUSTOMER.DBF"), table);
    EXPECT_TRUE(fs::exists(suite.drive_a() / "WENKAR.DOC"));

    // With the table gone from drive C:, only the restore can bring it back, and the bytes read at
    // the start show whether it is the same.
    fs::remove(folder / "CUSTOMER.DBF");
    // End goes to the last entry of the list. The space answers the disk prompt and Y confirms.
    const MenuRun restore = suite.run("d<Enter><Down><Enter><End><Enter> Y");
    EXPECT_TRUE(restore.shows("restored from drive A:"));
    EXPECT_EQ(read_bytes(folder / "CUSTOMER.DBF"), table);
}

TEST(MenuProgram, BackupIsRefusedWhenDriveAHasTooLittleSpace) {
    MenuSuite suite;
    // Goes into the --drive option of later runs, so it must be set before run().
    suite.set_drive_a_options(",free=2048");
    const MenuRun run = suite.run("d<Enter><Down><Enter><Down><Enter> ");
    EXPECT_TRUE(run.shows("bytes free;")) << run.errors;
    // The refusal must come before any copying: not even a partial table may be left on drive A:.
    EXPECT_FALSE(fs::exists(suite.drive_a() / "CUSTOMER.DBF"));
}

} // namespace
