#pragma once
// The system BIOS of an AT-class machine, as the power-on self test leaves it and as its
// services answer (IBM PC/AT Technical Reference, BIOS listing; Ralf Brown's interrupt list):
//
// - the interrupt vector table: vectors 00h-1Eh and 70h-77h point at a service or at the
//   BIOS's dummy IRET; 1Fh and 20h-6Fh, 78h-FFh stay zero, as on the real machine before DOS
//   and drivers load (so INT 33h is zero without a mouse driver, and 67h names no manager);
// - the BIOS data area: serial and printer port addresses, the equipment word, the memory size,
//   the timer tick count and midnight flag from the time of day the machine starts at, and the
//   reset flag; the model byte at F000:FFFE;
// - INT 08h (timer tick), 11h (equipment), 12h (memory size), 15h (system services, on an AT:
//   4Fh, the keyboard intercept, which lets every key through; 88h, extended memory size; C0h,
//   the configuration table; other functions and machines answer carry set, AH 86h), 19h
//   (bootstrap: restarts the machine), 1Ah (time of day: tick count and the AT's real-time
//   clock), and INT 1Ch, the user tick, at the dummy IRET.
//
// Equipment word, bits 4-5 (initial video mode): 11b for a monochrome display (MDA, or an EGA
// or VGA on a monochrome monitor) and 10b (80x25 colour) for every colour one, EGA and VGA
// included: the AT BIOS sets them from its CMOS setup, and EGA/VGA BIOSes keep them in step with
// the mode, so 00b is not what programs see on those machines.
#include "pc/bios/real_time_clock.hpp"
#include "pc/board/board.hpp"

namespace pc {

namespace bios_interrupt {
inline constexpr std::uint8_t timer_tick = 0x08;
inline constexpr std::uint8_t equipment = 0x11;
inline constexpr std::uint8_t memory_size = 0x12;
inline constexpr std::uint8_t system_services = 0x15;
inline constexpr std::uint8_t bootstrap = 0x19;
inline constexpr std::uint8_t time_of_day = 0x1A;
inline constexpr std::uint8_t user_timer_tick = 0x1C;
} // namespace bios_interrupt

namespace system_service {
inline constexpr std::uint8_t keyboard_intercept = 0x4F;
inline constexpr std::uint8_t extended_memory_size = 0x88;
inline constexpr std::uint8_t configuration = 0xC0;
// AH with the carry flag set: the function is not supported.
inline constexpr std::uint8_t not_supported = 0x86;
} // namespace system_service

namespace time_service {
inline constexpr std::uint8_t read_ticks = 0x00;
inline constexpr std::uint8_t set_ticks = 0x01;
inline constexpr std::uint8_t read_clock_time = 0x02;
inline constexpr std::uint8_t set_clock_time = 0x03;
inline constexpr std::uint8_t read_clock_date = 0x04;
inline constexpr std::uint8_t set_clock_date = 0x05;
} // namespace time_service

namespace equipment_bit {
inline constexpr std::uint16_t floppy_drives_installed = 0x0001;
inline constexpr int video_mode_shift = 4; // bits 4-5
inline constexpr std::uint16_t colour_80_columns = 0b10;
inline constexpr std::uint16_t monochrome_80_columns = 0b11;
inline constexpr int extra_floppy_drives_shift = 6; // bits 6-7: drives - 1
inline constexpr int serial_ports_shift = 9;        // bits 9-11
inline constexpr int printer_ports_shift = 14;      // bits 14-15
} // namespace equipment_bit

class SystemBios {
  public:
    explicit SystemBios(Board& board);

    // What the power-on self test finds installed, as INT 11h reports it.
    static std::uint16_t equipment_word(const MachineConfig& config);
    // The tick count at 0040:006C for a time of day.
    static std::uint32_t ticks_at(const TimeOfDay& time);

  private:
    void fill_vector_table();
    void fill_data_area();
    void install_services();

    void timer_tick(Registers& registers);
    void equipment(Registers& registers);
    void memory_size(Registers& registers);
    void system_services(Registers& registers);
    void keyboard_intercept(Registers& registers);
    void extended_memory_size(Registers& registers);
    void configuration(Registers& registers);
    void not_supported(Registers& registers);
    void write_configuration_table();
    void bootstrap(Registers& registers);
    void time_of_day(Registers& registers);

    void read_ticks(Registers& registers);
    void set_ticks(Registers& registers);
    void read_clock_time(Registers& registers);
    void set_clock_time(Registers& registers);
    void read_clock_date(Registers& registers);
    void set_clock_date(Registers& registers);

    bool is_at_class() const;

    Board& board_;
    RealTimeClock real_time_clock_;
};

} // namespace pc
