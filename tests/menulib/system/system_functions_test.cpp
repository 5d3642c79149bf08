// The system functions on machines of each kind: what they report, what they set, and the
// restart.
#include "file_library_fixture.hpp"
#include "guest/dos_calls.hpp"
#include "menulib/wenkmenu_runner.hpp"

#include <cmath>

namespace menulib {
namespace {

using testing_support::FileLibraryTest;
using testing_support::LibrarySession;
using testing_support::shows;

// Segment of the BIOS data area. Below it is used with the offsets of the second serial port
// address (02h), the fourth printer address (0Eh), the tick count (6Ch) and the restart flag
// (72h).
constexpr std::uint16_t bda = 0x40;

// What each expression shows on a machine set up by `configure`.
struct ReportCase {
    const char* what;
    std::function<void(pc::MachineConfig&)> configure;
    // Pairs of an expression and its displayed text. The comparison is between strings, so "3.30"
    // and "3.3" would count as different.
    std::vector<std::pair<std::string_view, std::string_view>> shown;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a failing
// parameter.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.what;
}

class Reports : public FileLibraryTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(Reports, TellTheMachineAsItIs) {
    const ReportCase& c = GetParam();
    // The configuration is changed before on_machine is called. All expressions of a case then run
    // in one session, in the order listed.
    c.configure(config);
    on_machine([&](LibrarySession& session) {
        for (const auto& [expression, expected] : c.shown) {
            EXPECT_EQ(session.shown(expression), expected) << c.what << ": " << expression;
        }
    });
}

// An expanded memory page is 16 KiB, so 2048 pages show as 32768. The cases with an empty
// configure rest on the fixture's default configuration.
INSTANTIATE_TEST_SUITE_P(
    Machines, Reports,
    testing::Values(
        ReportCase{"DOS 3.30, shown in the run time's decimals",
                   [](pc::MachineConfig& c) { c.dos_major = 3, c.dos_minor = 30; },
                   {{"DOSVERS()", "3.30"}, {"DOSVERS() == 3.3", ".T."}}},
        ReportCase{"DOS 5.00",
                   [](pc::MachineConfig& c) { c.dos_major = 5, c.dos_minor = 0; },
                   {{"DOSVERS() == 5", ".T."}}},
        ReportCase{"an 8086",
                   [](pc::MachineConfig& c) { c.processor = pc::ProcessorClass::i8086; },
                   {{"CPUTYPE()", "8086"}}},
        ReportCase{"an 80186",
                   [](pc::MachineConfig& c) { c.processor = pc::ProcessorClass::i80186; },
                   {{"CPUTYPE()", "80186"}}},
        ReportCase{"an 80286",
                   [](pc::MachineConfig& c) { c.processor = pc::ProcessorClass::i80286; },
                   {{"CPUTYPE()", "80286"}}},
        ReportCase{"an 80386",
                   [](pc::MachineConfig& c) { c.processor = pc::ProcessorClass::i80386; },
                   {{"CPUTYPE()", "80386"}}},
        ReportCase{"2,048 pages of expanded memory",
                   [](pc::MachineConfig& c) { c.expanded_memory_pages = 2048; },
                   {{"EXPMEM()", "32768"}}},
        ReportCase{"no expanded memory manager", [](pc::MachineConfig&) {}, {{"EXPMEM()", "0"}}},
        ReportCase{"an AT with extended memory",
                   [](pc::MachineConfig& c) { c.extended_memory_kb = 15360; },
                   {{"EXTMEM()", "15360"}}},
        // An AT-class model that is not FCh still reports none.
        ReportCase{"another model byte",
                   [](pc::MachineConfig& c) { c.model_byte = 0xF8; },
                   {{"EXTMEM()", "0"}}},
        ReportCase{"512 KiB of conventional memory",
                   [](pc::MachineConfig& c) { c.conventional_memory_kb = 512; },
                   {{"DOSMEM()", "512"}}},
        ReportCase{"two serial ports and one printer port",
                   [](pc::MachineConfig& c) { c.serial_ports = 2, c.printer_ports = 1; },
                   {{"ISCOM()", ".T."},
                    {"ISCOM(0)", ".F."},
                    {"ISCOM(2)", ".T."},
                    {"ISCOM(3)", ".F."},
                    {"ISLPT()", ".T."},
                    {"ISLPT(0)", ".F."},
                    {"ISLPT(2)", ".F."}}},
        ReportCase{"four serial ports and no printer port",
                   [](pc::MachineConfig& c) { c.serial_ports = 4, c.printer_ports = 0; },
                   {{"ISCOM(4)", ".T."}, {"ISCOM(5)", ".F."}, {"ISLPT()", ".F."}}},
        ReportCase{
            "the handle table DOS gives", [](pc::MachineConfig&) {}, {{"MAXHANDLES()", "20"}}}));

class SystemFacts : public FileLibraryTest {};

TEST_F(SystemFacts, PortTestsReadTheBaseAddressesOfTheBiosDataArea) {
    config.serial_ports = 2;
    config.printer_ports = 3;
    on_machine([&](LibrarySession& session) {
        // The tables are altered only once the session runs, so the configured port counts stay as
        // they were while the addresses change.
        pc::Memory& memory = session.machine.memory();
        // The equipment word counts two ports, but the second has no address.
        memory.write16(pc::FarPtr{bda, 0x02}, 0);
        EXPECT_EQ(session.shown("ISCOM(2)"), ".F.");
        // A fourth printer address is never looked at.
        memory.write16(pc::FarPtr{bda, 0x0E}, 0x278);
        // Printer addresses are words from offset 08h: the third is at 0Ch and the fourth at 08h +
        // 3 * 2 = 0Eh, the one just written.
        EXPECT_EQ(session.shown("ISLPT(3)"), ".T.");
        EXPECT_EQ(session.shown("ISLPT(4)"), ".F.");
    });
}

TEST_F(SystemFacts, ExtendedMemoryLeavesInterruptsEnabled) {
    on_machine([&](LibrarySession& session) {
        // Interrupts are turned off first, so finding them on afterwards can only be the doing of
        // the call. The 384 comes from the default configuration, which this test leaves alone.
        session.runtime.cpu().cli();
        EXPECT_EQ(session.shown("EXTMEM()"), "384");
        EXPECT_TRUE(session.runtime.cpu().interrupts_enabled());
    });
}

TEST_F(SystemFacts, FreeMemoryIsTheLargestBlockDosHas) {
    on_machine([&](LibrarySession& session) {
        guest::Dos dos(session.runtime.cpu());
        const double before = session.value("FRE()").as_numeric().value;
        // The size is in paragraphs: 100h * 16 = 1000h bytes, and the arena header adds 10h, which
        // makes the 1010h expected below.
        ASSERT_TRUE(dos.allocate_memory(0x100).ok());
        // The block and the arena header in front of it.
        EXPECT_EQ(session.value("FRE()").as_numeric().value, before - 0x1010);
    });
}

// Reads a word of the program segment prefix as it stands at the moment of the call. Offsets 34h
// and 36h hold the offset and segment of the handle table.
std::uint16_t psp_word(LibrarySession& session, std::uint16_t offset) {
    return session.runtime.cpu().peek16(session.runtime.program().psp_segment(), offset);
}

class Sethandles : public FileLibraryTest {
  protected:
    // Opens the same file again and again until DOS refuses: how many opened, and the error.
    static std::pair<int, std::uint16_t> open_until_refused(LibrarySession& session) {
        guest::Dos dos(session.runtime.cpu());
        const guest::FarPtr path = session.runtime.copy_to_block("C:\\CONFIG.SYS");
        // The bound lies above the 255 entries a handle table can have here, so the loop ends even
        // if DOS never refuses; {300, 0} then fails the comparison.
        for (int opened = 0; opened < 300; ++opened) {
            const guest::DosResult result = dos.open(path, guest::dos_value::open_read_only);
            if (!result.ok()) {
                return {opened, result.error};
            }
        }
        return {300, 0};
    }
};

TEST_F(Sethandles, InstallsTheLargeTableOnceWithTheEntriesDosGave) {
    on_machine([&](LibrarySession& session) {
        guest::Processor& cpu = session.runtime.cpu();
        const std::uint16_t psp = session.runtime.program().psp_segment();
        // Any value but FFh marks an entry as used. With it set, the check below can tell a copied
        // table from one merely filled with FFh.
        cpu.poke8(psp, 0x18 + 7, 0x03); // an entry of the prefix's own table in use
        // 20 is no larger than the present table, 256 is one more than the 255 entries checked
        // below, and -40 is negative. Each has to leave the limit at 20.
        for (const char* refused : {"SETHANDLES(20)", "SETHANDLES(256)", "SETHANDLES(-40)"}) {
            session.value(refused);
            EXPECT_EQ(session.shown("MAXHANDLES()"), "20") << refused;
        }
        session.value("SETHANDLES(40)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "40");
        EXPECT_EQ(session.runtime.file_handle_limit(), 40);
        const guest::FarPtr table{psp_word(session, 0x36), psp_word(session, 0x34)};
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_NE(table, (guest::FarPtr{psp, 0x18}));
        // All 255 entries are checked although 40 were asked for: the first 20 match the prefix's
        // table and the rest are FFh, meaning free.
        for (std::uint16_t entry = 0; entry < 255; ++entry) {
            const std::uint8_t expected = entry < 20 ? cpu.peek8(psp, 0x18 + entry) : 0xFF;
            EXPECT_EQ(cpu.peek8(table.segment, std::uint16_t(table.offset + entry)), expected)
                << "entry " << entry;
        }
        // A larger table is already installed, so this second request changes nothing.
        session.value("SETHANDLES(60)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "40");
    });
}

TEST_F(Sethandles, DoesNothingUnderDos2WhosePrefixHasNoHandleTableFields) {
    use_dos(2, 11);
    on_machine([&](LibrarySession& session) {
        // Kept to show that the call does not write to this word, which has no handle table
        // meaning in a DOS 2 prefix.
        const std::uint16_t pointer = psp_word(session, 0x34);
        session.value("SETHANDLES(40)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "20");
        EXPECT_EQ(psp_word(session, 0x34), pointer);
        EXPECT_EQ(session.runtime.file_handle_limit(), 20);
    });
}

TEST_F(Sethandles, LetAsManyFilesBeOpenAsTheLargeTableHolds) {
    // The file serves twice: it is the one opened repeatedly, and its FILES=50 keeps the
    // system-wide limit above the 45 handles, so that the handle table is what runs out.
    write_file("CONFIG.SYS", "FILES=50\r\n");
    on_machine([&](LibrarySession& session) {
        // Five handles are the standard devices.
        EXPECT_EQ(open_until_refused(session),
                  (std::pair<int, std::uint16_t>{15, guest::dos_error::too_many_open_files}));
        // With the first 15 still open: 40 files at once.
        session.value("SETHANDLES(45)");
        // The table grows from 20 to 45 entries, leaving 45 - 20 = 25 further opens.
        EXPECT_EQ(open_until_refused(session),
                  (std::pair<int, std::uint16_t>{25, guest::dos_error::too_many_open_files}));
    });
}

// Asks DOS itself through function 2Ah, independently of the library. The order is year, month,
// day, unlike the month-first text SETDATE takes.
std::tuple<int, int, int> dos_date(guest::Processor& cpu) {
    guest::Registers registers;
    registers.set_ah(0x2A);
    cpu.interrupt(0x21, registers);
    return {registers.cx, registers.dh(), registers.dl()};
}

TEST_F(SystemFacts, SetdateTakesMonthDayAndYearOfTheTwentiethCentury) {
    on_machine([&](LibrarySession& session) {
        guest::Processor& cpu = session.runtime.cpu();
        EXPECT_EQ(session.shown("SETDATE('12/31/89')"), ".T.");
        EXPECT_EQ(dos_date(cpu), std::make_tuple(1989, 12, 31));
        // The separators are not looked at.
        EXPECT_EQ(session.shown("SETDATE('03-04-91')"), ".T.");
        EXPECT_EQ(dos_date(cpu), std::make_tuple(1991, 3, 4));
        // A day that does not exist, single-digit fields and an empty string. The date set before
        // must survive each of them.
        for (const char* refused : {"SETDATE('02/30/90')", "SETDATE('1/2/90')", "SETDATE('')"}) {
            EXPECT_EQ(session.shown(refused), ".F.") << refused;
            EXPECT_EQ(dos_date(cpu), std::make_tuple(1991, 3, 4)) << refused;
        }
    });
}

TEST_F(SystemFacts, SettimeSetsTheTicksOfTheTimeWithNinetyNineHundredths) {
    on_machine([&](LibrarySession& session) {
        pc::Memory& memory = session.machine.memory();
        EXPECT_EQ(session.shown("SETTIME('13:45:00')"), ".T.");
        const double seconds = 13 * 3600 + 45 * 60 + 0.99;
        // The timer's clock of 1,193,182 Hz divided by 65536 gives about 18.2065 ticks a second;
        // 49500.99 seconds come to 901240 ticks after rounding.
        const auto expected = std::uint32_t(std::lround(seconds * 1193182.0 / 65536.0));
        const std::uint32_t ticks = memory.read32(pc::FarPtr{bda, 0x6C});
        EXPECT_GE(ticks, expected);
        // One tick may pass between the call and the reading of the count.
        EXPECT_LE(ticks, expected + 1);
        const std::uint32_t before = ticks;
        EXPECT_EQ(session.shown("SETTIME('24:00:00')"), ".F.");
        // The subtraction is unsigned, so a count that went backwards wraps to a huge value and
        // fails as well.
        EXPECT_LE(memory.read32(pc::FarPtr{bda, 0x6C}) - before, 1u);
    });
}

TEST_F(SystemFacts, ColdbootWritesTheColdStartFlagAndJumpsToTheResetAddress) {
    on_machine([&](LibrarySession& session) {
        pc::Memory& memory = session.machine.memory();
        // A nonzero value beforehand proves that the zero found at the end was written by
        // COLDBOOT.
        memory.write16(pc::FarPtr{bda, 0x72}, 0x1234); // a warm start was asked for
        // The restart surfaces as a C++ exception out of evaluate_macro. Catching it here lets the
        // flag in memory still be examined afterwards.
        try {
            session.runtime.evaluate_macro("COLDBOOT()");
            ADD_FAILURE() << "COLDBOOT returned";
        } catch (const pc::MachineReset& reset) {
            EXPECT_TRUE(reset.cold);
        }
        EXPECT_EQ(memory.read16(pc::FarPtr{bda, 0x72}), 0);
    });
}

TEST(Coldboot, EndsTheRunOfWenkmenuWithAColdReset) {
    testing_support::WenkmenuRunner run;
    const auto outcome = run.run("? 'before'\nCOLDBOOT()\n? 'after'\n", {});
    EXPECT_EQ(outcome.status, 0);
    const auto halts = outcome.events("halt");
    // An assertion that ends the test, because the next line indexes the first event.
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].at("reason"), "cold reset");
    // The run ends with the halt event instead of an ordinary exit, so the statement after
    // COLDBOOT never shows its text.
    EXPECT_TRUE(outcome.events("exit").empty());
    EXPECT_TRUE(shows(outcome, "before"));
    EXPECT_FALSE(shows(outcome, "after"));
}

} // namespace
} // namespace menulib
