// The built-ins that reach DOS, on the emulated machine with a drive C: of the test's own: the
// date and time, files found, read, written, erased, renamed and copied, the environment, a
// command run through the command interpreter, and memory-variable files saved and restored.
#include "fake_terminal.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/memory_file.hpp"
#include "runtime/runtime.hpp"
#include "support/runtime_values.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace runtime_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Lets Runtime::start_up have the library it asks for while adding no names of its own, so the
// expressions in these tests meet only what the run time itself supplies.
class NoLibrary final : public runtime::Library {
  public:
    void bind(runtime::SymbolTable&) override {}
    void start_up() override {}
    void shut_down() override {}
};

// The run time started as a program on the machine, with the test's code run in it.
class ProgramOfTheTest final : public guest::Program {
  public:
    // The memory is held by reference and has to outlive this program; the body is moved in, so
    // the program owns it until the machine has run it.
    ProgramOfTheTest(pc::Memory& memory, std::function<void(runtime::Runtime&)> body)
        : memory_(memory), body_(std::move(body)) {}

    // The order of the locals matters: the terminal writes to the log and the run time uses the
    // terminal, so each is declared after what it needs and destroyed before it. The body runs
    // between start_up and shut_down, the only span in which built-ins can be evaluated here. The
    // 0 returned is the exit code that DosBuiltins::run checks.
    std::uint8_t run(guest::ProgramContext& context) override {
        std::vector<std::string> log;
        FakeTerminal terminal(memory_, log);
        runtime::Runtime runtime(context, terminal);
        NoLibrary library;
        runtime.start_up(library);
        body_(runtime);
        runtime.shut_down();
        return 0;
    }

  private:
    pc::Memory& memory_;
    std::function<void(runtime::Runtime&)> body_;
};

class DosBuiltins : public ::testing::Test {
  protected:
    // Lays out the host folder and the configuration before a machine exists, because run() builds
    // its machine from config. ONE.DBF is exactly five bytes long, the size the directory test
    // expects to read back.
    void SetUp() override {
        std::ofstream(folder / "NOTES.TXT") << "first line\r\nsecond line\r\n";
        fs::create_directory(folder / "DATA");
        std::ofstream(folder / "DATA" / "ONE.DBF") << "12345";
        // A fixed start for the clock makes the date and time results exact: 15 March 1994 was a
        // Tuesday.
        config.date = {1994, 3, 15};
        config.time = {13, 45, 30};
        config.environment = {{"WENKHOME", "C:\\WENK"}};
        config.fast_disks = true;
        pc::DriveSpec drive;
        drive.letter = 'C';
        drive.host_folder = folder;
        config.drives = {drive};
    }

    // Each call builds a new machine from the same config, and that machine is gone when the call
    // returns. What has to be checked afterwards must therefore lie in the host folder or in
    // variables the body captured by reference.
    void run(std::function<void(runtime::Runtime&)> body) {
        pc::Machine machine(config);
        EXPECT_EQ(machine.run(std::make_unique<ProgramOfTheTest>(machine.memory(), std::move(body)),
                              "C:\\WENKMENU.EXE", ""),
                  0);
    }

    // Reads in binary mode, so that CR LF pairs and NUL bytes arrive unchanged and the length
    // equals the file's size. A file that cannot be opened gives an empty string, not an error.
    std::string host_file(const fs::path& name) const {
        std::ifstream file(folder / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Must stay declared before folder, which is a reference to this object's path: members are
    // initialised in the order of their declaration.
    const wenk_test::TempFolder scratch;
    const fs::path& folder = scratch.path();
    pc::MachineConfig config;
};

TEST_F(DosBuiltins, DateAndTimeComeFromDos) {
    run([](runtime::Runtime& runtime) {
        EXPECT_EQ(wenk_test::shown(runtime, "DTOS(DATE())"), "19940315");
        EXPECT_EQ(wenk_test::shown(runtime, "CDOW(DATE())"), "Tuesday");
        // Only hours and minutes are compared, since the emulated clock may have moved on from
        // second 30 by the time the expression runs.
        EXPECT_EQ(wenk_test::shown(runtime, "LEFT(TIME(), 5)"), "13:45");
        // 13:45:30 is 13 * 3600 + 45 * 60 + 30 = 49530 seconds; divided by 60 that is 825.5, and
        // INT leaves 825. The result holds until the minute ends.
        EXPECT_EQ(wenk_test::shown(runtime, "INT(SECONDS() / 60)"), "825");
    });
}

TEST_F(DosBuiltins, FilesAreFoundWithWildcardsAndListedWithTheirEntries) {
    run([](runtime::Runtime& runtime) {
        const auto shown = [&](std::string_view text) { return wenk_test::shown(runtime, text); };
        EXPECT_EQ(shown("FILE('C:\\NOTES.TXT')"), ".T.");
        EXPECT_EQ(shown("FILE('C:\\N*.T?T')"), ".T.");
        EXPECT_EQ(shown("FILE('C:\\NONE.TXT')"), ".F.");
        EXPECT_EQ(shown("FILE('C:\\DATA')"), ".F."); // a folder is no file
        EXPECT_EQ(shown("FILE('')"), ".F.");
        wenk_test::evaluate(runtime, "d := DIRECTORY('C:\\DATA\\*.DBF')");
        // Each entry is an array of its own, counted from 1 in the language: name, size in bytes,
        // date, time, attributes. The pattern keeps the list to the one .DBF file.
        EXPECT_EQ(shown("LEN(d)"), "1");
        EXPECT_EQ(shown("d[1][1]"), "ONE.DBF");
        EXPECT_EQ(shown("d[1][2]"), "5");
        EXPECT_EQ(shown("VALTYPE(d[1][3]) + VALTYPE(d[1][4])"), "DC");
        // The drive holds the command interpreter beside the test's file and folder.
        EXPECT_EQ(shown("LEN(DIRECTORY('C:\\'))"), "2"); // no folder without "D"
        // With "D" the folder DATA joins the two files, which makes three entries.
        wenk_test::evaluate(runtime, "e := DIRECTORY('C:\\*.*', 'D')");
        EXPECT_EQ(shown("LEN(e)"), "3");
        std::string attributes_of_data;
        // DATA is looked up by name, so the test does not depend on the order in which DOS lists
        // the entries. If it were missing, the text would stay empty and the comparison below
        // would fail.
        for (const runtime::Value& entry : *wenk_test::evaluate(runtime, "e").as_array()) {
            if ((*entry.as_array())[0].as_character() == "DATA") {
                // Index 4 in C++ is the fifth element, d[n][5] in the language.
                attributes_of_data = (*entry.as_array())[4].as_character();
            }
        }
        EXPECT_EQ(attributes_of_data, "D");
    });
}

TEST_F(DosBuiltins, TextsAreReadAndWrittenWholeAndTheEnvironmentRead) {
    run([](runtime::Runtime& runtime) {
        const auto shown = [&](std::string_view text) { return wenk_test::shown(runtime, text); };
        EXPECT_EQ(shown("MEMOREAD('C:\\NOTES.TXT')"), "first line\r\nsecond line\r\n");
        // A missing file reads as an empty text and raises no error, so a program cannot tell it
        // from an empty file by this result alone.
        EXPECT_EQ(shown("MEMOREAD('C:\\NONE.TXT')"), "");
        EXPECT_EQ(shown("MEMOWRITE('C:\\OUT.TXT', 'abc' + CHR(0) + 'd')"), ".T.");
        EXPECT_EQ(shown("MEMOWRITE('C:\\NOFOLDER\\OUT.TXT', 'x')"), ".F.");
        // The variable is set as WENKHOME and asked for in small letters: the lookup does not
        // depend on case.
        EXPECT_EQ(shown("GETENV('wenkhome')"), "C:\\WENK");
        EXPECT_EQ(shown("GETENV('NOSUCH')"), "");
    });
    // The length 5 is given because a string built from the bare literal would end at the NUL. It
    // also shows that nothing is added after the text, such as an end-of-file mark.
    EXPECT_EQ(host_file("OUT.TXT"), std::string("abc\0d", 5));
}

TEST_F(DosBuiltins, FilesAreErasedRenamedAndCopied) {
    run([](runtime::Runtime& runtime) {
        const auto shown = [&](std::string_view text) { return wenk_test::shown(runtime, text); };
        // The copy has no result to test, so a failure has to come as a run-time error, as the try
        // block below expects. FRENAME and FERASE answer with 0 or -1 instead.
        EXPECT_EQ(shown("__COPYFILE('C:\\NOTES.TXT', 'C:\\COPY.TXT')"), "NIL");
        EXPECT_EQ(shown("FRENAME('C:\\COPY.TXT', 'C:\\MOVED.TXT')"), "0");
        // COPY.TXT became MOVED.TXT in the step before, so this rename finds no source. The second
        // FERASE below fails in the same way.
        EXPECT_EQ(shown("FRENAME('C:\\COPY.TXT', 'C:\\AGAIN.TXT')"), "-1");
        EXPECT_EQ(shown("FERASE('C:\\NOTES.TXT')"), "0");
        EXPECT_EQ(shown("FERASE('C:\\NOTES.TXT')"), "-1");
        try {
            runtime.evaluate_macro("__COPYFILE('C:\\NONE.TXT', 'C:\\X.TXT')");
            // Reached only if the copy returns quietly; without it the test would pass although no
            // error was raised.
            ADD_FAILURE() << "a copy of no file gave no error";
        } catch (const runtime::RuntimeError& error) {
            EXPECT_THAT(error.message, HasSubstr("cannot copy C:\\NONE.TXT"));
        }
    });
    EXPECT_EQ(host_file("MOVED.TXT"), "first line\r\nsecond line\r\n");
    EXPECT_FALSE(fs::exists(folder / "NOTES.TXT"));
    EXPECT_FALSE(fs::exists(folder / "X.TXT"));
}

TEST_F(DosBuiltins, RunHandsTheCommandToTheInterpreterOfComspec) {
    run([](runtime::Runtime& runtime) {
        wenk_test::evaluate(runtime, "__RUN('COPY C:\\NOTES.TXT C:\\RAN.TXT')");
    });
    EXPECT_EQ(host_file("RAN.TXT"), "first line\r\nsecond line\r\n");
}

TEST_F(DosBuiltins, SaveAndRestoreTakeTheVariablesTheSkeletonChooses) {
    run([](runtime::Runtime& runtime) {
        const auto evaluate = [&](std::string_view text) { wenk_test::evaluate(runtime, text); };
        const auto shown = [&](std::string_view text) { return wenk_test::shown(runtime, text); };
        evaluate("m_name := 'Wenk'");
        evaluate("m_rate := 2.5");
        evaluate("other := .T.");
        evaluate("list := {1}"); // an array is not saved
        // The last argument says how the skeleton is used: .T. saves the variables that match, .F.
        // those that do not. The names carry no extension, and the files appear on the host with
        // .MEM added.
        evaluate("__MSAVE('C:\\ALL', '*', .T.)");
        evaluate("__MSAVE('C:\\LIKE', 'M_*', .T.)");
        evaluate("__MSAVE('C:\\EXCEPT', 'M_*', .F.)");
        // Changed after saving, so that finding 'Wenk' again proves the value came from the file.
        evaluate("m_name := 'changed'");
        evaluate("__MRESTORE('C:\\LIKE', .T.)"); // ADDITIVE: the others stay
        // STR(2.5, 4, 1) gives " 2.5" with a leading blank, hence "Wenk 2.5L". The L shows that
        // other, which is not in the LIKE file, survived the restore.
        EXPECT_EQ(shown("m_name + STR(m_rate, 4, 1) + VALTYPE(other)"), "Wenk 2.5L");
        evaluate("__MRESTORE('C:\\EXCEPT', .F.)"); // the rest released first
        EXPECT_EQ(shown("other"), ".T.");
        EXPECT_EQ(shown("VALTYPE(m_name)"), "U"); // released: NIL
        evaluate("__MRESTORE('C:\\ALL')");
        EXPECT_EQ(shown("m_name"), "Wenk");
    });
    // Each variable takes a header of 32 bytes and then its value: 'Wenk' with its closing NUL 5,
    // a number 8, a logical 1. One byte ends the file. That makes 96 + 14 + 1 = 111 here, 78 for
    // LIKE and 34 for EXCEPT, where only other is left.
    EXPECT_EQ(host_file("ALL.MEM").size(), 3 * 32 + 5 + 8 + 1 + 1u);
    EXPECT_EQ(host_file("LIKE.MEM").size(), 2 * 32 + 5 + 8 + 1u);
    EXPECT_EQ(host_file("EXCEPT.MEM").size(), 32 + 1 + 1u);
}

TEST_F(DosBuiltins, TheFileAndMemoryCommandsOfAProgram) {
    run([](runtime::Runtime& runtime) {
        // The steps feed one another: A.TXT is copied from NOTES.TXT, renamed to B.TXT, and B.TXT
        // is what RUN copies to C.TXT. The right text in C.TXT therefore vouches for all three
        // commands.
        EXPECT_EQ(runtime.run_script("PRIVATE cCompany := 'Wenk', nRate := 3, lOn := .T.\n"
                                     "COPY FILE C:\\NOTES.TXT TO C:\\A.TXT\n"
                                     "RENAME C:\\A.TXT TO C:\\B.TXT\n"
                                     "ERASE C:\\NOTES.TXT\n"
                                     "SAVE ALL EXCEPT l* TO C:\\CFG\n"
                                     "cCompany := 'other'\n"
                                     "RESTORE FROM C:\\CFG\n"
                                     "? cCompany, nRate, lOn\n"
                                     "RUN COPY C:\\B.TXT C:\\C.TXT\n"),
                  0);
    });
    EXPECT_EQ(host_file("C.TXT"), "first line\r\nsecond line\r\n");
    EXPECT_FALSE(fs::exists(folder / "NOTES.TXT"));
    EXPECT_FALSE(fs::exists(folder / "A.TXT"));
    // Two variables: C and N, the logical left out by the skeleton.
    EXPECT_EQ(host_file("CFG.MEM").size(), 2 * 32 + 5 + 8 + 1u);
}

TEST_F(DosBuiltins, AMemoryFileRoundTripsThroughDosAndADamagedOneIsRefused) {
    const std::vector<runtime::MemoryVariable> saved = {
        {"name", runtime::Value::character("Wenk & Co")},
        {"rate", runtime::Value::number(12.5, 2)},
        {"since", runtime::Value::date(2449427)},
        {"active", runtime::Value::logical(true)},
    };
    // Declared outside the body because they are read after the program and its run time have
    // ended.
    std::vector<runtime::MemoryVariable> restored;
    std::string refused;
    // Twelve bytes, fewer than the 32 of a full header. The length is passed so that the NULs
    // after the name are written too.
    std::ofstream(folder / "BAD.MEM", std::ios::binary)
        << std::string("NAME\0\0\0\0\0\0\0\xC3", 12);
    run([&](runtime::Runtime& runtime) {
        // Saved without an extension and restored with it spelt out: .MEM is added only where none
        // is given.
        runtime::save_memory_file(runtime, "C:\\CONFIG", saved);
        restored = runtime::restore_memory_file(runtime, "C:\\CONFIG.MEM");
        try {
            runtime::restore_memory_file(runtime, "C:\\BAD");
        } catch (const runtime::RuntimeError& error) {
            refused = error.message;
        }
    });
    // An ASSERT, since the lines below index the vector and must not run when it is shorter. The
    // names come back in capitals though "name" was saved in small letters.
    ASSERT_EQ(restored.size(), 4u);
    EXPECT_EQ(restored[0].name, "NAME");
    EXPECT_EQ(restored[0].value.as_character(), "Wenk & Co");
    EXPECT_EQ(restored[1].value.as_numeric().value, 12.5);
    EXPECT_EQ(restored[1].value.as_numeric().decimals, 2);
    EXPECT_EQ(restored[2].value.as_date().day_number, 2449427);
    EXPECT_TRUE(restored[3].value.as_logical());
    // Four headers make 128 bytes; "Wenk & Co" with its NUL takes 10, the number 8, the date 8,
    // the logical 1 and the end of the file 1, in all 156.
    EXPECT_EQ(host_file("CONFIG.MEM").size(), 4 * 32 + 10 + 8 + 8 + 1 + 1u);
    EXPECT_EQ(refused, "damaged memory file: a header cut short in C:\\BAD.MEM");
}

} // namespace
} // namespace runtime_test
