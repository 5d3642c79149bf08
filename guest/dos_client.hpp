#pragma once
// DOS for programs that work in texts and host buffers (the command interpreter, the module
// archives): the calls of guest::Dos with their operands moved through a work area of the
// program's own, which it takes from DOS.
#include "guest/dos_calls.hpp"
#include "guest/program.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace guest {

struct FoundFile {
    std::string name; // as DOS shows it, e.g. "WENKME.EXE"
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    bool is_directory() const { return (attributes & file_attribute::directory) != 0; }
};

enum class OpenMode : std::uint8_t { read = 0x00, write = 0x01, read_write = 0x02 };

class DosClient {
  public:
    // Shrinks the program's own memory block to what it needs and takes a work area for
    // buffers from DOS. Without one the client still works for calls that need no buffer.
    explicit DosClient(ProgramContext& context);
    ~DosClient();
    DosClient(const DosClient&) = delete;
    DosClient& operator=(const DosClient&) = delete;

    // Console.
    void write(std::string_view text);
    void write_line(std::string_view text);
    // One line on the standard error (handle 2; the screen, and the host's error output), cut
    // to what one write carries.
    void write_error_line(std::string_view text);
    std::uint8_t read_key(); // function 08h: no echo, Ctrl-C checked

    // Function 30h: major and minor version.
    std::pair<std::uint8_t, std::uint8_t> version();

    // Drives and folders. Drive numbers: 0 = A.
    std::uint8_t current_drive();
    // Function 0Eh then 19h: false when DOS did not take the drive.
    bool select_drive(std::uint8_t drive);
    DosResult change_folder(std::string_view path);
    DosResult make_folder(std::string_view path);
    DosResult remove_folder(std::string_view path);
    // "WENK\\SUB" for drive (1 = A, 0 = the current one), without a leading backslash.
    std::optional<std::string> current_folder(std::uint8_t drive_number);
    std::optional<DiskSpace> disk_space(std::uint8_t drive_number);
    // The volume label of drive (1 = A, 0 = current), through an extended FCB search.
    std::optional<std::string> volume_label(std::uint8_t drive_number);

    // Files.
    DosResult open(std::string_view path, OpenMode mode);
    DosResult create(std::string_view path, std::uint8_t attributes = 0);
    DosResult close(std::uint16_t handle);
    // Reads up to into.size() bytes; value is the count read.
    DosResult read(std::uint16_t handle, std::span<std::uint8_t> into);
    DosResult write(std::uint16_t handle, std::span<const std::uint8_t> from);
    DosResult remove(std::string_view path);
    DosResult attributes(std::string_view path);
    DosResult get_file_time(std::uint16_t handle, std::uint16_t& time, std::uint16_t& date);
    DosResult set_file_time(std::uint16_t handle, std::uint16_t time, std::uint16_t date);
    // Every entry matching the pattern with the given search attributes, in DOS's order.
    std::vector<FoundFile> find(std::string_view pattern, std::uint8_t search_attributes);

    // Programs.
    DosResult execute(std::string_view program_path, std::string_view command_tail);
    // The exit code of the program that ended last (function 4Dh, AL).
    std::uint8_t exit_code();
    std::optional<std::string> environment(std::string_view name);

    static constexpr std::size_t transfer_size = 0xF000;

  private:
    DosResult call(Registers& registers) { return dos_.call(registers); }
    // Points the disk transfer area at the client's own, where searches leave what they find.
    void use_own_transfer_area();
    FarPtr put_string(std::uint16_t offset, std::string_view text);
    FoundFile read_found_file();

    ProgramContext& context_;
    Processor& cpu_;
    Dos dos_;
    std::uint16_t work_segment_ = 0;
};

} // namespace guest
