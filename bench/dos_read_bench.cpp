// What reading a file through DOS costs against reading it straight from the host: one-byte
// reads, as a line reader makes them, and 4 KiB reads, as a loader or a copier makes them, over
// a 100 MB file on drive C:. Each emulated read is a program's INT 21h function 3Fh on the
// default machine, with the clock and interrupt delivery working; each host read is a read(2).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"
#include "pc/machine/machine.hpp"

#include <array>
#include <fstream>
#include <memory>

namespace {

constexpr std::uint64_t file_bytes = 100'000'000;
constexpr const char* host_file_name = "BIG.DAT";
constexpr const char* dos_file_path = "C:\\BIG.DAT";
constexpr const char* program_path = "C:\\READER.EXE";
constexpr std::uint16_t small_read = 1;
constexpr std::uint16_t large_read = 4096;

constexpr std::uint8_t dos_interrupt = 0x21;
namespace dos_function {
constexpr std::uint8_t open = 0x3D;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t seek = 0x42;
} // namespace dos_function
constexpr std::uint8_t open_for_reading = 0x00;
constexpr std::uint8_t seek_from_start = 0x00;

// The program's data: memory after its prefix and code area, which it owns.
constexpr std::uint16_t data_paragraphs_after_prefix = 0x50;
constexpr std::uint16_t path_offset = 0x0000;
constexpr std::uint16_t buffer_offset = 0x0100;

// The 100 MB file in a folder of its own, made the first time a benchmark needs it.
class BigFile {
  public:
    const bench::fs::path& folder() {
        if (!folder_) {
            folder_ = std::make_unique<bench::TempFolder>("dos-read-bench");
            write(*folder_ / host_file_name);
        }
        return folder_->path();
    }

  private:
    static void write(const bench::fs::path& path) {
        std::array<char, 1 << 16> block;
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = char('A' + i % 26);
        }
        std::ofstream file(path, std::ios::binary);
        for (std::uint64_t written = 0; written < file_bytes; written += block.size()) {
            file.write(block.data(), std::streamsize(std::min<std::uint64_t>(
                                         block.size(), file_bytes - written)));
        }
        if (!file) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

    std::unique_ptr<bench::TempFolder> folder_;
};

// The file opened through DOS by the running program, read as a program reads it.
class DosReader {
  public:
    explicit DosReader(guest::ProgramContext& context)
        : cpu_(pc::machine_cpu(context.cpu())),
          data_segment_(std::uint16_t(context.psp_segment() + data_paragraphs_after_prefix)) {
        cpu_.memory().write_asciiz(pc::FarPtr{data_segment_, path_offset}, dos_file_path);
        pc::Registers registers;
        registers.set_ah(dos_function::open);
        registers.set_al(open_for_reading);
        registers.ds = data_segment_;
        registers.dx = path_offset;
        cpu_.interrupt(dos_interrupt, registers);
        if (registers.carry()) {
            throw std::runtime_error("DOS cannot open the file");
        }
        handle_ = registers.ax;
    }

    // Reads `count` bytes into the program's buffer, going back to the start at the end.
    void read(std::uint16_t count) {
        pc::Registers registers;
        registers.set_ah(dos_function::read);
        registers.bx = handle_;
        registers.cx = count;
        registers.ds = data_segment_;
        registers.dx = buffer_offset;
        cpu_.interrupt(dos_interrupt, registers);
        if (registers.ax < count) {
            rewind();
        }
    }

  private:
    void rewind() {
        pc::Registers registers;
        registers.set_ah(dos_function::seek);
        registers.set_al(seek_from_start);
        registers.bx = handle_;
        cpu_.interrupt(dos_interrupt, registers);
    }

    pc::Cpu& cpu_;
    std::uint16_t data_segment_;
    std::uint16_t handle_ = 0;
};

void dos_reads(benchmark::State& state, BigFile& file, std::uint16_t size) {
    pc::MachineConfig config;
    config.mouse = false;
    pc::DriveSpec drive_c;
    drive_c.letter = 'C';
    drive_c.host_folder = file.folder();
    config.drives = {drive_c};
    pc::Machine machine(config);
    machine.run(std::make_unique<bench::FunctionProgram>([&](guest::ProgramContext& context) {
                    DosReader reader(context);
                    for (auto _ : state) {
                        reader.read(size);
                    }
                }),
                program_path, "");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

void host_reads(benchmark::State& state, BigFile& file, std::uint16_t size) {
    const bench::fs::path path = file.folder() / host_file_name;
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::array<char, large_read> buffer;
    for (auto _ : state) {
        if (::read(descriptor, buffer.data(), size) < size) {
            lseek(descriptor, 0, SEEK_SET);
        }
        benchmark::DoNotOptimize(buffer);
    }
    close(descriptor);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

} // namespace

int main(int argc, char** argv) {
    BigFile file;
    const auto register_benchmarks = [&file] {
        const struct {
            const char* dos;
            const char* host;
            std::uint16_t size;
        } sizes[] = {
            {"DosRead/1", "HostRead/1", small_read},
            {"DosRead/4096", "HostRead/4096", large_read},
        };
        for (const auto& each : sizes) {
            const std::uint16_t size = each.size;
            benchmark::RegisterBenchmark(
                each.dos, bench::reporting_failures([&file, size](benchmark::State& state) {
                    dos_reads(state, file, size);
                }));
            benchmark::RegisterBenchmark(
                each.host, bench::reporting_failures([&file, size](benchmark::State& state) {
                    host_reads(state, file, size);
                }));
        }
    };
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> comparisons = {
        {"INT 21h 3Fh, 1 byte a read", "DosRead/1", "HostRead/1", Goal::throughput_at_least, 60e6},
        {"INT 21h 3Fh, 4 KiB a read", "DosRead/4096", "HostRead/4096", Goal::ratio_at_most, 1.5},
    };
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}
