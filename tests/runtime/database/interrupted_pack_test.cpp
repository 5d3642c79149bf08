// PACK interrupted: WENKMENU packing a large table is killed at moments spread over the pack,
// and the folder holds the old table or the new one, whole, once USE has finished or undone the
// replacement it finds.
#include "database_fixture.hpp"

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. It hands the child this process's environment.
extern char** environ;

namespace database_test {
namespace {

// Large enough for the kills to fall inside the pack: 65 + 200,000 * 13 + 1 is 2,600,066 bytes
// before it and 1,300,066 after.
constexpr std::uint32_t records = 200'000;
constexpr std::uint32_t record_length = 13; // flag and NAME C(12)
// The file header, one field descriptor and the byte that ends the descriptors: 65.
constexpr std::uint32_t header_length = 32 + 32 + 1;

// Every second record deleted; record n is named R and its number in eight digits.
std::string big_table() {
    // Zero filled, so header bytes not set below stay zero, among them the high bytes of the two
    // lengths, which fit in one byte each.
    std::string bytes(header_length, '\0');
    bytes[0] = 0x03;
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 200,000 is 0x00030D40 and is stored as 40 0D 03 00.
        bytes[4 + std::size_t(i)] = char(records >> (8 * i));
    }
    bytes[8] = char(header_length);
    bytes[10] = char(record_length);
    bytes.replace(32, 4, "NAME");
    bytes[32 + 11] = 'C';
    bytes[32 + 16] = 12;
    bytes[header_length - 1] = 0x0D;
    char name[16];
    for (std::uint32_t record = 1; record <= records; ++record) {
        // R, eight digits and three blanks are exactly the field's 12 characters. The terminating
        // zero fits in the buffer and is not appended.
        std::snprintf(name, sizeof name, "R%08u   ", record);
        // The flag byte before each record: '*' marks the even ones deleted.
        bytes += record % 2 == 0 ? '*' : ' ';
        bytes.append(name, 12);
    }
    bytes += char(0x1A);
    return bytes;
}

// Without the field's padding, to compare with a trimmed FIELDGET.
std::string name_of(std::uint32_t record) {
    char name[16];
    std::snprintf(name, sizeof name, "R%08u", record);
    return name;
}

// Starts WENKMENU on the script and kills it after `delay`.
void run_and_kill(const std::filesystem::path& folder, const std::filesystem::path& script,
                  std::chrono::milliseconds delay) {
    const std::string program = std::string(WENK_BINARY_DIR) + "/WENKMENU";
    const std::string drive = "C=" + folder.string();
    std::vector<std::string> arguments{program, "--headless", "--drive", drive, script.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // The pointers refer into arguments, which must not grow or change until the spawn is
        // done.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // A failure returns from this function before the kill. With child still 0, kill would signal
    // the test's whole process group.
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(delay);
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. A child that has already
    // finished keeps its process number until waitpid, so the signal cannot reach another process.
    kill(child, SIGKILL);
    int status = 0;
    // The caller opens the same files next, so the child has to be gone by then.
    waitpid(child, &status, 0);
}

TEST_F(DatabaseTest, APackKilledMidwayLeavesTheOldOrTheNewTableWhole) {
    const std::filesystem::path script = scratch / "PACK.PRG";
    std::ofstream(script) << "DBUSEAREA(.T.,, 'C:\\BIG')\n__DBPACK()\n";
    const std::string original = big_table();
    int packed = 0;
    for (const int milliseconds : {60, 150, 250, 350, 450, 550, 650, 800, 3000}) {
        // Written anew each round, since a finished pack leaves only the odd records.
        scratch.write("BIG.DBF", original);
        run_and_kill(folder(), script, std::chrono::milliseconds(milliseconds));
        on_machine([&](runtime::Runtime& runtime) {
            run(runtime, {"DBUSEAREA(.T.,, 'C:\\BIG')"});
            const std::string count = shown(runtime, "RECCOUNT()");
            // ASSERT leaves the lambda alone; the check for BIG.$$$ after it still runs.
            ASSERT_TRUE(count == "200000" || count == "100000") << count << " at " << milliseconds;
            const bool new_one = count == "100000";
            packed += new_one ? 1 : 0;
            const std::uint32_t last = new_one ? records - 1 : records;
            EXPECT_EQ(shown(runtime, "(DBGOBOTTOM(), TRIM(FIELDGET(1)))"), name_of(last));
            // New record k is old record 2k - 1, so 50,001 holds the name of 100,001. In the old
            // table 50,002 is even, hence deleted, which the DELETED() check on the same record
            // expects.
            const std::uint32_t middle = new_one ? 50'001 : 50'002;
            EXPECT_EQ(shown(runtime, "(DBGOTO(" + std::to_string(middle) + "), TRIM(FIELDGET(1)))"),
                      name_of(new_one ? 100'001 : middle));
            EXPECT_EQ(shown(runtime, "DELETED()"), new_one ? ".F." : ".T.");
        });
        EXPECT_FALSE(scratch.exists("BIG.$$$")) << "USE finished or undid the replacement";
    }
    // Without one finished pack the loop would have shown nothing but the old table.
    EXPECT_GE(packed, 1) << "the last run has time to finish";
}

TEST_F(DatabaseTest, UseFinishesOrUndoesAReplacementItFinds) {
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, people_table);
        run(runtime, {append_person("OLD", 1), "__DBCOPY('C:\\NEW')", append_person("NEW", 2),
                      "__DBCOPY('C:\\NEWER')"});
    });
    // Stopped between the renames: the old table is the backup and the new one takes the name.
    std::filesystem::rename(scratch / "PEOPLE.DBF", scratch / "PEOPLE.BAK");
    // Both renames wait until the machine has ended and closed its files. PEOPLE.DBF is now
    // absent, so USE has to bring a table back under that name.
    std::filesystem::rename(scratch / "NEWER.DBF", scratch / "PEOPLE.$$$");
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\PEOPLE')"});
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "2");
    });
    // Stopped while writing: the new file, cut short, goes.
    scratch.write("PEOPLE.$$$", scratch.read("NEW.DBF").substr(0, 40));
    on_machine([&](runtime::Runtime& runtime) {
        run(runtime, {"DBUSEAREA(.T.,, 'C:\\PEOPLE')"});
        EXPECT_EQ(shown(runtime, "RECCOUNT()"), "2");
    });
    EXPECT_FALSE(scratch.exists("PEOPLE.$$$"));
    EXPECT_TRUE(scratch.exists("PEOPLE.BAK"));
}

TEST_F(DatabaseTest, APackOnAFullDiskLeavesTheTableAsItWasWithAnError) {
    const std::string original = big_table();
    scratch.write("BIG.DBF", original);
    pc::MachineConfig config = machine_on(folder());
    // The packed table needs 1,300,066 bytes, so the write fails partway, with part of the new
    // file already on the disk.
    config.drives[0].free_bytes = 1'000'000;
    pc::Machine machine(config);
    machine.run(std::make_unique<BodyProgram>(machine.memory(),
                                              [&](runtime::Runtime& runtime) {
                                                  run(runtime, {"DBUSEAREA(.T.,, 'C:\\BIG')"});
                                                  EXPECT_EQ(error_of(runtime, "__DBPACK()"),
                                                            "disk full writing C:\\BIG.$$$");
                                                  EXPECT_EQ(shown(runtime, "RECCOUNT()"), "200000");
                                              }),
                "C:\\WENKMENU.EXE", "");
    // Compared byte for byte, header included, after the machine has closed the table.
    EXPECT_EQ(scratch.read("BIG.DBF"), original);
    EXPECT_FALSE(scratch.exists("BIG.$$$"));
}

} // namespace
} // namespace database_test
