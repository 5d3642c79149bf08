// The shared command line: what each option sets in the machine description, the defaults, and
// the faults it refuses.
#include "frontend/options.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <gtest/gtest.h>

namespace frontend {
namespace {

// Takes the list by value because it puts a program name in front of it. Registration, parsing and
// finish() run in that order, and a refused argument leaves as an exception, either
// CLI::ParseError or BadOption, which the tests further down catch.
RunOptions parsed(std::vector<std::string> arguments) {
    CLI::App app;
    // Built on the app before parse runs, since the parser can only recognise options it already
    // knows about.
    CommonOptions options(app);
    // CLI11 takes argv[0] as the program's name and not as an argument; without this entry the
    // first option of each test would be swallowed.
    arguments.insert(arguments.begin(), "program");
    // Holds bare pointers into the strings of arguments, so that vector must not grow or change
    // once this one is filled; the insert above therefore comes first.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    app.parse(int(argv.size()), argv.data());
    return options.finish();
}

// A folder that exists on the host, needed because a drive or disk folder that does not exist is
// refused.
std::string folder() {
    return ::testing::TempDir();
}

TEST(CommandLine, WithoutOptionsTheMachineIsAWellEquippedAtWithAnEmptyFloppyDrive) {
    const RunOptions options = parsed({});
    // The clock speed is compared with a default-constructed description rather than a number, so
    // this check follows any change of that default.
    const pc::MachineConfig defaults;
    EXPECT_EQ(options.machine.adapter, pc::Adapter::vga);
    EXPECT_EQ(options.machine.processor, pc::ProcessorClass::i80386);
    EXPECT_EQ(options.machine.mhz, defaults.mhz);
    EXPECT_TRUE(options.machine.enhanced_keyboard);
    EXPECT_TRUE(options.machine.mouse);
    EXPECT_EQ(options.machine.dos_major, 5);
    // An ASSERT, because the lines below index the list and must not run if it is empty.
    ASSERT_EQ(options.machine.drives.size(), 1u);
    EXPECT_EQ(options.machine.drives[0].letter, 'A');
    EXPECT_FALSE(options.machine.drives[0].host_folder);
    EXPECT_EQ(options.machine.current_drive, 'A');
    EXPECT_FALSE(options.date);
    EXPECT_FALSE(options.time);
    EXPECT_FALSE(options.driver.headless);
}

TEST(CommandLine, MachineOptionsSetTheDescription) {
    // The values are chosen to differ from the defaults checked above where those are known, such
    // as CGA against VGA and 80286 against 80386, so an option that did nothing would be caught.
    // The upper-case CGA also shows that the adapter's name may be given in capitals.
    const RunOptions options = parsed({"--adapter",
                                       "CGA",
                                       "--mono",
                                       "--snow-free",
                                       "--dos",
                                       "0.99",
                                       "--cpu",
                                       "80286",
                                       "--mhz",
                                       "12",
                                       "--no-enhanced-keyboard",
                                       "--floppies",
                                       "2",
                                       "--com",
                                       "0",
                                       "--lpt",
                                       "3",
                                       "--no-mouse",
                                       "--ems-pages",
                                       "64",
                                       "--ext-kb",
                                       "1024",
                                       "--model",
                                       "fe",
                                       "--date",
                                       "2000-02-29",
                                       "--time",
                                       "23:59:58",
                                       "--max-ticks",
                                       "100",
                                       "--conventional-kb",
                                       "512"});
    const pc::MachineConfig& machine = options.machine;
    EXPECT_EQ(machine.adapter, pc::Adapter::cga);
    EXPECT_TRUE(machine.monochrome);
    EXPECT_TRUE(machine.snow_free);
    // The text 0.99 splits at the point into major 0 and minor 99. The minor part needs two
    // digits: 5 and 5.0 are among the refused values below.
    EXPECT_EQ(std::pair(machine.dos_major, machine.dos_minor),
              std::pair(std::uint8_t(0), std::uint8_t(99)));
    EXPECT_EQ(machine.processor, pc::ProcessorClass::i80286);
    EXPECT_EQ(machine.mhz, 12u);
    EXPECT_FALSE(machine.enhanced_keyboard);
    EXPECT_EQ(machine.floppy_drives, 2);
    EXPECT_EQ(machine.serial_ports, 0);
    EXPECT_EQ(machine.printer_ports, 3);
    EXPECT_FALSE(machine.mouse);
    EXPECT_EQ(machine.expanded_memory_pages, 64);
    EXPECT_EQ(machine.extended_memory_kb, 1024);
    // The model byte is read as hexadecimal without a prefix, so the text fe becomes 0xFE.
    EXPECT_EQ(machine.model_byte, 0xFE);
    // 2000 is divisible by 400 and so a leap year, which makes 29 February valid; the same day in
    // 2001 is refused below.
    EXPECT_EQ(std::tuple(machine.date.year, machine.date.month, machine.date.day),
              std::tuple(2000, 2, 29));
    EXPECT_EQ(std::tuple(machine.time.hours, machine.time.minutes, machine.time.seconds),
              std::tuple(23, 59, 58));
    EXPECT_TRUE(options.date);
    EXPECT_EQ(machine.max_ticks, 100u);
    EXPECT_EQ(machine.conventional_memory_kb, 512);
    // Two floppy drives, both empty.
    EXPECT_EQ(machine.drives.size(), 2u);
}

TEST(CommandLine, DrivesEnvironmentAndPrinterReachDos) {
    // A drive is written as letter, equals sign, folder, then settings parted by commas. The
    // lower-case letters and forward slashes here are deliberate, as the checks below expect them
    // converted.
    const RunOptions options = parsed(
        {"--drive", "c=" + folder() + ",free=1000000,size=20480000,label=wenk disk,cwd=wenk/inv",
         "--drive", "A=" + folder() + ",ro", "--drive", "D=" + folder() + ",unformatted", "--env",
         "comspec=C:\\COMMAND.COM", "--env", "EMPTY=", "--unset", "path", "--printer", "out.prn",
         "--current", "d:"});
    const pc::MachineConfig& machine = options.machine;
    ASSERT_EQ(machine.drives.size(), 3u);
    // Drives keep the order of the command line, here C, A, D; they are not sorted by letter.
    const pc::DriveSpec& c = machine.drives[0];
    EXPECT_EQ(c.letter, 'C');
    EXPECT_EQ(c.host_folder, std::filesystem::path(folder()));
    EXPECT_EQ(c.free_bytes, 1000000u);
    EXPECT_EQ(c.size_bytes, 20480000u);
    EXPECT_EQ(c.label, "WENK DISK");
    // The given wenk/inv comes out in DOS form: upper case, backslashes, and a leading backslash
    // from the root.
    EXPECT_EQ(c.current_folder, "\\WENK\\INV");
    EXPECT_TRUE(machine.drives[1].read_only);
    EXPECT_TRUE(machine.drives[2].unformatted);
    EXPECT_EQ(machine.current_drive, 'D');
    using Entry = std::pair<std::string, std::string>;
    // Names are raised to upper case while values stay as typed. EMPTY= is a variable with an
    // empty value and is kept, whereas a name without an equals sign is refused.
    EXPECT_EQ(machine.environment,
              (std::vector<Entry>{{"COMSPEC", "C:\\COMMAND.COM"}, {"EMPTY", ""}}));
    EXPECT_EQ(machine.unset_environment, std::vector<std::string>{"PATH"});
    EXPECT_EQ(machine.printer_file, std::filesystem::path("out.prn"));
}

TEST(CommandLine, AFixedDriveMakesItTheCurrentOneAndTheFloppyDriveStaysEmpty) {
    // No --current is given, so the drive list decides: with C present it becomes current, while a
    // machine with only the empty floppy drive starts on A. An empty folder after the equals sign
    // means no disk, which is accepted for A but refused for C.
    const RunOptions options = parsed({"--drive", "C=" + folder(), "--drive", "A="});
    EXPECT_EQ(options.machine.current_drive, 'C');
    ASSERT_EQ(options.machine.drives.size(), 2u);
    EXPECT_FALSE(options.machine.drives[1].host_folder);
}

TEST(CommandLine, DiskFoldersForTheOverlayComeInCommaLists) {
    // Two folders from the first list and one from the second add up to three; the same folder
    // repeated is counted each time.
    const RunOptions options = parsed({"--disks", folder() + "," + folder(), "--disks", folder()});
    EXPECT_EQ(options.driver.disk_folders.size(), 3u);
}

// The parameter is a whole argument list rather than one value, so a case can combine options,
// such as two drives whose letters differ only in case.
class BadOptions : public ::testing::TestWithParam<std::vector<std::string>> {};

// Many cases sit just past a limit: 1979-12-31 is the day before the first DOS date, 24:00:00
// follows the last second of a day, TWELVE CHARS is one character longer than a DOS volume label,
// and 281474976710656 is 2 to the power 48. Others are the malformed twin of an accepted form,
// such as 2001-2-3 without its leading zeros. The empty strings at the end check that a blank
// value is refused and not taken as the option being absent.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadOptions,
    ::testing::Values(
        std::vector<std::string>{"--adapter", "hercules"}, std::vector<std::string>{"--dos", "5"},
        std::vector<std::string>{"--dos", "5.0"}, std::vector<std::string>{"--dos", "x.00"},
        std::vector<std::string>{"--cpu", "68000"}, std::vector<std::string>{"--mhz", "0"},
        std::vector<std::string>{"--floppies", "5"}, std::vector<std::string>{"--model", "FCC"},
        std::vector<std::string>{"--model", "zz"}, std::vector<std::string>{"--date", "1979-12-31"},
        std::vector<std::string>{"--date", "2001-02-29"},
        std::vector<std::string>{"--date", "2001-2-3"},
        std::vector<std::string>{"--time", "24:00:00"}, std::vector<std::string>{"--time", "12:00"},
        std::vector<std::string>{"--max-ticks", "0"}, std::vector<std::string>{"--drive", "C="},
        std::vector<std::string>{"--drive", "CC=x"},
        std::vector<std::string>{"--drive", "C=/no/such/folder"},
        std::vector<std::string>{"--drive", "A=,unformatted"},
        std::vector<std::string>{"--drive", "B="}, // one floppy drive only
        std::vector<std::string>{"--drive", "C=" + folder() + ",free=lots"},
        std::vector<std::string>{"--drive", "C=" + folder() + ",size=511"},
        std::vector<std::string>{"--drive", "A=" + folder() + ",size=20480000"}, // a diskette
        std::vector<std::string>{"--drive", "C=" + folder() + ",label=TWELVE CHARS"},
        std::vector<std::string>{"--drive", "C=" + folder() + ",label=A.B"},
        std::vector<std::string>{"--drive", "C=" + folder() + ",cwd=\\A\\..\\B"},
        std::vector<std::string>{"--drive", "C=" + folder() + ",fast"},
        std::vector<std::string>{"--drive", "C=" + folder(), "--drive", "c=" + folder()},
        std::vector<std::string>{"--current", "E:"}, std::vector<std::string>{"--env", "=X"},
        std::vector<std::string>{"--env", "NOVALUE"},
        std::vector<std::string>{"--disks", "/no/such/folder"},
        std::vector<std::string>{"--png-each", "/dev/null"}, // not a folder
        std::vector<std::string>{"--keys", "abc"},           // needs --headless
        std::vector<std::string>{"--trace-dos"}, std::vector<std::string>{"--time", "-1:-1:-1"},
        std::vector<std::string>{"--time", "+1:00:00"},
        std::vector<std::string>{"--max-ticks", "281474976710656"},
        std::vector<std::string>{"--adapter", ""}, std::vector<std::string>{"--dos", ""},
        std::vector<std::string>{"--cpu", ""}, std::vector<std::string>{"--model", ""},
        std::vector<std::string>{"--date", ""}, std::vector<std::string>{"--time", ""},
        std::vector<std::string>{"--ext-kb", ""}, std::vector<std::string>{"--current", ""},
        std::vector<std::string>{"--printer", ""}));

// Two exception types count as a refusal, the parser's own and BadOption; anything else escapes
// and fails the test. Either must carry some text for the user.
TEST_P(BadOptions, AreRefusedWithAMessage) {
    try {
        parsed(GetParam());
        // Reached only when parsed returned normally, which means the bad value got through.
        FAIL() << "accepted";
    } catch (const BadOption& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    } catch (const CLI::ParseError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    }
}

} // namespace
} // namespace frontend

namespace frontend {
namespace {

// A folder with a comma in its name reads as a folder and a setting: the message says why.
TEST(CommandLine, APathWithACommaIsExplained) {
    // Cut at the comma, the first text names a folder that does not exist, while the second names
    // a real one followed by the unknown setting b. Both routes to refusal must give the hint
    // about commas.
    for (const std::string& text : {std::string("C=/no/such/a,b"), "C=" + folder() + ",b"}) {
        try {
            parsed({"--drive", text});
            FAIL() << text << " accepted";
        } catch (const BadOption& error) {
            EXPECT_NE(std::string(error.what()).find("a path cannot contain a comma"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(CommandLine, WithoutADriveOptionTheDrivesTheMachineHasAreToldAndHowToGiveThem) {
    const RunOptions without = parsed({});
    // The notice is optional and is dereferenced below, so its presence is asserted first.
    ASSERT_TRUE(without.drive_notice);
    EXPECT_NE(without.drive_notice->find("A: with no disk, and no fixed drive"), std::string::npos)
        << *without.drive_notice;
    EXPECT_NE(without.drive_notice->find("--drive C=FOLDER"), std::string::npos);
    // A= describes the same empty floppy drive as the default, yet brings no notice: what counts
    // is that a drive option was given, not which drives result.
    EXPECT_FALSE(parsed({"--drive", "A="}).drive_notice);
}

} // namespace
} // namespace frontend
