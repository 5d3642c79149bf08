// What unpacking a module archive costs on the emulated machine against the host's own tools:
// the archive program run through the command interpreter, as the installer runs it, writing
// every file through DOS, against bsdtar (deflate) and Info-ZIP's unzip (PKZIP 1.x implode)
// unpacking the same archive into a host folder. Each iteration unpacks into an empty folder.
//
// The deflated archives fill a 1.44 MB diskette; the implode archive is the one real PKZIP 1.10
// sample (about 42 KB, EDIT.ZIP and four others), unpacked as it is. A host command's figure
// includes starting its process; "process start" shows what that alone costs.
//
// Option: --shared=DIR, the folder holding archives/pkzip110-implode.zip (default: the
// "shared" folder beside the source tree, found from this program's path).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"
#include "bench/floppy_archives.hpp"
#include "dos_programs/archive/extract.hpp"
#include "dos_programs/shell/command_interpreter.hpp"
#include "pc/machine/machine.hpp"
#include "tools/host_folder_sink.hpp"

#include <fstream>
#include <memory>
#include <optional>

namespace {

constexpr const char* implode_sample = "archives/pkzip110-implode.zip";
constexpr const char* interpreter_path = "C:\\COMMAND.COM";
constexpr std::uint64_t archive_seed = 1;

enum class HostTool { bsdtar, unzip };

struct Sample {
    std::string name;                        // of the benchmarks
    std::string program;                     // the archive's name on drive A:, without ".EXE"
    std::optional<bench::Contents> contents; // none: the implode sample
    HostTool tool;
};

// The archives as the disk in drive A:, each made the first time a benchmark needs it.
class Disk {
  public:
    explicit Disk(bench::fs::path shared) : shared_(std::move(shared)) {}

    const bench::fs::path& folder() const { return folder_.path(); }
    bench::fs::path archive(const Sample& sample) const {
        const bench::fs::path path = folder() / (sample.program + ".EXE");
        if (!bench::fs::exists(path)) {
            make(sample, path);
        }
        return path;
    }

  private:
    void make(const Sample& sample, const bench::fs::path& path) const {
        if (!sample.contents) {
            bench::fs::copy_file(shared_ / implode_sample, path);
            return;
        }
        const std::vector<std::uint8_t> bytes =
            bench::archive_of_size(*sample.contents, bench::floppy_bytes, archive_seed);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    bench::fs::path shared_;
    bench::TempFolder folder_{"unpack-bench-disk"};
};

pc::MachineConfig machine_with(const bench::fs::path& drive_a, const bench::fs::path& drive_c) {
    pc::MachineConfig config;
    pc::DriveSpec a;
    a.letter = 'A';
    a.host_folder = drive_a;
    pc::DriveSpec c;
    c.letter = 'C';
    c.host_folder = drive_c;
    config.drives = {a, c};
    return config;
}

void emulated_unpack(benchmark::State& state, Disk& disk, const Sample& sample) {
    const bench::TempFolder target("unpack-bench-c");
    const std::int64_t archive_bytes = std::int64_t(bench::fs::file_size(disk.archive(sample)));
    pc::Machine machine(machine_with(disk.folder(), target.path()));
    const std::string tail = " /C A:" + sample.program + " -O";
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        machine.run(std::make_unique<pc::CommandInterpreter>(), interpreter_path, tail);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * archive_bytes);
    state.SetLabel(std::to_string(archive_bytes) + " bytes packed, " +
                   std::to_string(bench::folder_bytes(target.path())) + " unpacked");
}

// The extractor alone, on the host, without the machine: how much of the emulated figure is
// the unpacking itself.
void direct_unpack(benchmark::State& state, Disk& disk, const Sample& sample) {
    const bench::TempFolder target("unpack-bench-direct");
    const bench::fs::path archive = disk.archive(sample);
    const std::int64_t archive_bytes = std::int64_t(bench::fs::file_size(archive));
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        tools::HostFolderSink sink(target.path());
        pc::archive::extract(archive, sink, pc::archive::Overwrite::always);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * archive_bytes);
}

std::vector<std::string> host_command(const Sample& sample, const bench::fs::path& archive,
                                      const bench::fs::path& target) {
    switch (sample.tool) {
    case HostTool::bsdtar: return {"bsdtar", "-xf", archive.string(), "-C", target.string()};
    case HostTool::unzip: return {"unzip", "-o", "-qq", archive.string(), "-d", target.string()};
    }
    return {};
}

void host_unpack(benchmark::State& state, Disk& disk, const Sample& sample) {
    const bench::TempFolder target("unpack-bench-host");
    const bench::fs::path archive = disk.archive(sample);
    const std::int64_t archive_bytes = std::int64_t(bench::fs::file_size(archive));
    const std::vector<std::string> command = host_command(sample, archive, target.path());
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        if (bench::run_process(command) != 0) {
            state.SkipWithError((command[0] + " failed").c_str());
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * archive_bytes);
}

void process_start(benchmark::State& state) {
    for (auto _ : state) {
        bench::run_process({"true"});
    }
}

bench::fs::path default_shared_folder() {
    // build/<program> beside the source tree's folder, which sits beside "shared".
    return bench::fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
           "shared";
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<Sample> samples = {
        {"deflate-text", "WENKIE", bench::Contents::text, HostTool::bsdtar},
        {"deflate-random", "WENKPE", bench::Contents::random, HostTool::bsdtar},
        {"deflate-mixed", "WENKAE", bench::Contents::mixed, HostTool::bsdtar},
        {"implode", "WENKVE", std::nullopt, HostTool::unzip},
    };
    const std::optional<std::string> shared = bench::take_option(argc, argv, "--shared");
    Disk disk(shared ? bench::fs::path(*shared) : default_shared_folder());
    const auto register_benchmarks = [&disk, &samples] {
        for (const Sample& sample : samples) {
            benchmark::RegisterBenchmark(
                ("Emulated/" + sample.name).c_str(),
                bench::reporting_failures([&disk, &sample](benchmark::State& state) {
                    emulated_unpack(state, disk, sample);
                }))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("Direct/" + sample.name).c_str(),
                bench::reporting_failures([&disk, &sample](benchmark::State& state) {
                    direct_unpack(state, disk, sample);
                }))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("Host/" + sample.name).c_str(),
                bench::reporting_failures([&disk, &sample](benchmark::State& state) {
                    host_unpack(state, disk, sample);
                }))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("ProcessStart", bench::reporting_failures(process_start))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    using Goal = bench::Comparison::Goal;
    std::vector<bench::Comparison> comparisons;
    for (const Sample& sample : samples) {
        const bool deflate = sample.tool == HostTool::bsdtar;
        // Implode's extractor runs unzip itself, so its margin is DOS's side alone.
        comparisons.push_back({sample.name + " vs " + (deflate ? "bsdtar" : "unzip"),
                               "Emulated/" + sample.name, "Host/" + sample.name,
                               Goal::ratio_at_most, deflate ? 1.3 : 1.2});
    }
    for (const Sample& sample : samples) {
        comparisons.push_back({sample.name + ": extractor alone vs emulated",
                               "Direct/" + sample.name, "Emulated/" + sample.name});
    }
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}
