/*
 * Sets up the memory a program finds after power-on, then answers its BIOS interrupts in host
 * code. The constructor does the set-up once, and from then on control enters through the handlers
 * it installed, which take their arguments from Registers and leave their answers there. The tick
 * count, midnight flag, equipment word and memory size live in emulated memory, so a program that
 * writes the BIOS data area changes what the services answer. The calendar clock is separate state
 * in a RealTimeClock: setting the tick count does not move it, nor the other way round.
 */
#include "pc/bios/system_bios.hpp"

#include "pc/bios/bios_rom.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace pc {

namespace {

// Vectors the BIOS fills: the processor's and its own (00h-1Eh; 1Fh, the upper half of the
// graphics character table, stays zero) and those of the second interrupt controller.
constexpr std::uint8_t last_bios_vector = 0x1E;
constexpr std::uint8_t first_slave_vector = 0x70;
constexpr std::uint8_t last_slave_vector = 0x77;

constexpr std::array<std::uint16_t, 4> serial_port_bases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<std::uint16_t, 3> printer_port_bases{0x378, 0x278, 0x3BC};
// The equipment word holds the drive count less one in two bits, so four is the most it can
// express.
constexpr int most_floppy_drives = 4;

// Model bytes of the AT class (AT, XT-286, PS/2 50 and 60; PS/2 80), whose BIOS has function 88h.
constexpr std::array<std::uint8_t, 2> at_class_models{0xFC, 0xF8};

// The configuration table of function C0h (Ralf Brown's interrupt list, table 00509): its
// length, the model, submodel and revision, and the feature bytes.
namespace configuration_table {
// Counts the bytes after the length word itself, so the table takes 10 bytes in all.
constexpr std::uint16_t length = 8;
constexpr std::uint16_t model = 0x02;
constexpr std::uint16_t submodel = 0x03;
constexpr std::uint16_t revision = 0x04;
constexpr std::uint16_t features = 0x05;
// A second 8259 and a real-time clock.
constexpr std::uint8_t at_features = 0x60;
// The AT of 1985 (model FCh) is submodel 01h; the others are 00h.
constexpr std::uint8_t at_submodel = 0x01;
constexpr std::uint8_t at_model = 0xFC;
} // namespace configuration_table

// The midnight flag is a mark and not a count of days: a second midnight before anyone reads it
// leaves it at 1.
constexpr std::uint8_t midnight_passed = 1;
constexpr int seconds_per_minute = 60;
constexpr int seconds_per_hour = 3600;
constexpr int years_per_century = 100;

// The clamp keeps the count within the base address table that fill_data_area indexes, and within
// the three bits the equipment word has for it. A negative setting counts as none.
int serial_port_count(const MachineConfig& config) {
    return std::clamp(config.serial_ports, 0, int(serial_port_bases.size()));
}

// Three ports is also the most that the two bits at the top of the equipment word can hold.
int printer_port_count(const MachineConfig& config) {
    return std::clamp(config.printer_ports, 0, int(printer_port_bases.size()));
}

FarPtr data_area(std::uint16_t offset) {
    return {memory_map::bios_data_segment, offset};
}

// The real-time clock counts in binary-coded decimal: a digit in each half of a byte.
constexpr int bcd_base = 10;
constexpr int bcd_digit_bits = 4;
constexpr std::uint8_t bcd_digit_mask = 0x0F;

// Takes 0 to 99: 59 gives 5 in the high half and 9 in the low, 59h. From 100 on the high half
// would no longer be a decimal digit.
std::uint8_t to_bcd(int value) {
    return std::uint8_t(((value / bcd_base) << bcd_digit_bits) | (value % bcd_base));
}

// Undoes to_bcd, but its input comes from a program's registers, so either half may be no digit:
// 59h gives 59, while 1Ah has 10 as its units and gives nothing.
std::optional<int> from_bcd(std::uint8_t value) {
    const int tens = value >> bcd_digit_bits;
    const int units = value & bcd_digit_mask;
    if (tens >= bcd_base || units >= bcd_base) {
        return std::nullopt;
    }
    return tens * bcd_base + units;
}

} // namespace

// The vector table must be filled before the services are installed, since the dummy address would
// otherwise overwrite their vectors.
SystemBios::SystemBios(Board& board)
    : board_(board), real_time_clock_(board.clock, board.config.date, board.config.time) {
    fill_vector_table();
    fill_data_area();
    write_configuration_table();
    install_services();
}

// One floppy drive, two serial ports, one printer port and a colour display give 0001h + 0020h +
// 0400h + 4000h = 4421h.
std::uint16_t SystemBios::equipment_word(const MachineConfig& config) {
    using namespace equipment_bit;
    const int floppies = std::clamp(config.floppy_drives, 0, most_floppy_drives);
    const int serial = serial_port_count(config);
    const int printers = printer_port_count(config);
    const bool monochrome = config.adapter == Adapter::mda || config.monochrome;
    std::uint16_t word = 0;
    // Without a drive both fields stay zero, as the count less one would be negative. Two drives
    // give 0041h.
    if (floppies > 0) {
        word |= floppy_drives_installed;
        word |= std::uint16_t((floppies - 1) << extra_floppy_drives_shift);
    }
    word |=
        std::uint16_t((monochrome ? monochrome_80_columns : colour_80_columns) << video_mode_shift);
    word |= std::uint16_t(serial << serial_ports_shift);
    word |= std::uint16_t(printers << printer_ports_shift);
    return word;
}

// One second is about 18.2 ticks and becomes 19; 18 would read back as 0 seconds. The remainder
// keeps the result below ticks_per_day, the bound at which timer_tick also wraps.
std::uint32_t SystemBios::ticks_at(const TimeOfDay& time) {
    const auto seconds = std::uint64_t(time.hours * seconds_per_hour +
                                       time.minutes * seconds_per_minute + time.seconds);
    // Rounded up, so that DOS, which rounds down, reads back the time that was set.
    const auto ticks =
        (seconds * timer_input_hz + timer_clocks_per_tick - 1) / timer_clocks_per_tick;
    return std::uint32_t(ticks % bda::ticks_per_day);
}

// One IRET byte in the ROM serves all these vectors, so an interrupt without a service returns at
// once.
void SystemBios::fill_vector_table() {
    const FarPtr dummy = bios_rom::at(bios_rom::dummy_return);
    board_.memory.write8(dummy, iret_opcode);
    for (unsigned number = 0; number <= last_bios_vector; ++number) {
        board_.set_vector(std::uint8_t(number), dummy);
    }
    for (unsigned number = first_slave_vector; number <= last_slave_vector; ++number) {
        board_.set_vector(std::uint8_t(number), dummy);
    }
}

// Slots of ports beyond the configured count are not written here.
void SystemBios::fill_data_area() {
    const MachineConfig& config = board_.config;
    Memory& memory = board_.memory;
    for (int port = 0; port < serial_port_count(config); ++port) {
        memory.write16(data_area(std::uint16_t(bda::serial_port_addresses + 2 * port)),
                       serial_port_bases[port]);
    }
    for (int port = 0; port < printer_port_count(config); ++port) {
        memory.write16(data_area(std::uint16_t(bda::printer_port_addresses + 2 * port)),
                       printer_port_bases[port]);
    }
    memory.write16(data_area(bda::equipment_word), equipment_word(config));
    memory.write16(data_area(bda::memory_size_kb), config.conventional_memory_kb);
    memory.write32(data_area(bda::timer_ticks), ticks_at(config.time));
    memory.write8(data_area(bda::timer_midnight_flag), 0);
    // A cold start has just been made.
    memory.write16(data_area(bda::reset_flag), 0);
    memory.write8(FarPtr{memory_map::bios_rom_segment, memory_map::model_byte_offset},
                  config.model_byte);
}

void SystemBios::install_services() {
    // Each handler captures this object's address, so the object must stay where it is for as long
    // as the handlers can be called.
    const auto install = [this](std::uint8_t number, std::uint16_t stub,
                                void (SystemBios::*service)(Registers&)) {
        board_.set_vector_handler(
            number, bios_rom::at(stub),
            [this, service](Registers& registers) { (this->*service)(registers); });
    };
    install(bios_interrupt::timer_tick, bios_rom::timer_tick, &SystemBios::timer_tick);
    install(bios_interrupt::equipment, bios_rom::equipment, &SystemBios::equipment);
    install(bios_interrupt::memory_size, bios_rom::memory_size, &SystemBios::memory_size);
    install(bios_interrupt::system_services, bios_rom::system_services,
            &SystemBios::system_services);
    install(bios_interrupt::bootstrap, bios_rom::bootstrap, &SystemBios::bootstrap);
    install(bios_interrupt::time_of_day, bios_rom::time_of_day, &SystemBios::time_of_day);
}

// The new count is stored before the user tick is raised, so a program hooked to INT 1Ch reads the
// current value.
void SystemBios::timer_tick(Registers&) {
    Memory& memory = board_.memory;
    std::uint32_t ticks = memory.read32(data_area(bda::timer_ticks)) + 1;
    // The comparison also catches a count that a program set beyond the day's end: ticks_per_day +
    // 5 becomes 0 at the next tick, with midnight flagged.
    if (ticks >= bda::ticks_per_day) {
        ticks = 0;
        memory.write8(data_area(bda::timer_midnight_flag), midnight_passed);
    }
    memory.write32(data_area(bda::timer_ticks), ticks);
    // The user tick gets its own register set, so what a hook leaves there does not reach the
    // interrupted program's registers.
    Registers user_tick;
    board_.cpu.interrupt(bios_interrupt::user_timer_tick, user_tick);
    // Sent last: until this command an 8259 regards the timer interrupt as still in service.
    board_.cpu.out8(pic_port::master_command, bios_rom::end_of_interrupt);
}

// Answers from the data area and not from the configuration, so a program's change to the word
// shows here.
void SystemBios::equipment(Registers& registers) {
    registers.ax = board_.memory.read16(data_area(bda::equipment_word));
}

void SystemBios::memory_size(Registers& registers) {
    registers.ax = board_.memory.read16(data_area(bda::memory_size_kb));
}

void SystemBios::write_configuration_table() {
    using namespace configuration_table;
    Memory& memory = board_.memory;
    const FarPtr table = bios_rom::at(bios_rom::configuration_table);
    const std::uint8_t model_byte = board_.config.model_byte;
    memory.write16(table, length);
    memory.write8(table.plus(model), model_byte);
    memory.write8(table.plus(submodel), model_byte == at_model ? at_submodel : 0);
    memory.write8(table.plus(revision), 0);
    // Clears the five feature bytes at offsets 5 to 9 (8 - (5 - 2)). This has to precede the write
    // of the first one, which it would otherwise wipe.
    memory.fill(table.plus(features), 0, length - (features - model));
    memory.write8(table.plus(features), at_features);
}

// The model byte decides first, so other machines get the refusal even for function numbers listed
// below.
void SystemBios::system_services(Registers& registers) {
    if (!is_at_class()) {
        return not_supported(registers); // the PC's and XT's BIOS has none of these
    }
    switch (registers.ah()) {
    case system_service::keyboard_intercept: return keyboard_intercept(registers);
    case system_service::extended_memory_size: return extended_memory_size(registers);
    case system_service::configuration: return configuration(registers);
    default: return not_supported(registers);
    }
}

// Carry set tells the keyboard interrupt to process the key; carry clear would make it drop the
// key.
void SystemBios::keyboard_intercept(Registers& registers) {
    // The key in AL goes on as it is.
    registers.set_carry(true);
}

void SystemBios::extended_memory_size(Registers& registers) {
    registers.ax = board_.config.extended_memory_kb;
    registers.set_carry(false);
}

void SystemBios::configuration(Registers& registers) {
    const FarPtr table = bios_rom::at(bios_rom::configuration_table);
    registers.es = table.segment;
    registers.bx = table.offset;
    registers.set_ah(0);
    registers.set_carry(false);
}

// The report must come before AH is overwritten, because the service's name is made from the
// function number in it.
void SystemBios::not_supported(Registers& registers) {
    board_.report_unsupported(service_name(bios_interrupt::system_services, registers.ah()));
    registers.set_ah(system_service::not_supported);
    registers.set_carry(true);
}

// Does not return to the caller: the exception unwinds the host stack to where the machine was
// started.
void SystemBios::bootstrap(Registers&) {
    // The bootstrap loader starts the system again without the power-on tests.
    throw MachineReset{.cold = false};
}

// The two tick functions leave the carry flag as it was; the clock functions use it to report
// success or refusal.
void SystemBios::time_of_day(Registers& registers) {
    switch (registers.ah()) {
    case time_service::read_ticks: return read_ticks(registers);
    case time_service::set_ticks: return set_ticks(registers);
    case time_service::read_clock_time: return read_clock_time(registers);
    case time_service::set_clock_time: return set_clock_time(registers);
    case time_service::read_clock_date: return read_clock_date(registers);
    case time_service::set_clock_date: return set_clock_date(registers);
    default:
        board_.report_unsupported(service_name(bios_interrupt::time_of_day, registers.ah()));
        registers.set_carry(true);
        return;
    }
}

void SystemBios::read_ticks(Registers& registers) {
    Memory& memory = board_.memory;
    const std::uint32_t ticks = memory.read32(data_area(bda::timer_ticks));
    // The count is split across CX:DX: 12345h gives CX = 0001h and DX = 2345h.
    registers.cx = std::uint16_t(ticks >> 16);
    registers.dx = std::uint16_t(ticks);
    // Reading the flag clears it: whoever reads it first learns that midnight has passed.
    registers.set_al(memory.read8(data_area(bda::timer_midnight_flag)));
    memory.write8(data_area(bda::timer_midnight_flag), 0);
}

// Takes CX:DX without a range check and drops a pending midnight mark, which belonged to the old
// count.
void SystemBios::set_ticks(Registers& registers) {
    board_.memory.write32(data_area(bda::timer_ticks),
                          (std::uint32_t(registers.cx) << 16) | registers.dx);
    board_.memory.write8(data_area(bda::timer_midnight_flag), 0);
}

void SystemBios::read_clock_time(Registers& registers) {
    const TimeOfDay time = real_time_clock_.now().time;
    registers.set_ch(to_bcd(time.hours));
    registers.set_cl(to_bcd(time.minutes));
    registers.set_dh(to_bcd(time.seconds));
    registers.set_dl(0); // no daylight saving
    registers.set_carry(false);
}

void SystemBios::set_clock_time(Registers& registers) {
    const auto hours = from_bcd(registers.ch());
    const auto minutes = from_bcd(registers.cl());
    const auto seconds = from_bcd(registers.dh());
    // The tests ask whether each value was decoded, not whether it is nonzero, so 00:00:00 passes.
    // They also guard the dereferences, and set_time then judges the ranges: 25h decodes to 25 but
    // is no hour.
    const bool set = hours && minutes && seconds &&
                     real_time_clock_.set_time(TimeOfDay{*hours, *minutes, *seconds});
    registers.set_carry(!set);
}

// The year is split because a BCD byte holds two digits: 1994 gives CH = 19h and CL = 94h.
void SystemBios::read_clock_date(Registers& registers) {
    const CalendarDate date = real_time_clock_.now().date;
    registers.set_ch(to_bcd(date.year / years_per_century));
    registers.set_cl(to_bcd(date.year % years_per_century));
    registers.set_dh(to_bcd(date.month));
    registers.set_dl(to_bcd(date.day));
    registers.set_carry(false);
}

void SystemBios::set_clock_date(Registers& registers) {
    const auto century = from_bcd(registers.ch());
    const auto year = from_bcd(registers.cl());
    const auto month = from_bcd(registers.dh());
    const auto day = from_bcd(registers.dl());
    // Century 19h and year 94h join to 19 * 100 + 94 = 1994. A digit that fails to decode, or a
    // date that does not exist, sets carry and leaves the clock unchanged.
    const bool set =
        century && year && month && day &&
        real_time_clock_.set_date(CalendarDate{*century * years_per_century + *year, *month, *day});
    registers.set_carry(!set);
}

// Goes by the model byte alone; the configured processor has no say.
bool SystemBios::is_at_class() const {
    return std::ranges::find(at_class_models, board_.config.model_byte) != at_class_models.end();
}

} // namespace pc
