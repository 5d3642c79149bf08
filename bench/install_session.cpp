// What a whole headless installer session costs against the unpacking it does: `setup
// --headless` installing four suite disks, each filled to a 1.44 MB diskette with module
// archives of text-like, random and mixed data, against the extractor unpacking the same
// archives on the host, and against the same archives run through the command interpreter on
// one machine, and against bsdtar run once per archive as a process. The panels, the screen
// wipes, the tones and the key waits of the session run in emulated time, so headless they
// should cost next to nothing beside the unpacking: the goals are the session within 1.3 times
// the extractor alone and 1.3 times the archives through the shell, and at most 0.8 times bsdtar.
//
// The session is the real program, started as a process as a user starts it:
//   setup --headless --drive A=DISK1 --drive C=TARGET --keys "  x<disk:DISK2>x...<Esc>" c
// Option: --setup=PATH, the installer to run (default: "setup" beside this program).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"
#include "bench/floppy_archives.hpp"
#include "dos_programs/archive/extract.hpp"
#include "dos_programs/shell/command_interpreter.hpp"
#include "pc/dos/dos.hpp"
#include "pc/machine/machine.hpp"
#include "tools/host_folder_sink.hpp"

#include <fstream>
#include <optional>

namespace {

constexpr const char* interpreter_path = "C:\\COMMAND.COM";
// What a person does: past the two panels, then a key at the disk prompt for each disk.
constexpr const char* past_the_panels = "  ";
constexpr const char* scan_the_disk = "x";
constexpr const char* leave = "<Esc>";
constexpr const char* target_drive_word = "c";
// Bounds a session that went wrong: about an hour of emulated time.
constexpr const char* max_ticks = "65536";

struct ArchiveFile {
    std::string name; // on the disk, like "WENKME.EXE"
    bench::Contents contents;
    double share;                 // of the diskette
    std::vector<std::string> run; // how the installer's commands run it, like "A:WENKME -O"
};

struct SuiteDisk {
    std::string folder;
    std::vector<ArchiveFile> archives;
    std::vector<std::pair<std::string, std::string>> other_files; // name, contents
};

std::vector<SuiteDisk> suite_disks() {
    using bench::Contents;
    return {
        {"menu",
         {{"WENKME.EXE", Contents::text, 0.4, {"A:WENKME -O"}},
          {"WENKCK.EXE", Contents::random, 0.2, {"A:WENKCK -O"}},
          {"WENKSM.EXE", Contents::mixed, 0.2, {"A:WENKSM -O"}},
          {"WENKUE.EXE", Contents::mixed, 0.19, {"A:WENKUE -O"}}},
         {{"MENU.BAT", "CD \\WENK\r\nWENKMENU\r\n"}}},
        {"inventory", {{"WENKIE.EXE", Contents::text, 1.0, {"A:WENKIE"}}}, {}},
        {"pos", {{"WENKPE.EXE", Contents::random, 1.0, {"A:WENKPE"}}}, {}},
        {"receivable", {{"WENKAE.EXE", Contents::mixed, 1.0, {"A:WENKAE"}}}, {}},
    };
}

// The disks as host folders, made once, and the figures of what they hold.
class Suite {
  public:
    explicit Suite(std::vector<SuiteDisk> disks) : disks_(std::move(disks)) {
        std::uint64_t seed = 1;
        for (const SuiteDisk& disk : disks_) {
            const bench::fs::path folder = folder_.path() / disk.folder;
            bench::fs::create_directories(folder);
            for (const ArchiveFile& archive : disk.archives) {
                // Members named after the archive ("MEDAT001.DAT"), as archives that share a
                // module folder hold files of their own.
                const auto bytes = bench::archive_of_size(
                    archive.contents, std::size_t(archive.share * bench::floppy_bytes), seed++,
                    archive.name.substr(4, 2) + "DAT");
                write(folder / archive.name, {bytes.begin(), bytes.end()});
            }
            for (const auto& [name, contents] : disk.other_files) {
                write(folder / name, contents);
            }
        }
    }

    const std::vector<SuiteDisk>& disks() const { return disks_; }
    bench::fs::path folder(const SuiteDisk& disk) const { return folder_.path() / disk.folder; }

    std::string keys() const {
        std::string keys = past_the_panels;
        for (std::size_t i = 0; i < disks_.size(); ++i) {
            if (i > 0) {
                keys += "<disk:" + folder(disks_[i]).string() + ">";
            }
            keys += scan_the_disk;
        }
        return keys + leave;
    }

    std::int64_t archive_bytes() const {
        std::int64_t total = 0;
        for (const SuiteDisk& disk : disks_) {
            for (const ArchiveFile& archive : disk.archives) {
                total += std::int64_t(bench::fs::file_size(folder(disk) / archive.name));
            }
        }
        return total;
    }

  private:
    static void write(const bench::fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::vector<SuiteDisk> disks_;
    bench::TempFolder folder_{"install-bench-disks"};
};

// How the disks take their time in a session.
enum class DiskTime { period, fast };

std::vector<std::string> session_command(const bench::fs::path& setup, const Suite& suite,
                                         const bench::fs::path& target, std::string keys,
                                         DiskTime disk_time) {
    std::vector<std::string> command = {
        setup.string(),   "--headless",
        "--max-ticks",    max_ticks,
        "--drive",        "A=" + suite.folder(suite.disks().front()).string(),
        "--drive",        "C=" + target.string(),
        "--keys",         std::move(keys),
        target_drive_word};
    if (disk_time == DiskTime::fast) {
        command.insert(command.begin() + 1, "--fast-disks");
    }
    return command;
}

// Runs the session each iteration into an empty C:, and checks once that it installed at least
// what the extractor unpacks.
void whole_session(benchmark::State& state, const bench::fs::path& setup, const Suite& suite,
                   std::string keys, std::uintmax_t least_output,
                   DiskTime disk_time = DiskTime::period) {
    const bench::TempFolder target("install-bench-c");
    const std::vector<std::string> command =
        session_command(setup, suite, target.path(), keys, disk_time);
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        if (bench::run_process(command) != 0) {
            state.SkipWithError("setup did not end with exit code 0");
            return;
        }
    }
    const std::uintmax_t installed = bench::folder_bytes(target.path());
    if (installed < least_output) {
        state.SkipWithError("the session installed less than the archives hold");
        return;
    }
    state.SetLabel(std::to_string(installed) + " bytes installed");
}

// Calls `unpack` with the host path of each archive of the suite, in order, while it says to
// go on.
template <typename Unpack> void for_each_archive(const Suite& suite, Unpack unpack) {
    for (const SuiteDisk& disk : suite.disks()) {
        for (const ArchiveFile& archive : disk.archives) {
            if (!unpack(suite.folder(disk) / archive.name)) {
                return;
            }
        }
    }
}

// The extractor alone, every archive of the suite into one host folder.
std::uintmax_t unpack_on_host(const Suite& suite, const bench::fs::path& target) {
    for_each_archive(suite, [&](const bench::fs::path& archive) {
        tools::HostFolderSink sink(target);
        pc::archive::extract(archive, sink, pc::archive::Overwrite::always);
        return true;
    });
    return bench::folder_bytes(target);
}

void extractor_alone(benchmark::State& state, const Suite& suite) {
    const bench::TempFolder target("install-bench-host");
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        unpack_on_host(suite, target.path());
    }
    state.SetLabel(std::to_string(suite.archive_bytes()) + " bytes of archives, " +
                   std::to_string(bench::folder_bytes(target.path())) + " unpacked");
}

// bsdtar started once for each archive of the suite, every one into one host folder.
void bsdtar_per_archive(benchmark::State& state, const Suite& suite) {
    const bench::TempFolder target("install-bench-bsdtar");
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        bool unpacked = true;
        for_each_archive(suite, [&](const bench::fs::path& archive) {
            unpacked = bench::run_process(
                           {"bsdtar", "-xf", archive.string(), "-C", target.path().string()}) == 0;
            return unpacked;
        });
        if (!unpacked) {
            state.SkipWithError("bsdtar failed (is libarchive-tools installed?)");
            return;
        }
    }
}

// The archive commands of each disk through the command interpreter on one machine, with no
// installer around them.
void through_the_shell(benchmark::State& state, const Suite& suite) {
    const bench::TempFolder target("install-bench-shell");
    pc::MachineConfig config;
    pc::DriveSpec a;
    a.letter = 'A';
    a.host_folder = suite.folder(suite.disks().front());
    pc::DriveSpec c;
    c.letter = 'C';
    c.host_folder = target.path();
    config.drives = {a, c};
    pc::Machine machine(config);
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(target.path());
        state.ResumeTiming();
        for (const SuiteDisk& disk : suite.disks()) {
            machine.dos().insert_disk('A', suite.folder(disk));
            for (const ArchiveFile& archive : disk.archives) {
                for (const std::string& command : archive.run) {
                    machine.run(std::make_unique<pc::CommandInterpreter>(), interpreter_path,
                                " /C " + command);
                }
            }
        }
    }
}

} // namespace

int run(int argc, char** argv) {
    const std::optional<std::string> setup_option = bench::take_option(argc, argv, "--setup");
    const bench::fs::path setup =
        setup_option ? bench::fs::path(*setup_option) : bench::beside_this_program("setup");
    if (!bench::fs::exists(setup)) {
        std::fprintf(stderr, "install_session: no installer at %s (give --setup=PATH)\n",
                     setup.c_str());
        return 1;
    }
    const Suite suite(suite_disks());
    const auto register_benchmarks = [&] {
        const bench::TempFolder probe("install-bench-probe");
        const std::uintmax_t unpacked = unpack_on_host(suite, probe.path());
        benchmark::RegisterBenchmark(
            "Session", bench::reporting_failures([&, unpacked](benchmark::State& state) {
                whole_session(state, setup, suite, suite.keys(), unpacked);
            }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The drives' and the unpacker's time is computed: it should cost next to no host time.
        benchmark::RegisterBenchmark(
            "SessionFastDisks", bench::reporting_failures([&, unpacked](benchmark::State& state) {
                whole_session(state, setup, suite, suite.keys(), unpacked, DiskTime::fast);
            }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("ExtractorAlone",
                                     bench::reporting_failures([&](benchmark::State& state) {
                                         extractor_alone(state, suite);
                                     }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("ThroughTheShell",
                                     bench::reporting_failures([&](benchmark::State& state) {
                                         through_the_shell(state, suite);
                                     }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BsdtarPerArchive",
                                     bench::reporting_failures([&](benchmark::State& state) {
                                         bsdtar_per_archive(state, suite);
                                     }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            "SessionInstallingNothing", bench::reporting_failures([&](benchmark::State& state) {
                whole_session(state, setup, suite, std::string(past_the_panels) + leave, 0);
            }))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> comparisons = {
        {"session vs extractor alone", "Session", "ExtractorAlone", Goal::ratio_at_most, 1.3},
        {"session vs bsdtar per archive", "Session", "BsdtarPerArchive", Goal::ratio_at_most, 0.8},
        {"session vs archives through the shell", "Session", "ThroughTheShell", Goal::ratio_at_most,
         1.3},
        {"session vs the same with --fast-disks", "Session", "SessionFastDisks",
         Goal::ratio_at_most, 1.1},
        {"session installing nothing", "SessionInstallingNothing", ""},
    };
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) { // the disks could not be made
        std::fprintf(stderr, "install_session: %s\n", error.what());
        return 1;
    }
}
