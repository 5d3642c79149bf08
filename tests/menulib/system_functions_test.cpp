// The system functions on machines of each kind: what they report, what they set, and the
// restart.
#include "guest/dos_calls.hpp"
#include "menu_in_program.hpp"
#include "support/temp_folder.hpp"
#include "wenkmenu_run.hpp"

#include <cmath>

namespace menulib {
namespace {

using testing_support::MenuInProgram;
using testing_support::MenuSession;

// Segment of the BIOS data area. The tests reach into it for port addresses (from 0x00 serial,
// from 0x08 printer), the tick count at 0x6C and the restart flag at 0x72.
constexpr std::uint16_t bda = 0x40;

// What each expression shows on a machine set up by `configure`.
struct ReportCase {
    const char* what;
    std::function<void(pc::MachineConfig&)> configure;
    // Pairs of expression and expected screen text. They are compared as text, so number
    // formatting such as "3.30" is part of the expectation.
    std::vector<std::pair<std::string_view, std::string_view>> shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the description; without it a
// failing case would be shown as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.what;
}

class Reports : public testing::TestWithParam<ReportCase> {};

// Each case starts its own machine, and the case's expressions run one after another in a single
// session. The configuration has to be complete before MenuInProgram is constructed from it.
TEST_P(Reports, TellTheMachineAsItIs) {
    const ReportCase& c = GetParam();
    pc::MachineConfig config;
    c.configure(config);
    MenuInProgram menu(config);
    menu.run([&](MenuSession& session) {
        for (const auto& [expression, expected] : c.shown) {
            EXPECT_EQ(session.shown(expression), expected) << c.what << ": " << expression;
        }
    });
}

// Cases change just the settings they are about and keep the defaults for the rest. An expanded
// memory page is 16 KiB, so 2,048 pages must show as 32,768. The port cases probe both ends of the
// range: 0 is refused, the last configured number is accepted and the next one is refused.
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

// A port counts as present when the equipment word includes it and its address word is not zero.
// The two halves of the test break one condition at a time by changing memory after the machine
// has started.
TEST(PortTests, ReadTheBaseAddressesOfTheBiosDataArea) {
    pc::MachineConfig config;
    config.serial_ports = 2;
    config.printer_ports = 3;
    MenuInProgram menu(config);
    menu.run([&](MenuSession& session) {
        pc::Memory& memory = menu.machine.memory();
        // The equipment word counts two ports, but the second has no address.
        memory.write16(pc::FarPtr{bda, 0x02}, 0);
        // Serial address words are two bytes each from offset 0, so 0x02 belongs to the second
        // port. Clearing it must outweigh the count of two.
        EXPECT_EQ(session.shown("ISCOM(2)"), ".F.");
        // A fourth printer address is never looked at.
        memory.write16(pc::FarPtr{bda, 0x0E}, 0x278);
        // The third printer port shows that the configured ports still answer, so the .F. for the
        // fourth comes from the limit and not from a general failure.
        EXPECT_EQ(session.shown("ISLPT(3)"), ".T.");
        EXPECT_EQ(session.shown("ISLPT(4)"), ".F.");
    });
}

TEST(ExtendedMemory, LeavesInterruptsEnabled) {
    MenuInProgram menu;
    menu.run([&](MenuSession& session) {
        // Interrupts are turned off first, so finding them enabled afterwards shows that the
        // evaluation turned them on and did not merely leave them as they were.
        session.program.cpu().cli();
        EXPECT_EQ(session.shown("EXTMEM()"), "384");
        EXPECT_TRUE(session.program.cpu().interrupts_enabled());
    });
}

// FRE() is compared with itself before and after an allocation, so the test does not depend on how
// much memory the program leaves free.
TEST(FreeMemory, IsTheLargestBlockDosHas) {
    MenuInProgram menu;
    menu.run([&](MenuSession& session) {
        guest::Dos dos(session.program.cpu());
        const double before = session.evaluate("FRE()").as_numeric().value;
        // DOS counts in paragraphs of 16 bytes: 0x100 paragraphs are 0x1000 bytes, and the arena
        // header adds one more paragraph, 0x10, which gives 0x1010. The block is not released, so
        // the second FRE() sees it taken.
        ASSERT_TRUE(dos.allocate_memory(0x100).ok());
        // The block and the arena header in front of it.
        EXPECT_EQ(session.evaluate("FRE()").as_numeric().value, before - 0x1010);
    });
}

// Reads a word of the running program's segment prefix. DOS keeps the far pointer to the handle
// table there, offset at 0x34 and segment at 0x36; the built-in table of 20 one-byte entries
// starts at 0x18.
std::uint16_t psp_word(MenuSession& session, std::uint16_t offset) {
    return session.program.cpu().peek16(session.program.psp_segment(), offset);
}

// Goes through the refused sizes first, while the built-in table is still in place, because the
// first accepted call is final and later sizes change nothing.
TEST(Sethandles, InstallsTheLargeTableOnceWithTheEntriesDosGave) {
    MenuInProgram menu;
    menu.run([&](MenuSession& session) {
        guest::Processor& cpu = session.program.cpu();
        const std::uint16_t psp = session.program.psp_segment();
        // The marker at entry 7 differs from the 0xFF of a free entry, so a new table that was
        // only filled and not copied from the old one would be noticed.
        cpu.poke8(psp, 0x18 + 7, 0x03); // an entry of the prefix's own table in use
        // The refused values are the size already in use, one above the largest table of 255, and
        // a negative number.
        for (const char* refused : {"SETHANDLES(20)", "SETHANDLES(256)", "SETHANDLES(-40)"}) {
            session.evaluate(refused);
            EXPECT_EQ(session.shown("MAXHANDLES()"), "20") << refused;
        }
        session.evaluate("SETHANDLES(40)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "40");
        // The run time keeps a handle limit of its own, which has to follow the DOS table or it
        // would go on refusing files at the old count.
        EXPECT_EQ(session.runtime.file_handle_limit(), 40);
        // The segment is the higher word of the stored pointer, hence 0x36 before 0x34. It must no
        // longer point at the table inside the prefix.
        const guest::FarPtr table{psp_word(session, 0x36), psp_word(session, 0x34)};
        EXPECT_NE(table, (guest::FarPtr{psp, 0x18}));
        // The whole table of 255 entries is checked although 40 were asked for: entries 0 to 19
        // equal the old ones and 20 to 254 are free, marked 0xFF.
        for (std::uint16_t entry = 0; entry < 255; ++entry) {
            const std::uint8_t expected = entry < 20 ? cpu.peek8(psp, 0x18 + entry) : 0xFF;
            EXPECT_EQ(cpu.peek8(table.segment, std::uint16_t(table.offset + entry)), expected)
                << "entry " << entry;
        }
        // A larger request after the table is installed leaves the count at 40.
        session.evaluate("SETHANDLES(60)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "40");
    });
}

// The word at 0x34 is read before the call and compared afterwards, which would catch a write into
// the prefix even if MAXHANDLES() still showed 20.
TEST(Sethandles, DoesNothingUnderDos2WhosePrefixHasNoHandleTableFields) {
    pc::MachineConfig config;
    config.dos_major = 2;
    config.dos_minor = 11;
    MenuInProgram menu(config);
    menu.run([&](MenuSession& session) {
        const std::uint16_t pointer = psp_word(session, 0x34);
        session.evaluate("SETHANDLES(40)");
        EXPECT_EQ(session.shown("MAXHANDLES()"), "20");
        EXPECT_EQ(psp_word(session, 0x34), pointer);
        EXPECT_EQ(session.runtime.file_handle_limit(), 20);
    });
}

class FilesOpenAtOnce : public testing::Test {
  protected:
    FilesOpenAtOnce() {
        // FILES sets how many files DOS can have open in the whole system. At 50 it lies above the
        // 40 this test reaches, so the program's own handle table is what runs out.
        folder_.write("CONFIG.SYS", "FILES=50\r\n");
        pc::DriveSpec drive_c;
        drive_c.host_folder = folder_.path();
        config_.drives.push_back(drive_c);
    }

    // Opens the same file again and again until DOS refuses: how many opened, and the error.
    static std::pair<int, std::uint16_t> open_until_refused(MenuSession& session) {
        guest::Dos dos(session.program.cpu());
        // DOS takes the path as a far pointer, so the host string first has to be copied into
        // guest memory.
        const guest::FarPtr path = session.runtime.copy_to_block("C:\\CONFIG.SYS");
        // Nothing is closed here, so a second call in the same session counts only the additional
        // files. The bound of 300 exceeds the 255 entries a table can have and ends the loop even
        // if DOS never refuses; the result is then {300, 0}, which no expectation matches.
        for (int opened = 0; opened < 300; ++opened) {
            const guest::DosResult result = dos.open(path, guest::dos_value::open_read_only);
            if (!result.ok()) {
                return {opened, result.error};
            }
        }
        return {300, 0};
    }

    wenk_test::TempFolder folder_;
    pc::MachineConfig config_;
};

TEST_F(FilesOpenAtOnce, AsManyAsTheLargeTableHolds) {
    // The fixture's configuration supplies drive C and its CONFIG.SYS, which is also the file
    // being opened repeatedly.
    MenuInProgram menu(config_);
    menu.run([&](MenuSession& session) {
        // Five handles are the standard devices.
        EXPECT_EQ(open_until_refused(session),
                  (std::pair<int, std::uint16_t>{15, guest::dos_error::too_many_open_files}));
        // With the first 15 still open: 40 files at once.
        session.evaluate("SETHANDLES(45)");
        // 45 entries less the 5 devices and the 15 files already open leave 25.
        EXPECT_EQ(open_until_refused(session),
                  (std::pair<int, std::uint16_t>{25, guest::dos_error::too_many_open_files}));
    });
}

// Asks DOS itself, through function 2Ah of interrupt 21h, so the check does not rely on the
// library's own date functions. The order is year, month, day, unlike the text given to SETDATE.
std::tuple<int, int, int> dos_date(guest::Processor& cpu) {
    guest::Registers registers;
    registers.set_ah(0x2A);
    cpu.interrupt(0x21, registers);
    return {registers.cx, registers.dh(), registers.dl()};
}

TEST(Setdate, TakesMonthDayAndYearOfTheTwentiethCentury) {
    MenuInProgram menu;
    menu.run([&](MenuSession& session) {
        guest::Processor& cpu = session.program.cpu();
        EXPECT_EQ(session.shown("SETDATE('12/31/89')"), ".T.");
        EXPECT_EQ(dos_date(cpu), std::make_tuple(1989, 12, 31));
        // The separators are not looked at.
        EXPECT_EQ(session.shown("SETDATE('03-04-91')"), ".T.");
        EXPECT_EQ(dos_date(cpu), std::make_tuple(1991, 3, 4));
        // A day the month does not have, fields of one digit, and an empty string. After each
        // refusal the date must still be the last accepted one, so nothing may be set halfway.
        for (const char* refused : {"SETDATE('02/30/90')", "SETDATE('1/2/90')", "SETDATE('')"}) {
            EXPECT_EQ(session.shown(refused), ".F.") << refused;
            EXPECT_EQ(dos_date(cpu), std::make_tuple(1991, 3, 4)) << refused;
        }
    });
}

TEST(Settime, SetsTheTicksOfTheTimeWithNinetyNineHundredths) {
    MenuInProgram menu;
    menu.run([&](MenuSession& session) {
        pc::Memory& memory = menu.machine.memory();
        EXPECT_EQ(session.shown("SETTIME('13:45:00')"), ".T.");
        // 13:45:00 is 49,500 seconds, and the hundredths bring it to 49,500.99.
        const double seconds = 13 * 3600 + 45 * 60 + 0.99;
        // The timer ticks 1193182 / 65536 times a second, about 18.2, which gives 901,240 here.
        // Without the 99 hundredths it would be 901,222, far enough away for the check to tell
        // them apart.
        const auto expected = std::uint32_t(std::lround(seconds * 1193182.0 / 65536.0));
        const std::uint32_t ticks = memory.read32(pc::FarPtr{bda, 0x6C});
        // The clock goes on running between the call and the read, so one tick more is accepted,
        // but none fewer.
        EXPECT_GE(ticks, expected);
        EXPECT_LE(ticks, expected + 1);
        const std::uint32_t before = ticks;
        EXPECT_EQ(session.shown("SETTIME('24:00:00')"), ".F.");
        // A refused time leaves the count where it was, apart from at most one tick that passes
        // meanwhile.
        EXPECT_LE(memory.read32(pc::FarPtr{bda, 0x6C}) - before, 1u);
    });
}

// The reset arrives as an exception that leaves menu.run, so reaching the line after it is a
// failure. The machine belongs to menu, declared outside the try block, and its memory can still
// be read afterwards.
TEST(Coldboot, WritesTheColdStartFlagAndJumpsToTheResetAddress) {
    MenuInProgram menu;
    // 0x1234 in this word asks the BIOS for a warm start. Starting from it proves that the 0 found
    // at the end was written by COLDBOOT and was not there already.
    menu.machine.memory().write16(pc::FarPtr{bda, 0x72}, 0x1234); // a warm start was asked for
    try {
        menu.run([](MenuSession& session) { session.evaluate("COLDBOOT()"); });
        ADD_FAILURE() << "COLDBOOT returned";
    } catch (const pc::MachineReset& reset) {
        EXPECT_TRUE(reset.cold);
    }
    EXPECT_EQ(menu.machine.memory().read16(pc::FarPtr{bda, 0x72}), 0);
}

// Runs the same function through a complete WENKMENU run, where the reset is reported as a halt
// event and the exit event must be absent. The text before the call has to be on the screen and
// the text after it must not be.
TEST(Coldboot, EndsTheRunOfWenkmenuWithAColdReset) {
    testing_support::WenkmenuRun run;
    const auto outcome = run.run("? 'before'\nCOLDBOOT()\n? 'after'\n");
    EXPECT_EQ(outcome.status, 0);
    const auto halts = outcome.events("halt");
    // Fatal on purpose: the next line indexes the first event and needs it to exist.
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].at("reason"), "cold reset");
    EXPECT_TRUE(outcome.events("exit").empty());
    EXPECT_TRUE(outcome.shows("before"));
    EXPECT_FALSE(outcome.shows("after"));
}

} // namespace
} // namespace menulib
