/*
 * Answers the installer's questions about drives, files, DOS and the processor by calling
 * interrupts, reading the BIOS data area or running instructions on the guest processor. Paths and
 * the sector buffer live in the data area passed to the constructor, since DOS takes them by guest
 * address. Failures come back as ordinary results. The class number from processor_class is what
 * speed_measurement takes to choose its loop.
 */
#include "setup/services.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "setup/platform.hpp"
#include "setup/screen_wipe.hpp"

#include <array>

namespace setup {

namespace {
constexpr std::uint8_t drive_letter_mask = 0x1F;
constexpr std::uint16_t flags_probe_value = 0x7000; // IOPL and NT: writable from the 80386 on
constexpr std::uint16_t stuck_flag_bits = 0x7000;
constexpr std::uint16_t all_ones = 0xFFFF;
constexpr std::uint8_t beyond_five_bit_shift = 33; // the 80186 masks it to 1
constexpr std::uint16_t rounding_half = 50;
constexpr std::uint16_t rounding_divisor = 100;
constexpr std::uint16_t first_sector = 0;
constexpr std::uint16_t one_sector = 1;

// Class 1 to 4: AAM instructions per pass and the constant K matched to them.
constexpr std::array<SpeedLoop, 4> speed_loops{{
    {2, 21588},
    {7, 17459},
    {10, 19936},
    {20, 41524},
}};
} // namespace

// The mask drops the case of a letter: 'C' (43h) and 'c' (63h) both give 3.
std::uint8_t dos_drive_number(std::string_view drive) {
    return drive.empty() ? 0 : std::uint8_t(std::uint8_t(drive.front()) & drive_letter_mask);
}

// With 21588 and 18 ticks the quotient is 1199, plus 50 is 1249, and the factor is 12. With 41524
// and a single tick the result would be 415, so it is held at 255. The first test also keeps zero
// ticks from reaching the division.
std::uint16_t speed_factor_from(std::uint16_t constant, std::uint16_t elapsed_ticks) {
    if (elapsed_ticks == 0 || constant <= elapsed_ticks) {
        return 0;
    }
    const unsigned factor = (constant / elapsed_ticks + rounding_half) / rounding_divisor;
    return std::uint16_t(factor > highest_speed_factor ? highest_speed_factor : factor);
}

Services::Services(guest::Processor& cpu, const DataArea& data)
    : cpu_(cpu), dos_(cpu), data_(data) {}

std::uint16_t Services::bios_word(std::uint16_t offset) {
    return cpu_.peek16(guest::memory_map::bios_data_segment, offset);
}

std::uint8_t Services::bios_byte(std::uint16_t offset) {
    return cpu_.peek8(guest::memory_map::bios_data_segment, offset);
}

// Tries to read the first sector of a floppy drive and sorts the outcome. Drives beyond the
// installed floppies are turned away before the read.
Readiness Services::readiness_test(std::string_view drive) {
    guest::Registers registers;
    cpu_.interrupt(interrupt_number::equipment_list, registers);
    const std::uint16_t equipment = registers.ax;
    if ((equipment & equipment::floppy_drives_installed) == 0 || drive.empty()) {
        return Readiness::other_failure;
    }
    // The equipment word stores the number of floppy drives less one, so a field of 1 means two
    // drives.
    const int floppy_drives =
        ((equipment >> equipment::floppy_count_shift) & equipment::floppy_count_mask) + 1;
    // Interrupt 25h counts drives from 0 for A, one below the numbers of dos_drive_number: "B:"
    // gives 2 and then index 1, which needs two drives installed.
    const int drive_index = int(dos_drive_number(drive)) - 1;
    if (drive_index >= floppy_drives) {
        return Readiness::other_failure;
    }
    guest::Registers read;
    read.set_al(std::uint8_t(drive_index));
    read.cx = one_sector;
    read.dx = first_sector;
    read.ds = data_.sector.segment;
    read.bx = data_.sector.offset;
    cpu_.interrupt(interrupt_number::absolute_disk_read, read);
    if (!read.carry()) {
        return Readiness::ready;
    }
    if (read.ax == absolute_read_status::address_mark_not_found) {
        return Readiness::unreadable;
    }
    if ((read.ah() & absolute_read_status::bios_time_out_bit) != 0) {
        return Readiness::not_ready;
    }
    return Readiness::other_failure;
}

std::uint16_t Services::speed_measurement(int processor_class) {
    cpu_.sti(); // the tick count must keep running through the loop
    if (processor_class < 1 || processor_class > int(speed_loops.size())) {
        return 0;
    }
    const SpeedLoop& loop = speed_loops[std::size_t(processor_class - 1)];
    const std::uint16_t start = bios_word(guest::bda::timer_ticks);
    cpu_.run_ascii_adjust_loop(speed_loop_passes, loop.adjusts_per_pass);
    // The cast back to 16 bits keeps the difference right when the counter wraps during the loop:
    // from FFFEh to 0003h is 5 ticks.
    const auto elapsed = std::uint16_t(bios_word(guest::bda::timer_ticks) - start);
    return speed_factor_from(loop.constant, elapsed);
}

// An empty drive string asks about the current drive, as DOS takes number 0 to mean that.
std::int32_t Services::free_space(std::string_view drive) {
    const guest::DiskSpace space = dos_.free_space(dos_drive_number(drive));
    if (!space.valid()) {
        return -1;
    }
    // Sectors per cluster x bytes per sector x available clusters, low 32 bits, read as signed.
    const std::uint32_t bytes =
        std::uint32_t(space.sectors_per_cluster) * space.bytes_per_sector * space.free_clusters;
    return std::int32_t(bytes);
}

// Deny-none lets other programs go on using the file while it is open. A DOS from before the
// sharing modes gets the plain read-only mode.
std::uint8_t Services::open_mode_for_reading() {
    return dos_.version().major < dos_value::sharing_modes_from_major
               ? dos_value::open_read_only
               : dos_value::open_read_only_deny_none;
}

// Tests by opening the file for reading, so any reason DOS has for refusing the open counts as
// false, not just a missing file.
bool Services::file_test(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    // The limit is one less than the buffer, which leaves room for the closing zero byte.
    copy_asciiz(cpu_, data_.file_test_path, path, DataArea::file_test_path_size - 1);
    const guest::DosResult opened = dos_.open(data_.file_test_path, open_mode_for_reading());
    if (!opened.ok()) {
        return false;
    }
    // An open file holds one of the few DOS handles, so it is given back at once.
    dos_.close(opened.value);
    return true;
}

// The geometry is read afresh on each call, so the wipe follows the video mode in force at that
// moment.
void Services::screen_wipe(std::uint8_t attribute) {
    const std::uint16_t controller = bios_word(guest::bda::crtc_port);
    const WipeGeometry geometry{controller, bios_byte(guest::bda::video_columns),
                                bios_word(guest::bda::video_regen_size)};
    ScreenWipe(cpu_, geometry).run(attribute);
}

DosVersion Services::dos_version() {
    const guest::DosVersionNumber version = dos_.version();
    if (version.major == 0) {
        return {1, 0}; // DOS 1 has no version function and leaves AL at 0
    }
    return {std::int16_t(version.major), std::int16_t(version.minor)};
}

bool Services::make_directory(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    copy_asciiz(cpu_, data_.directory_path, path, DataArea::directory_path_size - 1);
    return dos_.make_directory(data_.directory_path).ok();
}

// Gives 1 for the 8086, 2 for the 80186, 3 for the 80286 and 4 for the 80386 and later. The stack
// test must come before the flags test: an 8086 reads bits 12 to 15 of the flags as ones and would
// pass for class 4.
int Services::processor_class() {
    // The 8086 and 80186 push SP after decrementing it, so the value popped differs.
    if (cpu_.push_and_pop_stack_pointer() != cpu_.stack_pointer()) {
        // The 80186 masks the count to 5 bits and shifts once, carrying a one out.
        return cpu_.shift_left(all_ones, beyond_five_bit_shift).carry ? 2 : 1;
    }
    // The 80286 in real mode keeps bits 12 to 14 of the flags clear.
    const std::uint16_t flags = cpu_.load_and_read_flags(flags_probe_value);
    return (flags & stuck_flag_bits) == 0 ? 3 : 4;
}

} // namespace setup
