// The DOS path resolver, through the calls that take paths (and the file control blocks, with
// the names function 29h parses from them): the input holds two paths, one a line. Drive C:'s
// folder holds files, a folder, links inside and out, a hard link to a file outside and a FIFO;
// nothing outside it may change, whatever DOS is asked.
#include "fuzz_support.hpp"
#include "guest/dos_calls.hpp"

#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

namespace function = guest::dos_function;
constexpr std::uint16_t every_attribute = 0x37;
// Where the paths and the data go: well inside the program's own memory.
constexpr std::uint16_t first_path_paragraphs = 0x100;
constexpr std::uint16_t second_path_paragraphs = 0x110;
constexpr std::uint16_t data_paragraphs = 0x120;
constexpr std::uint16_t fcb_paragraphs = 0x130;
constexpr std::uint16_t fcb_new_name = 0x10; // function 17h's new name, after the old one
constexpr std::uint8_t parse_name_function = 0x29;
constexpr std::uint8_t temporary_function = 0x5A;
constexpr std::uint8_t true_name_function = 0x60;
// Open, read, write, close; create, write, close; rename; delete; the size in records.
constexpr std::uint8_t fcb_functions[] = {0x0F, 0x14, 0x15, 0x10, 0x16,
                                          0x15, 0x10, 0x17, 0x13, 0x23};
constexpr std::size_t longest_path = 200;
constexpr std::uint16_t data_bytes = 16;

constexpr std::string_view secret_text = "outside every drive";

// The files are written before the links, since a hard link needs its target and every link needs
// the folder it goes into. HARD.TXT shares its contents with outside/SHARED.TXT, so writing to it
// in place would show up outside. A plain host open of the FIFO for reading would wait for a
// writer.
void make_drive_tree(const fuzz::ScratchFolder& scratch) {
    const fs::path c = scratch / "c";
    scratch.write("c/DIR/FILE.TXT", "in a folder");
    scratch.write("c/KEEP.TXT", "kept");
    scratch.write("outside/SECRET.TXT", secret_text);
    scratch.write("outside/SHARED.TXT", secret_text);
    fs::create_hard_link(scratch / "outside/SHARED.TXT", c / "HARD.TXT");
    fs::create_symlink(scratch / "outside/SECRET.TXT", c / "OUT.TXT");
    fs::create_directory_symlink(scratch / "outside", c / "OUTDIR");
    fs::create_symlink(c / "KEEP.TXT", c / "INLINK.TXT");
    fs::create_directory_symlink(c / "DIR", c / "LINKDIR");
    ::mkfifo((c / "PIPE.TXT").c_str(), 0600);
}

void require_untouched(const fuzz::ScratchFolder& scratch) {
    const auto outside_entries = std::distance(fs::directory_iterator(scratch / "outside"), {});
    // The count shows a file added or removed outside, the two reads show one whose contents
    // changed.
    const bool untouched = outside_entries == 2 &&
                           scratch.read("outside/SECRET.TXT") == secret_text &&
                           scratch.read("outside/SHARED.TXT") == secret_text;
    if (!untouched) {
        __builtin_trap(); // DOS changed a file outside drive C:'s folder
    }
}

class PathCalls {
  public:
    PathCalls(guest::ProgramContext& context, std::string_view first, std::string_view second)
        : dos_(context.cpu()), psp_(context.psp_segment()),
          first_(place(first_path_paragraphs, first)),
          second_(place(second_path_paragraphs, second)) {}

    void run_all() {
        by_path(function::file_attributes, first_);
        by_path(function::find_first, first_, every_attribute);
        read_and_close(dos_.open(first_, guest::dos_value::open_read_only));
        by_path(function::change_directory, first_);
        dos_.make_directory(first_);
        write_and_close(dos_.create(first_));
        write_and_close(dos_.create_new(second_));
        write_and_close(dos_.open(second_, guest::dos_value::open_read_write));
        dos_.rename(first_, second_);
        dos_.remove(second_);
        dos_.remove(first_);
        by_path(function::remove_directory, first_);
        names_and_control_blocks();
    }

  private:
    // Gives the path a segment of its own at offset 0, counted in 16-byte paragraphs from the PSP:
    // with the PSP at 1000h the first path lies at 1100:0000. Longer paths are cut, so that they
    // cannot run into the next area.
    guest::FarPtr place(std::uint16_t paragraphs, std::string_view path) {
        const guest::FarPtr at{std::uint16_t(psp_ + paragraphs), 0};
        dos_.cpu().write_asciiz(at, path.substr(0, longest_path));
        return at;
    }

    // The calls the client has no function for: the path in DS:DX, CX as given.
    void by_path(std::uint8_t number, guest::FarPtr path, std::uint16_t cx = 0) {
        guest::Registers registers;
        registers.set_ah(number);
        registers.cx = cx;
        registers.ds = path.segment;
        registers.dx = path.offset;
        dos_.call(registers);
    }

    // The name functions, and the file control blocks with names that 29h parsed from the paths.
    void names_and_control_blocks() {
        guest::Registers true_name;
        true_name.set_ah(true_name_function);
        true_name.ds = first_.segment;
        true_name.si = first_.offset;
        true_name.es = data().segment;
        true_name.di = data().offset;
        dos_.call(true_name);
        guest::Registers temporary;
        temporary.set_ah(temporary_function);
        temporary.ds = second_.segment;
        temporary.dx = second_.offset;
        if (const guest::DosResult made = dos_.call(temporary); made.ok()) {
            dos_.close(made.value);
        }
        const guest::FarPtr old_name = fcb(0);
        const guest::FarPtr new_name = fcb(fcb_new_name);
        parse(first_, old_name);
        parse(second_, new_name);
        for (const std::uint8_t number : fcb_functions) {
            guest::Registers call;
            call.set_ah(number);
            call.ds = old_name.segment;
            call.dx = old_name.offset;
            dos_.call(call);
        }
    }
    guest::FarPtr fcb(std::uint16_t offset) const {
        return {std::uint16_t(psp_ + fcb_paragraphs), offset};
    }
    void parse(guest::FarPtr text, guest::FarPtr into) {
        guest::Registers call;
        call.set_ah(parse_name_function);
        call.ds = text.segment;
        call.si = text.offset;
        call.es = into.segment;
        call.di = into.offset;
        dos_.call(call);
    }

    // Reads and writes share this buffer, so a write sends whatever bytes lie there at the time.
    guest::FarPtr data() const { return {std::uint16_t(psp_ + data_paragraphs), 0}; }
    void read_and_close(guest::DosResult opened) {
        // The value is used as a handle only when the open succeeded.
        if (opened.ok()) {
            dos_.read(opened.value, data(), data_bytes);
            dos_.close(opened.value);
        }
    }
    void write_and_close(guest::DosResult opened) {
        if (opened.ok()) {
            dos_.write(opened.value, data(), data_bytes);
            dos_.close(opened.value);
        }
    }

    // The order matters: members are initialised as declared, and place(), which sets the two
    // paths, already uses dos_ and psp_.
    guest::Dos dos_;
    std::uint16_t psp_;
    guest::FarPtr first_;
    guest::FarPtr second_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text_of(data, size);
    // Without a line end, find gives npos and the minimum makes the whole input the first path.
    const std::size_t line_end = std::min(input.find('\n'), input.size());
    const std::string first(input.substr(0, line_end));
    // The second path is all that follows, further line ends included. The minimum keeps substr
    // from throwing: for "AB" the start is 2, not 3, and the second path is empty.
    const std::string second(input.substr(std::min(line_end + 1, input.size())));
    const fuzz::ScratchFolder scratch;
    make_drive_tree(scratch);
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.drives.push_back(fuzz::drive_on('C', scratch.path() / "c"));
    options.machine.current_drive = 'C';
    // The lambda holds the paths by reference; they outlive the run, which ends before this
    // function returns.
    fuzz::run(options, {}, std::make_unique<fuzz::ProgramOf>([&](guest::ProgramContext& context) {
                  PathCalls(context, first, second).run_all();
                  return std::uint8_t(0);
              }),
              "C:\\PATHS.EXE");
    require_untouched(scratch);
    return 0;
}
