#pragma once
// The handle functions of interrupt 21h: create, open, close, read, write, move the pointer,
// duplicate, date and time, handle count, commit, extended open, and the device control of
// function 44h; and the handle work of starting and ending programs (inheriting, closing).
#include "pc/dos/dos_context.hpp"

#include <memory>
#include <span>
#include <vector>

namespace pc::dos {

enum class WhenExists { truncate, fail };

class FileServices {
  public:
    explicit FileServices(DosContext& context);

    void create(Registers& registers);           // 3Ch
    void open(Registers& registers);             // 3Dh
    void close(Registers& registers);            // 3Eh
    void read(Registers& registers);             // 3Fh
    void write(Registers& registers);            // 40h
    void seek(Registers& registers);             // 42h
    void device_control(Registers& registers);   // 44h
    void duplicate(Registers& registers);        // 45h
    void force_duplicate(Registers& registers);  // 46h
    void file_time(Registers& registers);        // 57h
    void create_new(Registers& registers);       // 5Bh
    void lock_region(Registers& registers);      // 5Ch
    void set_handle_count(Registers& registers); // 67h
    void commit(Registers& registers);           // 68h, 6Ah
    void extended_open(Registers& registers);    // 6Ch

    // The system file table entries of AUX, CON and PRN, opened when DOS starts; their
    // handles 0 to 4 (CON three times, AUX, PRN) go into a prefix by install_standard_handles.
    void open_standard_devices();
    void install_standard_handles(std::uint16_t psp);
    // A child gets the parent's first 20 handles, except those opened not to be inherited.
    void inherit_handles(std::uint16_t parent, std::uint16_t child);
    void close_all(std::uint16_t psp);

    // A whole file by path, for loading a program; the bytes stay until the next call.
    Expected<std::span<const std::uint8_t>> read_file(const Location& location);

    // Handle numbers of the current program.
    Expected<std::uint16_t> open_path(std::string_view text, std::uint8_t mode);
    Expected<std::uint16_t> create_path(std::string_view text, std::uint16_t attributes,
                                        WhenExists when_exists);

  private:
    // Inlined into the handle calls: a line reader makes one for every byte.
    [[gnu::always_inline]] OpenFile* file_of(std::uint16_t handle);
    Expected<std::uint16_t> install(OpenFile file);
    Expected<std::uint16_t> open_device(drives::CharacterDevice device, std::uint8_t mode,
                                        std::string name);
    Expected<std::uint16_t> open_entry(const Location& location, std::uint8_t mode);
    Expected<std::uint16_t> create_at(const Location& location, std::uint16_t attributes,
                                      WhenExists when_exists);
    // A file's bytes, and what tells it apart where it is not one that only the emulation holds.
    struct Body {
        std::shared_ptr<drives::FileBody> bytes;
        std::optional<drives::FileIdentity> identity;
    };
    Expected<Body> open_body(const Location& location, bool writable);
    void release(std::uint8_t index);
    [[gnu::noinline]] void read_in_full(Registers& registers, OpenFile* file);
    void copy_to_program(FarPtr buffer, std::span<const std::uint8_t> bytes);
    std::uint16_t read_file_data(OpenFile& file, FarPtr buffer, std::uint16_t count);
    std::uint16_t read_device(OpenFile& file, FarPtr buffer, std::uint16_t count);
    Expected<std::uint16_t> write_file_data(OpenFile& file, FarPtr buffer, std::uint16_t count);
    // A program's buffer as the host write takes it: in place where it is one run of memory.
    std::span<const std::uint8_t> bytes_at(FarPtr buffer, std::size_t count);
    Expected<std::uint16_t> write_device(OpenFile& file, FarPtr buffer, std::uint16_t count);
    void tell_error_output(std::uint16_t count);
    // The time the drive's timing model gives what DOS moves.
    void wait_for_transfer(OpenFile& file, std::uint64_t position, std::uint64_t bytes);
    void wait_for_directory_update(drives::Drive& drive);
    void wait_for_drive(std::uint64_t nanoseconds);
    std::uint64_t now_ns() const;
    Expected<std::uint16_t> set_length(OpenFile& file);
    DiskAccess require_file_disk(const OpenFile& file, Operation operation);
    std::uint16_t device_information(const OpenFile& file) const;
    std::optional<OpenFile> make_device_entry(drives::CharacterDevice device, std::uint8_t mode,
                                              std::string name) const;

    DosContext& context_;
    // Every handle call finds its file through these: held here, a load nearer than the
    // context's.
    const DosState& state_;
    Memory& memory_;
    FileTable& files_;
    std::vector<std::uint8_t> transfer_;
    std::unique_ptr<std::uint8_t[]> program_image_;
    std::size_t program_image_size_ = 0;
    bool timed_drives_;
};

} // namespace pc::dos
