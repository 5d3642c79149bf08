// The DOS path resolver, through the calls that take paths: the input holds two paths, one a
// line. Drive C:'s folder holds files, a folder, links inside and out, a hard link to a file
// outside and a FIFO; nothing outside it may change, whatever DOS is asked.
#include "fuzz_support.hpp"
#include "guest/registers.hpp"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t dos_interrupt = 0x21;
namespace function {
constexpr std::uint8_t make_folder = 0x39;
constexpr std::uint8_t remove_folder = 0x3A;
constexpr std::uint8_t change_folder = 0x3B;
constexpr std::uint8_t create = 0x3C;
constexpr std::uint8_t open = 0x3D;
constexpr std::uint8_t close = 0x3E;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t write = 0x40;
constexpr std::uint8_t remove = 0x41;
constexpr std::uint8_t attributes = 0x43;
constexpr std::uint8_t find_first = 0x4E;
constexpr std::uint8_t rename = 0x56;
constexpr std::uint8_t create_new = 0x5B;
} // namespace function
constexpr std::uint8_t read_write = 0x02;
constexpr std::uint16_t every_attribute = 0x37;
// Where the paths and the data go: well inside the program's own memory.
constexpr std::uint16_t first_path_paragraphs = 0x100;
constexpr std::uint16_t second_path_paragraphs = 0x110;
constexpr std::uint16_t data_paragraphs = 0x120;
constexpr std::size_t longest_path = 200;
constexpr std::uint16_t data_bytes = 16;

constexpr std::string_view secret_text = "outside every drive";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void make_drive_tree(const fs::path& scratch) {
    const fs::path c = scratch / "c";
    fs::create_directories(c / "DIR");
    fs::create_directories(scratch / "outside");
    std::ofstream(c / "DIR" / "FILE.TXT") << "in a folder";
    std::ofstream(c / "KEEP.TXT") << "kept";
    std::ofstream(scratch / "outside" / "SECRET.TXT") << secret_text;
    std::ofstream(scratch / "outside" / "SHARED.TXT") << secret_text;
    fs::create_hard_link(scratch / "outside" / "SHARED.TXT", c / "HARD.TXT");
    fs::create_symlink(scratch / "outside" / "SECRET.TXT", c / "OUT.TXT");
    fs::create_directory_symlink(scratch / "outside", c / "OUTDIR");
    fs::create_symlink(c / "KEEP.TXT", c / "INLINK.TXT");
    fs::create_directory_symlink(c / "DIR", c / "LINKDIR");
    ::mkfifo((c / "PIPE.TXT").c_str(), 0600);
}

void require_untouched(const fs::path& scratch) {
    std::size_t outside_entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch / "outside")) {
        ++outside_entries;
    }
    const bool untouched = outside_entries == 2 &&
                           contents(scratch / "outside" / "SECRET.TXT") == secret_text &&
                           contents(scratch / "outside" / "SHARED.TXT") == secret_text;
    if (!untouched) {
        __builtin_trap(); // DOS changed a file outside drive C:'s folder
    }
}

class PathCalls {
  public:
    PathCalls(guest::ProgramContext& context, std::string_view first, std::string_view second)
        : context_(context), first_(place(first_path_paragraphs, first)),
          second_(place(second_path_paragraphs, second)) {}

    void run_all() {
        call(function::attributes, first_);
        call(function::find_first, first_, every_attribute);
        read_and_close(call(function::open, first_));
        call(function::change_folder, first_);
        call(function::make_folder, first_);
        write_and_close(call(function::create, first_));
        write_and_close(call(function::create_new, second_));
        write_and_close(call(function::open, second_, 0, read_write));
        rename(first_, second_);
        call(function::remove, second_);
        call(function::remove, first_);
        call(function::remove_folder, first_);
    }

  private:
    guest::FarPtr place(std::uint16_t paragraphs, std::string_view path) {
        const guest::FarPtr at{std::uint16_t(context_.psp_segment() + paragraphs), 0};
        context_.cpu().write_asciiz(at, path.substr(0, longest_path));
        return at;
    }

    // The handle or other result in AX, nothing when DOS refused.
    std::optional<std::uint16_t> call(std::uint8_t number, guest::FarPtr path, std::uint16_t cx = 0,
                                      std::uint8_t al = 0) {
        guest::Registers registers;
        registers.set_ah(number);
        registers.set_al(al);
        registers.cx = cx;
        registers.ds = path.segment;
        registers.dx = path.offset;
        context_.cpu().interrupt(dos_interrupt, registers);
        return registers.carry() ? std::nullopt : std::optional(registers.ax);
    }

    void rename(guest::FarPtr from, guest::FarPtr to) {
        guest::Registers registers;
        registers.set_ah(function::rename);
        registers.ds = from.segment;
        registers.dx = from.offset;
        registers.es = to.segment;
        registers.di = to.offset;
        context_.cpu().interrupt(dos_interrupt, registers);
    }

    void transfer_and_close(std::optional<std::uint16_t> handle, std::uint8_t direction) {
        if (!handle) {
            return;
        }
        guest::Registers registers;
        registers.set_ah(direction);
        registers.bx = *handle;
        registers.cx = data_bytes;
        registers.ds = std::uint16_t(context_.psp_segment() + data_paragraphs);
        registers.dx = 0;
        context_.cpu().interrupt(dos_interrupt, registers);
        guest::Registers closing;
        closing.set_ah(function::close);
        closing.bx = *handle;
        context_.cpu().interrupt(dos_interrupt, closing);
    }
    void read_and_close(std::optional<std::uint16_t> handle) {
        transfer_and_close(handle, function::read);
    }
    void write_and_close(std::optional<std::uint16_t> handle) {
        transfer_and_close(handle, function::write);
    }

    guest::ProgramContext& context_;
    guest::FarPtr first_;
    guest::FarPtr second_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text_of(data, size);
    const std::size_t line_end = std::min(input.find('\n'), input.size());
    const std::string first(input.substr(0, line_end));
    const std::string second(input.substr(std::min(line_end + 1, input.size())));
    const fuzz::ScratchFolder scratch;
    make_drive_tree(scratch.path());
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('C', scratch.path() / "c"));
    options.machine.current_drive = 'C';
    fuzz::run(options, {}, std::make_unique<fuzz::ProgramOf>([&](guest::ProgramContext& context) {
                  PathCalls(context, first, second).run_all();
                  return std::uint8_t(0);
              }),
              "C:\\PATHS.EXE");
    require_untouched(scratch.path());
    return 0;
}
