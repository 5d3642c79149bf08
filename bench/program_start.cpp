// What starting the programs costs, as a user starts them: `setup --help`, and `WENKMENU
// --headless` running a one-line script, each a process, against a process that does nothing
// (`true`). Most of a start is the dynamic loader's: the shared libraries the programs link, and
// their own. The sound's libraries are not among them: the terminal loads those when it opens.
// Option: --programs=DIR, where setup and WENKMENU are (default: beside this program).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"

#include <fstream>

namespace {

constexpr const char* one_line_script = "? \"Hello\"\n";

void start_each_time(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (bench::run_process(command) != 0) {
            const std::string error = command.front() + " did not end with exit status 0";
            state.SkipWithError(error.c_str());
            return;
        }
    }
}

void register_start(const std::string& name, std::vector<std::string> command) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 bench::reporting_failures([command](benchmark::State& state) {
                                     start_each_time(state, command);
                                 }))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> programs_option = bench::take_option(argc, argv, "--programs");
    const bench::fs::path programs =
        programs_option ? bench::fs::path(*programs_option) : bench::beside_this_program("");
    for (const char* program : {"setup", "WENKMENU"}) {
        if (!bench::fs::exists(programs / program)) {
            std::fprintf(stderr, "program_start: no %s in %s (give --programs=DIR)\n", program,
                         programs.c_str());
            return 1;
        }
    }
    const bench::TempFolder folder("program-start-bench");
    const bench::fs::path script = folder / "hello.prg";
    std::ofstream(script) << one_line_script;
    const auto register_benchmarks = [&] {
        register_start("SetupHelp", {(programs / "setup").string(), "--help"});
        register_start("WenkmenuOneLine",
                       {(programs / "WENKMENU").string(), "--headless", script.string()});
        register_start("ProcessStart", {"true"});
    };
    const std::vector<bench::Comparison> comparisons = {
        {"setup --help vs a process doing nothing", "SetupHelp", "ProcessStart"},
        {"WENKMENU, one line, vs the same", "WenkmenuOneLine", "ProcessStart"},
    };
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}
