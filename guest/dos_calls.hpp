#pragma once
// DOS's services as a program calls them: each function once, registers in and out through
// interrupt 21h, every operand (a path, a buffer, a parameter block) in the program's own
// memory. What comes back with carry set is the error code; nothing else is interpreted here.
#include "guest/dos.hpp"
#include "guest/interrupts.hpp"
#include "guest/processor.hpp"

#include <cstdint>

namespace guest {

// What a DOS call gave: a value (AX), or the error code that came back with carry.
struct DosResult {
    std::uint16_t value = 0;
    std::uint16_t error = 0;
    bool ok() const { return error == 0; }
};

struct DosVersionNumber {
    std::uint8_t major = 0; // AL: 0 under DOS 1, which lacks the function
    std::uint8_t minor = 0;
};

// Function 36h: AX is FFFFh for a drive DOS does not have.
struct DiskSpace {
    std::uint16_t sectors_per_cluster = 0;
    std::uint16_t free_clusters = 0;
    std::uint16_t bytes_per_sector = 0;
    std::uint16_t total_clusters = 0;
    bool valid() const { return sectors_per_cluster != dos_value::invalid_drive; }
    std::uint64_t free_bytes() const {
        return std::uint64_t(sectors_per_cluster) * bytes_per_sector * free_clusters;
    }
};

enum class SeekFrom : std::uint8_t { start = 0, current = 1, end = 2 };

struct SeekResult {
    std::uint32_t position = 0; // from the start of the file
    std::uint16_t error = 0;
    bool ok() const { return error == 0; }
};

class Dos {
  public:
    explicit Dos(Processor& cpu) : cpu_(cpu) {}

    Processor& cpu() { return cpu_; }

    // INT 21h with the registers as given; carry set gives the error in AX (never 0).
    DosResult call(Registers& registers) {
        cpu_.interrupt(interrupt_number::dos, registers);
        return result_of(registers);
    }
    DosResult call(std::uint8_t function) {
        Registers registers;
        registers.set_ah(function);
        return call(registers);
    }

    // Files by handle.
    DosResult open(FarPtr path, std::uint8_t access_mode) {
        Registers registers = with_pointer(dos_function::open_file, path);
        registers.set_al(access_mode);
        return call(registers);
    }
    DosResult create(FarPtr path, std::uint16_t attributes = file_attribute::normal) {
        return create_by(dos_function::create_file, path, attributes);
    }
    // Fails when a file of the name exists, rather than emptying it.
    DosResult create_new(FarPtr path, std::uint16_t attributes = file_attribute::normal) {
        return create_by(dos_function::create_new_file, path, attributes);
    }
    DosResult close(std::uint16_t handle) {
        Registers registers = with_handle(dos_function::close_file, handle);
        return call(registers);
    }
    // The count moved in `value`: fewer than asked at the end of the file or on a full disk.
    DosResult read(std::uint16_t handle, FarPtr buffer, std::uint16_t count) {
        return transfer(dos_function::read_file, handle, buffer, count);
    }
    DosResult write(std::uint16_t handle, FarPtr buffer, std::uint16_t count) {
        return transfer(dos_function::write_file, handle, buffer, count);
    }
    SeekResult seek(std::uint16_t handle, std::int32_t distance, SeekFrom from) {
        const auto bits = std::uint32_t(distance);
        Registers registers = with_handle(dos_function::move_file_pointer, handle);
        registers.set_al(std::uint8_t(from));
        registers.cx = std::uint16_t(bits >> 16);
        registers.dx = std::uint16_t(bits);
        const DosResult result = call(registers);
        if (!result.ok()) {
            return {0, result.error};
        }
        return {(std::uint32_t(registers.dx) << 16) | registers.ax, 0};
    }

    // Function 5Ch: a region of the file locked against every other open of it (SHARE), or
    // a region locked before unlocked, exactly as it was locked.
    enum class RegionLock : std::uint8_t { lock = 0x00, unlock = 0x01 };
    DosResult lock_region(std::uint16_t handle, std::uint32_t start, std::uint32_t length,
                          RegionLock action) {
        Registers registers = with_handle(dos_function::lock_region, handle);
        registers.set_al(std::uint8_t(action));
        registers.cx = std::uint16_t(start >> 16);
        registers.dx = std::uint16_t(start);
        registers.si = std::uint16_t(length >> 16);
        registers.di = std::uint16_t(length);
        return call(registers);
    }

    // Files and folders by name.
    DosResult remove(FarPtr path) {
        Registers registers = with_pointer(dos_function::delete_file, path);
        return call(registers);
    }
    DosResult rename(FarPtr from, FarPtr to) {
        Registers registers = with_pointer(dos_function::rename_file, from);
        registers.es = to.segment;
        registers.di = to.offset;
        return call(registers);
    }
    DosResult make_directory(FarPtr path) {
        Registers registers = with_pointer(dos_function::make_directory, path);
        return call(registers);
    }

    // Interrupt vectors.
    FarPtr get_vector(std::uint8_t number) {
        Registers registers;
        registers.set_ah(dos_function::get_vector);
        registers.set_al(number);
        call(registers);
        return FarPtr{registers.es, registers.bx};
    }
    void set_vector(std::uint8_t number, FarPtr routine) {
        Registers registers = with_pointer(dos_function::set_vector, routine);
        registers.set_al(number);
        call(registers);
    }

    // The system.
    DosVersionNumber version() {
        Registers registers;
        registers.set_ah(dos_function::get_version);
        call(registers);
        return {registers.al(), registers.ah()};
    }
    // Drive 0 is the current one, 1 is A:.
    DiskSpace free_space(std::uint8_t drive_number) {
        Registers registers;
        registers.set_ah(dos_function::free_space);
        registers.set_dl(drive_number);
        call(registers);
        return DiskSpace{registers.ax, registers.bx, registers.cx, registers.dx};
    }
    DosResult resize_memory(std::uint16_t segment, std::uint16_t paragraphs) {
        Registers registers;
        registers.set_ah(dos_function::resize_memory);
        registers.es = segment;
        registers.bx = paragraphs;
        return call(registers);
    }
    // The segment of the block in `value`.
    DosResult allocate_memory(std::uint16_t paragraphs) {
        Registers registers;
        registers.set_ah(dos_function::allocate_memory);
        registers.bx = paragraphs;
        return call(registers);
    }
    DosResult free_memory(std::uint16_t segment) {
        Registers registers;
        registers.set_ah(dos_function::free_memory);
        registers.es = segment;
        return call(registers);
    }
    // Function 4Bh 00h: runs the program and returns when it has ended.
    DosResult execute(FarPtr program_path, FarPtr parameter_block) {
        Registers registers = with_pointer(dos_function::execute, program_path);
        registers.set_al(dos_value::execute_load_and_run);
        registers.es = parameter_block.segment;
        registers.bx = parameter_block.offset;
        return call(registers);
    }
    void set_transfer_area(FarPtr area) {
        Registers registers = with_pointer(dos_function::set_transfer_area, area);
        call(registers);
    }

    // Drives, folders and the volume label, as the library's disk functions ask for them.
    // Functions 0Eh and 19h count drives from 0 (A:); 47h and the FCB from 1, 0 the current one.
    // Function 0Eh: AL is the number of drive letters; whether the drive was taken, 19h tells.
    std::uint8_t select_disk(std::uint8_t drive) {
        Registers registers;
        registers.set_ah(dos_function::select_disk);
        registers.set_dl(drive);
        call(registers);
        return registers.al();
    }
    std::uint8_t current_disk() {
        Registers registers;
        registers.set_ah(dos_function::current_disk);
        call(registers);
        return registers.al();
    }
    DosResult change_directory(FarPtr path) {
        Registers registers = with_pointer(dos_function::change_directory, path);
        return call(registers);
    }
    DosResult remove_directory(FarPtr path) {
        Registers registers = with_pointer(dos_function::remove_directory, path);
        return call(registers);
    }
    // The path of the drive's current folder, without drive and leading backslash, as a
    // zero-terminated text of up to 64 bytes at `buffer`.
    DosResult current_directory(std::uint8_t drive_number, FarPtr buffer) {
        Registers registers;
        registers.set_ah(dos_function::current_directory);
        registers.set_dl(drive_number);
        registers.ds = buffer.segment;
        registers.si = buffer.offset;
        return call(registers);
    }
    FarPtr transfer_area() {
        Registers registers;
        registers.set_ah(dos_function::get_transfer_area);
        call(registers);
        return FarPtr{registers.es, registers.bx};
    }
    // Function 11h: AL 00h with the entry found in the transfer area, FFh when none is.
    std::uint8_t find_first_fcb(FarPtr block) {
        Registers registers = with_pointer(dos_function::find_first_fcb, block);
        call(registers);
        return registers.al();
    }
    // Function 59h (DOS 3 and later): the code of the last call that failed.
    std::uint16_t extended_error() {
        Registers registers;
        registers.set_ah(dos_function::extended_error);
        registers.bx = dos_value::extended_error_version;
        call(registers);
        return registers.ax;
    }
    // Interrupt 25h with the sector number and count in registers (disks below 32 MB). It
    // reports its own errors, without the critical-error handler: carry set, AH the BIOS
    // status and AL the DOS error.
    DosResult absolute_read(std::uint8_t drive, FarPtr buffer, std::uint16_t first_sector,
                            std::uint16_t count) {
        Registers registers;
        registers.set_al(drive);
        registers.cx = count;
        registers.dx = first_sector;
        registers.ds = buffer.segment;
        registers.bx = buffer.offset;
        cpu_.interrupt(interrupt_number::absolute_disk_read, registers);
        return result_of(registers);
    }

    // The date and the time: true when DOS accepted them (AL 0).
    bool set_date(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
        Registers registers;
        registers.set_ah(dos_function::set_date);
        registers.cx = year;
        registers.set_dh(month);
        registers.set_dl(day);
        call(registers);
        return registers.al() == dos_value::date_time_accepted;
    }
    bool set_time(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                  std::uint8_t hundredths) {
        Registers registers;
        registers.set_ah(dos_function::set_time);
        registers.set_ch(hours);
        registers.set_cl(minutes);
        registers.set_dh(seconds);
        registers.set_dl(hundredths);
        call(registers);
        return registers.al() == dos_value::date_time_accepted;
    }
    // The largest block DOS could give, in paragraphs: what it answers in BX to a request that
    // no DOS can grant.
    std::uint16_t largest_free_block() {
        Registers registers;
        registers.set_ah(dos_function::allocate_memory);
        registers.bx = dos_value::largest_request;
        call(registers);
        return registers.bx;
    }

  private:
    DosResult create_by(std::uint8_t function, FarPtr path, std::uint16_t attributes) {
        Registers registers = with_pointer(function, path);
        registers.cx = attributes;
        return call(registers);
    }
    static DosResult result_of(const Registers& registers) {
        if (registers.carry()) {
            return {0, registers.ax == 0 ? dos_error::invalid_function : registers.ax};
        }
        return {registers.ax, 0};
    }
    static Registers with_pointer(std::uint8_t function, FarPtr at) {
        Registers registers;
        registers.set_ah(function);
        registers.ds = at.segment;
        registers.dx = at.offset;
        return registers;
    }
    static Registers with_handle(std::uint8_t function, std::uint16_t handle) {
        Registers registers;
        registers.set_ah(function);
        registers.bx = handle;
        return registers;
    }
    DosResult transfer(std::uint8_t function, std::uint16_t handle, FarPtr buffer,
                       std::uint16_t count) {
        Registers registers = with_pointer(function, buffer);
        registers.bx = handle;
        registers.cx = count;
        return call(registers);
    }

    Processor& cpu_;
};

} // namespace guest
