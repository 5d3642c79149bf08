// FOPEN to FERROR on the emulated DOS, through the run time as the program's code calls them.
#include "menulib/system/file_library_fixture.hpp"

namespace menulib::testing_support {
namespace {

// The tests write a file into the host folder of drive C, or let the library create one, and then
// work on it through calls in the session. The handle stays in the script variable h, so the file
// pointer moves on from call to call and several tests depend on that order. Results are checked
// together with FERROR() and, where it matters, the pointer or the bytes on the host. Tests that
// expect the library's own error codes switch to DOS 2.11 first.
class FileFunctions : public FileLibraryTest {};

TEST_F(FileFunctions, FreadFillsTheVariableInPlaceAndNeverChangesItsLength) {
    write_file("DATA.TXT", "ABCDEFGHIJ");
    struct Case {
        const char* call;
        double read;
        const char* buffer; // afterwards
        const char* position;
    };
    const Case cases[] = {
        {"FREAD(h, @b)", 5, "ABCDE", "0"},     {"FREAD(h, @b, 3)", 3, "ABC..", "0"},
        {"FREAD(h, @b, 99)", 5, "ABCDE", "0"}, // no more than the buffer holds
        {"FREAD(h, @b, -1)", 5, "ABCDE", "0"}, // unsigned: the buffer's length
        {"FREAD(h, @b)", 2, "IJ...", "8"},     // what is left
        {"FREAD(h, @b)", 0, ".....", "10"},    // at the end: no error
        {"FREAD(h, b)", 5, ".....", "0"},      // not by reference: the caller sees nothing
    };
    on_machine([&](LibrarySession& session) {
        session.run("h := FOPEN('DATA.TXT')");
        for (const Case& c : cases) {
            // The buffer and the pointer are set anew for each row, so the rows do not depend on
            // one another.
            session.run("b := '.....'");
            session.run(std::string("FSEEK(h, ") + c.position + ")");
            EXPECT_EQ(session.number(c.call), c.read) << c.call << " at " << c.position;
            EXPECT_EQ(session.text("b"), c.buffer) << c.call << " at " << c.position;
            EXPECT_EQ(session.number("FERROR()"), 0) << c.call;
        }
    });
}

TEST_F(FileFunctions, CountsAreUnsignedSixteenBitValues) {
    write_file("BIG.DAT", std::string(50'000, 'x'));
    on_machine([&](LibrarySession& session) {
        session.run("h := FOPEN('BIG.DAT')");
        // 40,000 is above 32,767 and would be -25,536 as a signed 16-bit count.
        session.run("b := SPACE(40000)");
        EXPECT_EQ(session.number("FREAD(h, @b)"), 40'000);
        // The last characters show that the buffer was filled to its end.
        EXPECT_EQ(session.text("RIGHT(b, 3)"), "xxx");
        session.run("FSEEK(h, 0)");
        EXPECT_EQ(session.number("LEN(FREADSTR(h, 40000))"), 40'000);
        EXPECT_EQ(session.number("FTELL(h)"), 40'000);
        // 65,535 leaves no room for the NUL: nothing is read.
        EXPECT_EQ(session.text("FREADSTR(h, -1)"), "");
        // 10,000 bytes are still left in the file, so an unmoved pointer shows that the call gave
        // up before reading, not at the end of the file.
        EXPECT_EQ(session.number("FTELL(h)"), 40'000);
    });
}

TEST_F(FileFunctions, FreadstrGivesAllOrNothing) {
    write_file("DATA.TXT", "ABCDEFGHIJ");
    use_dos(2, 11); // the library's own codes stay
    on_machine([&](LibrarySession& session) {
        session.run("h := FOPEN('DATA.TXT')");
        // Leaves six of the ten bytes for the next call.
        EXPECT_EQ(session.text("FREADSTR(h, 4)"), "ABCD");
        // Fewer left than asked: nothing comes back, but the bytes are gone.
        EXPECT_EQ(session.text("FREADSTR(h, 20)"), "");
        // 30 is the read fault. The pointer at 10 shows that the six bytes were read and then
        // dropped.
        EXPECT_EQ(session.number("FERROR()"), 30);
        EXPECT_EQ(session.number("FTELL(h)"), 10);
        // A count of 0 also returns an empty text, but that is no failure and clears the 30.
        EXPECT_EQ(session.text("FREADSTR(h, 0)"), "");
        EXPECT_EQ(session.number("FERROR()"), 0);
    });
}

TEST_F(FileFunctions, FseekCountsFromEachOrigin) {
    write_file("DATA.TXT", "ABCDEFGHIJ");
    // The order matters, since origin 1 counts from the pointer that the row before left: -2 from
    // the end gives 8, 0 from there stays at 8, and 1 more gives 9. 258 is 0102h, whose low byte
    // is 2.
    const std::pair<const char*, double> cases[] =
        {
            {"FSEEK(h, 3)", 3},       {"FSEEK(h, 0, 2)", 10}, {"FSEEK(h, -2, 2)", 8},
            {"FSEEK(h, 0, 1)", 8},    {"FTELL(h)", 8},        {"FSEEK(h, 1, 1)", 9},
            {"FSEEK(h, 0, 258)", 10}, // the low byte of the origin: from the end
        };
    on_machine([&](LibrarySession& session) {
        session.run("h := FOPEN('DATA.TXT')");
        for (const auto& [call, position] : cases) {
            EXPECT_EQ(session.number(call), position) << call;
        }
    });
}

TEST_F(FileFunctions, FwriteWritesTheCountAndZeroBytesCutTheFile) {
    on_machine([&](LibrarySession& session) {
        session.run("h := FCREATE('OUT.TXT')");
        // DOS gives a program handles 0 to 4 for its standard devices, so the first file gets 5 or
        // more.
        EXPECT_GE(session.number("h"), 5);
        EXPECT_EQ(session.number("FWRITE(h, 'HELLO WORLD')"), 11);
        EXPECT_EQ(session.number("FWRITE(h, 'ABCDEF', 2)"), 2);
        // The count is cut to the length of the text, so two bytes are written and not nine.
        EXPECT_EQ(session.number("FWRITE(h, 'XY', 9)"), 2);
        session.run("FSEEK(h, 5)");
        // The file has 11 + 2 + 2 = 15 bytes by now. For DOS a write of no bytes sets the length
        // to the pointer, here 5, which leaves HELLO.
        EXPECT_EQ(session.number("FWRITE(h, '')"), 0);
        EXPECT_EQ(session.number("FERROR()"), 0);
        EXPECT_TRUE(session.truth("FCLOSE(h)"));
    });
    // Read from the host folder after the machine has ended, so it shows what reached the disk.
    EXPECT_EQ(read_file("OUT.TXT"), "HELLO");
}

TEST_F(FileFunctions, AShortWriteRecordsAWriteFault) {
    // Less than the 1,500 bytes written below. DOS tells of a full disk only by a smaller count
    // and sets no error, so the 29, write fault, comes from the library.
    drive_c().free_bytes = 1000;
    use_dos(2, 11);
    on_machine([&](LibrarySession& session) {
        session.run("h := FCREATE('FULL.TXT')");
        EXPECT_EQ(session.number("FWRITE(h, SPACE(1500))"), 1000);
        EXPECT_EQ(session.number("FERROR()"), 29);
    });
}

TEST_F(FileFunctions, FailuresGiveTheNeutralResultAndDosCode) {
    std::filesystem::create_directories(c_folder() / "DATA");
    // Each expected text is the result, a blank and the error code. 2 is file not found, 3 path
    // not found, 5 access denied, as for the folder DATA, and 6 invalid handle. FREADSTR returns
    // an empty text, so " 6" starts with the blank.
    const std::pair<const char*, const char*> cases[] = {
        {"FOPEN('NONE.TXT')", "-1 2"},
        {"FOPEN('\\NODIR\\A.TXT')", "-1 3"},
        {"FCREATE('\\NODIR\\A.TXT')", "-1 3"},
        {"FOPEN('DATA')", "-1 5"},
        {"FCLOSE(77)", ".F. 6"},
        {"FREAD(77, @b)", "0 6"},
        {"FWRITE(77, 'x')", "0 6"},
        {"FSEEK(77, 0)", "-1 6"},
        {"FTELL(77)", "-1 6"},
        {"FREADSTR(77, 3)", " 6"},
        // A missing handle never reaches DOS (standard input would wait for a key).
        {"FREAD()", "0 6"},
        {"FREADSTR('x', 3)", " 6"},
        {"FCLOSE(NIL)", ".F. 6"},
        {"FWRITE(, 'x')", "0 6"},
    };
    on_machine([&](LibrarySession& session) {
        session.run("b := 'abc'");
        for (const auto& [call, expected] : cases) {
            const runtime::Value result = session.value(call);
            // Brings the three types of result to one form, so that a single table can hold them.
            std::string shown = result.is_logical() ? (result.as_logical() ? ".T." : ".F.")
                                : result.is_numeric()
                                    ? std::to_string(int(result.as_numeric().value))
                                    : result.as_character();
            shown += " " + std::to_string(int(session.number("FERROR()")));
            EXPECT_EQ(shown, expected) << call;
        }
        // Each call clears the value first.
        session.run("h := FCREATE('NEW.TXT')");
        // The last case left 6, so 0 shows that a call that succeeds clears it. The second look
        // shows that reading the code does not change it.
        EXPECT_EQ(session.number("FERROR()"), 0);
        EXPECT_EQ(session.number("FERROR()"), 0);
    });
}

TEST_F(FileFunctions, ModesAndAttributesReachDos) {
    write_file("DATA.TXT", "ABC");
    on_machine([&](LibrarySession& session) {
        // Mode 0 opens for reading only. FWRITE then returns 0, and only FERROR() tells this from
        // a write of no bytes.
        session.run("h := FOPEN('DATA.TXT', 0)");
        EXPECT_EQ(session.number("FWRITE(h, 'x')"), 0);
        EXPECT_EQ(session.number("FERROR()"), 5); // read only: access denied
        session.run("FCLOSE(h)");
        // Attribute 1 makes the new file read-only, so opening it again in mode 2, for reading and
        // writing, is refused.
        session.run("h := FCREATE('RO.TXT', 1)");
        session.run("FCLOSE(h)");
        EXPECT_EQ(session.number("FOPEN('RO.TXT', 2)"), -1);
        EXPECT_EQ(session.number("FERROR()"), 5);
    });
}

} // namespace
} // namespace menulib::testing_support
