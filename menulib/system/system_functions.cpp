/*
 * Answers questions about the machine and changes a few of its settings for programs that call
 * these functions by name. Binding hands the table of names and methods to the symbol table; after
 * that each call arrives with its arguments in the call context and leaves its result there. The
 * answers come from BIOS calls, the BIOS data area, DOS and the program segment prefix, read
 * afresh on every call. The one thing remembered between calls is whether the enlarged handle
 * table is in place, because that step may happen only once per run.
 */
#include "menulib/system/system_functions.hpp"

#include "guest/bios.hpp"
#include "guest/bios_calls.hpp"
#include "guest/bios_data_area.hpp"
#include "guest/dos.hpp"
#include "guest/interrupts.hpp"
#include "guest/memory_map.hpp"
#include "runtime/runtime.hpp"

#include <array>
#include <string>
#include <vector>

namespace menulib {

namespace {
constexpr std::uint16_t bda = guest::memory_map::bios_data_segment;

// The processor class test (Intel's and the trade's well-known sequence): the flags register's
// bits 12 to 15 and the masking of shift counts tell the classes apart.
constexpr std::uint16_t upper_flag_bits = 0xF000;      // always set on the 8086 and 80186
// In real mode an 80286 reads these bits back as 0 whatever was loaded, while an 80386 keeps what
// was loaded.
constexpr std::uint16_t iopl_and_nested_task = 0x7000; // settable from the 80386 on
constexpr std::uint16_t all_ones = 0xFFFF;
// The 8086 really shifts 33 times, which empties a 16-bit register; a processor that masks the
// count to five bits shifts once and leaves FFFEh.
constexpr std::uint8_t shift_beyond_the_register = 33; // the 80186 masks it to 1
constexpr std::int32_t i8086 = 8086;
constexpr std::int32_t i80186 = 80186;
constexpr std::int32_t i80286 = 80286;
constexpr std::int32_t i80386 = 80386;

constexpr std::int16_t first_port = 1;
constexpr std::int16_t printer_ports = 3;
constexpr std::uint16_t bytes_per_port_address = 2;

// The handle table of the program segment prefix that DOS 2 lacks the fields for.
constexpr std::uint16_t dos_2_handles = 20;
// The prefix's own table already holds 20 entries, so a request has to exceed that to gain
// anything.
constexpr std::uint16_t fewest_large_handles = 21;
constexpr std::uint16_t most_large_handles = 255;

// SETDATE and SETTIME read MM/DD/YY and HH:MM:SS: a pair of digits at 0, 3 and 6.
constexpr std::size_t date_time_text_length = 8;
constexpr std::size_t first_pair = 0;
constexpr std::size_t second_pair = 3;
constexpr std::size_t third_pair = 6;
constexpr int digit_zero = '0';
constexpr int century = 1900;
constexpr std::uint8_t hundredths_set = 99;

// A new function needs a row here as well as its method, and the array's size has to be kept in
// step with the rows.
constexpr std::array<host::NamedFunction<SystemFunctions>, 13> system_functions{{
    {"DOSVERS", &SystemFunctions::dosvers, "", "the DOS version as a number (3.3 for DOS 3.30)"},
    {"DOSMEM", &SystemFunctions::dosmem, "", "conventional memory in KiB"},
    {"EXPMEM", &SystemFunctions::expmem, "", "expanded memory in KiB, 0 without a manager"},
    {"EXTMEM", &SystemFunctions::extmem, "",
     "extended memory in KiB, 0 unless the model byte is FCh (an AT)"},
    {"FRE", &SystemFunctions::fre, "", "the largest free block of DOS memory, in bytes"},
    {"CPUTYPE", &SystemFunctions::cputype, "", "the processor: 8086, 80186, 80286 or 80386"},
    {"ISCOM", &SystemFunctions::iscom, "[nPort]", ".T. when the serial port (default 1) is there"},
    {"ISLPT", &SystemFunctions::islpt, "[nPort]", ".T. when the printer port (default 1) is there"},
    {"MAXHANDLES", &SystemFunctions::maxhandles, "",
     "the entries of the program's file handle table"},
    {"SETHANDLES", &SystemFunctions::sethandles, "nHandles",
     "enlarges the file handle table to nHandles entries"},
    {"SETDATE", &SystemFunctions::setdate, "cDate", "sets DOS's date; .T. when DOS takes it"},
    {"SETTIME", &SystemFunctions::settime, "cTime", "sets DOS's time; .T. when DOS takes it"},
    {"COLDBOOT", &SystemFunctions::coldboot, "", "restarts the machine; does not return"},
}};
static_assert(host::all_library_names(system_functions));

// The characters are not checked to be digits; a text too short reads as NULs beyond its end.
int digit_pair(const std::string& text, std::size_t first) {
    // For "07/14/94" the pair at 3 is '1' and '4', giving 1 * 10 + 4 = 14. The separators at 2 and
    // 5 are never looked at. Two NULs give -48 * 10 - 48 = -528, which as a byte is 240, no valid
    // month or hour, so DOS turns it down.
    return (text[first] - digit_zero) * 10 + (text[first + 1] - digit_zero);
}

std::string date_time_text(runtime::CallContext& call) {
    std::string text = call.text_argument(1);
    // digit_pair reads up to index 7 without a bounds check, so the text must have at least eight
    // characters before it is called. Longer text is kept, and its tail ignored.
    text.resize(std::max(text.size(), date_time_text_length), '\0');
    return text;
}

std::int16_t port_number(runtime::CallContext& call) {
    // The number is passed on unchecked, zero and negative ones included; port_present does the
    // range test.
    return host::argument_count(call) >= 1 ? call._parni(1) : first_port;
}

bool has_handle_table_fields(runtime::CallContext& call) {
    // DOS 2 has no count and pointer for the handle table in the prefix, so those fields may be
    // read or written only after this test.
    return call.runtime().dos_version().major >= guest::psp::handle_table_fields_from_major;
}
} // namespace

void SystemFunctions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the system functions", *this, system_functions);
}

void SystemFunctions::dosvers(runtime::CallContext& call) {
    constexpr double hundredth = 0.01;
    const runtime::DosVersion version = call.runtime().dos_version();
    // The minor version counts in hundredths: 3 and 30 give 3 + 30 * 0.01 = 3.3.
    call._retnd(version.major + version.minor * hundredth);
}

void SystemFunctions::dosmem(runtime::CallContext& call) {
    call._retnl(guest::BiosReports(cpu_).memory_size_kb());
}

// The manager is a device driver, and its interrupt vector points into the segment where the
// driver's header lies. Only the vector's segment is used; the name is looked for at its fixed
// offset there. This has to succeed before the interrupt is called, since without a manager the
// vector need not lead to any handler.
bool SystemFunctions::expanded_memory_manager_present() {
    const guest::FarPtr vector = dos_.get_vector(guest::interrupt_number::expanded_memory);
    const std::string_view name = guest::expanded_memory::device_name;
    const std::string found =
        cpu_.read_asciiz({vector.segment, guest::expanded_memory::device_name_offset}, name.size());
    return found == name;
}

void SystemFunctions::expmem(runtime::CallContext& call) {
    if (!expanded_memory_manager_present()) {
        call._retnl(0);
        return;
    }
    const std::uint16_t pages = guest::ExpandedMemoryManager(cpu_).total_pages();
    call._retnl(std::uint16_t(pages * guest::expanded_memory::kilobytes_per_page));
}

void SystemFunctions::extmem(runtime::CallContext& call) {
    const std::uint8_t model =
        cpu_.peek8(guest::memory_map::bios_rom_segment, guest::memory_map::model_byte_offset);
    // The BIOS is asked for extended memory only on this model; any other gets 0 without the call.
    if (model != guest::model_byte::at) {
        call._retnl(0);
        return;
    }
    const std::uint16_t kilobytes = guest::BiosReports(cpu_).extended_memory_kb();
    // Interrupts are switched on again here, whatever state the BIOS call left them in.
    cpu_.sti();
    call._retnl(kilobytes);
}

void SystemFunctions::fre(runtime::CallContext& call) {
    // DOS counts in paragraphs of 16 bytes. The count is widened before the multiplication, as
    // 8000h paragraphs are already 524,288 bytes, far beyond 16 bits.
    call._retnl(std::int32_t(std::uint32_t(dos_.largest_free_block()) * 16));
}

// Two questions, two answers each. If bits 12 to 15 read back as ones after 0 was loaded, it is an
// 8086 or 80186, and the shift by 33 decides. Otherwise it is an 80286 or later, and whether bits
// 12 to 14 can be set decides. Processors after the 80386 also answer 80386.
std::uint32_t SystemFunctions::processor_type() {
    if ((cpu_.load_and_read_flags(0) & upper_flag_bits) == upper_flag_bits) {
        const bool shifted_out = cpu_.shift_left(all_ones, shift_beyond_the_register).value == 0;
        return shifted_out ? i8086 : i80186;
    }
    const bool settable =
        (cpu_.load_and_read_flags(iopl_and_nested_task) & iopl_and_nested_task) != 0;
    return settable ? i80386 : i80286;
}

void SystemFunctions::cputype(runtime::CallContext& call) {
    call._retnl(std::int32_t(processor_type()));
}

int SystemFunctions::serial_ports() {
    // The number of serial ports is a small field inside the equipment word, so it is shifted down
    // and masked.
    return (guest::BiosReports(cpu_).equipment_list() >> guest::equipment::serial_count_shift) &
           guest::equipment::serial_count_mask;
}

// A port counts when its number is in range and its base address is not 0.
bool SystemFunctions::port_present(std::uint16_t addresses, std::int16_t port, int ports) {
    // The range is tested before the address is formed, so a port of 0 or less never reads in
    // front of the table.
    if (port < first_port || port > ports) {
        return false;
    }
    // Port 1 is at the start of the table, port 2 two bytes on.
    const auto offset = std::uint16_t(addresses + (port - first_port) * bytes_per_port_address);
    return cpu_.peek16(bda, offset) != 0;
}

void SystemFunctions::iscom(runtime::CallContext& call) {
    const std::int16_t port = port_number(call);
    call._retl(port_present(guest::bda::serial_port_addresses, port, serial_ports()));
}

// The printer ports are not counted in the equipment word.
void SystemFunctions::islpt(runtime::CallContext& call) {
    call._retl(port_present(guest::bda::printer_port_addresses, port_number(call), printer_ports));
}

void SystemFunctions::maxhandles(runtime::CallContext& call) {
    if (!has_handle_table_fields(call)) {
        // Under DOS 2 the table has its fixed size, so no memory is read.
        call._retnl(dos_2_handles);
        return;
    }
    call._retnl(cpu_.peek16(call.runtime().program().psp_segment(), guest::psp::handle_count));
}

void SystemFunctions::sethandles(runtime::CallContext& call) {
    // A negative argument becomes a large unsigned number and fails the upper limit.
    const auto handles = std::uint16_t(call._parni(1));
    // A request out of range, a second request or a DOS without the fields is passed over
    // silently: nothing is returned to tell the caller. MAXHANDLES shows whether the size changed.
    if (handles < fewest_large_handles || handles > most_large_handles ||
        state_.large_handle_table_installed || !has_handle_table_fields(call)) {
        return;
    }
    state_.large_handle_table_installed = true;
    install_large_handle_table(call, handles);
}

void SystemFunctions::install_large_handle_table(runtime::CallContext& call,
                                                 std::uint16_t handles) {
    runtime::Runtime& runtime = call.runtime();
    runtime.set_file_handle_limit(handles);
    // Never given back: DOS reads the table for as long as the program runs.
    const guest::FarPtr table = runtime.allocator().allocate(most_large_handles);
    // The table always has room for 255 entries, however few were asked for; with 40 handles only
    // the count in the prefix says 40. Entries start as unused so that DOS finds them free.
    std::vector<std::uint8_t> entries(most_large_handles, guest::psp::unused_handle);
    const std::uint16_t psp = runtime.program().psp_segment();
    // The entries in use are carried over, so files already open, the standard ones included, keep
    // their handle numbers.
    cpu_.read_block({psp, guest::psp::own_handle_table},
                    std::span(entries).first(guest::psp::own_handle_entries));
    cpu_.write_block(table, entries);
    // The prefix is changed only after the new table has been filled, as DOS looks up handles
    // through these fields. The pointer is stored offset first, segment in the next word.
    cpu_.poke16(psp, guest::psp::handle_count, handles);
    cpu_.poke16(psp, guest::psp::handle_table, table.offset);
    cpu_.poke16(psp, std::uint16_t(guest::psp::handle_table + 2), table.segment);
}

void SystemFunctions::setdate(runtime::CallContext& call) {
    const std::string text = date_time_text(call);
    const int month = digit_pair(text, first_pair);
    const int day = digit_pair(text, second_pair);
    // Two-digit years all fall in the 1900s: "94" is 1994.
    const int year = century + digit_pair(text, third_pair);
    // The text has the month first, DOS takes the year first. Whether the date exists is left to
    // DOS, whose verdict is the result.
    call._retl(dos_.set_date(std::uint16_t(year), std::uint8_t(month), std::uint8_t(day)));
}

void SystemFunctions::settime(runtime::CallContext& call) {
    const std::string text = date_time_text(call);
    call._retl(dos_.set_time(std::uint8_t(digit_pair(text, first_pair)),
                             std::uint8_t(digit_pair(text, second_pair)),
                             std::uint8_t(digit_pair(text, third_pair)), hundredths_set));
}

void SystemFunctions::coldboot(runtime::CallContext&) {
    // A reset flag other than 1234h makes the BIOS start cold, with its memory test.
    cpu_.poke16(bda, guest::bda::reset_flag, 0);
    // The reset flag must be in place before this jump, because the BIOS looks at it while
    // starting.
    cpu_.jump_to_reset();
}

} // namespace menulib
