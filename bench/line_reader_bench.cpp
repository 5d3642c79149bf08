// The menu library's line reader against the host: FREADLINE line after line over a 64 MB text
// of 80-character CR LF lines, and FLOCATE for a text near the end of a 256 MB file. Each call
// goes through the call context as the run time makes it, on the default machine with drive
// C: a temporary folder; FREADLINE makes one INT 21h 3Fh a byte, FLOCATE reads 4 KiB blocks.
// References: the host reading the same lines with getline(3), and grep -F -b -m1 (a whole
// process) finding the same text.
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"
#include "menu/menu_library.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/runtime.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr std::uint64_t text_bytes = 64ull << 20;
constexpr std::uint64_t search_bytes = 256ull << 20;
constexpr std::size_t line_bytes = 80; // with its CR LF
constexpr std::uint64_t needle_from_end = 1000;
constexpr const char* needle = "WENK-NEEDLE-4711";
constexpr const char* text_file = "TEXT.TXT";
constexpr const char* search_file = "SEARCH.TXT";

// The line every line of the files is, but for the needle's.
std::string text_line() {
    std::string line;
    for (std::size_t i = 0; i + 2 < line_bytes; ++i) {
        line.push_back(char('a' + (i * 7) % 26));
    }
    return line + "\r\n";
}

// The files, made the first time a benchmark needs them.
class TextFiles {
  public:
    const bench::fs::path& folder() {
        if (!folder_) {
            folder_ = std::make_unique<bench::TempFolder>("line-reader-bench");
            write(*folder_ / text_file, text_bytes, false);
            write(*folder_ / search_file, search_bytes, true);
        }
        return folder_->path();
    }

  private:
    static void write(const bench::fs::path& path, std::uint64_t bytes, bool with_needle) {
        const std::string line = text_line();
        std::string block;
        while (block.size() + line.size() <= 1 << 16) {
            block += line;
        }
        std::ofstream file(path, std::ios::binary);
        const std::uint64_t needle_at = bytes - needle_from_end;
        for (std::uint64_t written = 0; written < bytes;) {
            std::string chunk = block.substr(
                0, std::size_t(std::min<std::uint64_t>(block.size(), bytes - written)));
            if (with_needle && needle_at >= written && needle_at < written + chunk.size()) {
                chunk.replace(std::size_t(needle_at - written), std::strlen(needle), needle);
            }
            file.write(chunk.data(), std::streamsize(chunk.size()));
            written += chunk.size();
        }
        if (!file) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

    std::unique_ptr<bench::TempFolder> folder_;
};

// The menu library started by the run time inside the program, its functions called by name.
class LibraryCalls {
  public:
    explicit LibraryCalls(guest::ProgramContext& context)
        : library_(context, menulib::SnowFreeOutput::no), runtime_(context, library_.terminal()) {
        runtime_.start_up(library_);
    }

    runtime::Value call(std::string_view name, std::vector<runtime::Value> arguments) {
        runtime::CallContext call(runtime_, std::move(arguments));
        (*runtime_.symbols().lookup(name))(call);
        call.complete();
        return call.take_result();
    }
    runtime::Value open(const char* name) {
        const runtime::Value handle =
            call("FOPEN", {runtime::Value::character(std::string("C:\\") + name),
                           runtime::Value::integer(0)});
        if (handle.as_numeric().value < 0) {
            throw std::runtime_error(std::string("FOPEN cannot open ") + name);
        }
        return handle;
    }

  private:
    menu::MenuLibrary library_;
    runtime::Runtime runtime_;
};

void on_machine(TextFiles& files, const std::function<void(LibraryCalls&)>& body) {
    pc::MachineConfig config;
    config.mouse = false;
    pc::DriveSpec drive_c;
    drive_c.letter = 'C';
    drive_c.host_folder = files.folder();
    config.drives = {drive_c};
    pc::Machine machine(config);
    machine.run(std::make_unique<bench::FunctionProgram>([&](guest::ProgramContext& context) {
                    LibraryCalls calls(context);
                    body(calls);
                }),
                "C:\\WENKMENU.EXE", "");
}

void emulated_lines(benchmark::State& state, TextFiles& files) {
    on_machine(files, [&](LibraryCalls& calls) {
        const runtime::Value handle = calls.open(text_file);
        for (auto _ : state) {
            if (calls.call("FREADLINE", {handle}).as_character().empty()) {
                calls.call("FTOP", {handle});
            }
        }
    });
    state.SetBytesProcessed(std::int64_t(state.iterations() * line_bytes));
}

void host_lines(benchmark::State& state, TextFiles& files) {
    std::FILE* file = std::fopen((files.folder() / text_file).c_str(), "rb");
    if (!file) {
        state.SkipWithError("cannot open the text");
        return;
    }
    char* line = nullptr;
    std::size_t capacity = 0;
    for (auto _ : state) {
        if (getline(&line, &capacity, file) < 0) {
            std::rewind(file);
        }
        benchmark::DoNotOptimize(line);
    }
    std::free(line);
    std::fclose(file);
    state.SetBytesProcessed(std::int64_t(state.iterations() * line_bytes));
}

void emulated_search(benchmark::State& state, TextFiles& files) {
    on_machine(files, [&](LibraryCalls& calls) {
        const runtime::Value handle = calls.open(search_file);
        const runtime::Value text = runtime::Value::character(needle);
        for (auto _ : state) {
            calls.call("FTOP", {handle});
            if (calls.call("FLOCATE", {handle, text}).as_numeric().value < 0) {
                throw std::runtime_error("FLOCATE did not find the text");
            }
        }
    });
    state.SetBytesProcessed(std::int64_t(state.iterations() * search_bytes));
}

void host_search(benchmark::State& state, TextFiles& files) {
    const std::string path = (files.folder() / search_file).string();
    for (auto _ : state) {
        if (bench::run_process({"grep", "-F", "-b", "-m1", needle, path}) != 0) {
            throw std::runtime_error("grep did not find the text");
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * search_bytes));
}

} // namespace

int main(int argc, char** argv) {
    TextFiles files;
    const auto register_benchmarks = [&files] {
        const auto with_files = [&files](void (*body)(benchmark::State&, TextFiles&)) {
            return bench::reporting_failures(
                [&files, body](benchmark::State& state) { body(state, files); });
        };
        benchmark::RegisterBenchmark("FreadlineLines", with_files(emulated_lines));
        benchmark::RegisterBenchmark("HostGetline", with_files(host_lines));
        // grep's time is a whole process's, most of it in the child: real time for both.
        benchmark::RegisterBenchmark("FlocateNearTheEnd", with_files(emulated_search))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("GrepNearTheEnd", with_files(host_search))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> comparisons = {
        {"FREADLINE, 80-byte lines", "FreadlineLines", "HostGetline", Goal::throughput_at_least,
         30e6},
        {"FLOCATE near the end of 256 MB", "FlocateNearTheEnd", "GrepNearTheEnd",
         Goal::ratio_at_most, 1.5},
    };
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}
