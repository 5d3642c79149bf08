// The run time's language against Lua 5.4, each case the same program run as a whole process:
// `WENKMENU --headless FILE.prg` and `lua5.4 FILE.lua` side by side (the Lua side is skipped
// when lua5.4 is not on PATH). Cases: a FOR loop of 10,000,000 `x := x + 1` on a LOCAL;
// 1,000,000 calls of a two-parameter function; a 100,000-element array built with AADD and
// summed with AEVAL; 200,000 concatenations of two 20-byte strings with a SUBSTR of each; a loop
// on a PRIVATE (against a Lua global). Then `WENKMENU --check` of a generated program of 10,000
// lines, and the peak memory of a program making 1,000,000 pairs of arrays that refer to each
// other.
// Option: --programs=DIR, where WENKMENU is (default: beside this program).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"

#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct LanguageCase {
    const char* name;
    const char* xbase;
    const char* lua;
    double goal; // at most this many times Lua's time
};

const LanguageCase cases[] = {
    {"Loop", "PROCEDURE Main\nLOCAL x := 0, i\nFOR i := 1 TO 10000000\nx := x + 1\nNEXT\n? x\n",
     "local x = 0\nfor i = 1, 10000000 do x = x + 1 end\nprint(x)\n", 2},
    {"Calls",
     "PROCEDURE Main\nLOCAL x := 0, i\nFOR i := 1 TO 1000000\nx := Sum(x, 1)\nNEXT\n? x\n"
     "FUNCTION Sum(a, b)\nRETURN a + b\n",
     "local function sum(a, b) return a + b end\nlocal x = 0\n"
     "for i = 1, 1000000 do x = sum(x, 1) end\nprint(x)\n",
     3},
    {"Array",
     "PROCEDURE Main\nLOCAL a := {}, i, total := 0\nFOR i := 1 TO 100000\nAADD(a, i)\nNEXT\n"
     "AEVAL(a, {|x| total := total + x})\n? total\n",
     "local a = {}\nfor i = 1, 100000 do a[#a + 1] = i end\nlocal total = 0\n"
     "for _, x in ipairs(a) do total = total + x end\nprint(total)\n",
     2},
    {"Strings",
     "PROCEDURE Main\nLOCAL a := REPLICATE('a', 20), b := REPLICATE('b', 20), s, t, i\n"
     "FOR i := 1 TO 200000\ns := a + b\nt := SUBSTR(s, 11, 20)\nNEXT\n? t\n",
     "local a = string.rep('a', 20)\nlocal b = string.rep('b', 20)\nlocal s, t\n"
     "for i = 1, 200000 do s = a .. b\nt = string.sub(s, 11, 30) end\nprint(t)\n",
     3},
    {"Private",
     "PROCEDURE Main\nPRIVATE x := 0\nLOCAL i\nFOR i := 1 TO 1000000\nx := x + 1\nNEXT\n? x\n",
     "x = 0\nfor i = 1, 1000000 do x = x + 1 end\nprint(x)\n", 5},
};

// A program of 10,000 lines: 588 procedures of 17 lines with loops, commands and calls.
std::string generated_program() {
    std::string text = "PROCEDURE Main\n  LOCAL i\n  FOR i := 1 TO 3\n    Work1(i)\n  NEXT\n"
                       "RETURN\n";
    for (int procedure = 1; procedure <= 588; ++procedure) {
        const std::string n = std::to_string(procedure);
        text += "\nFUNCTION Work" + n + "(n)\n  LOCAL total := 0, k\n";
        text += "  FOR k := 1 TO n\n    total += k * 2\n  NEXT\n";
        text += "  IF total > 100\n    ? 'big', total\n  ELSE\n    @ 1, 2 SAY STR(total)\n"
                "  ENDIF\n";
        text += "  DO WHILE total > 0\n    total := total - 7\n  ENDDO\n";
        text += "  SET COLOR TO W+/B\n  CLS\nRETURN total + LEN('" + n + "')\n";
    }
    return text;
}

std::string peak_memory_program() {
    return "PROCEDURE Main\nLOCAL i, a, b\nFOR i := 1 TO 1000000\na := {NIL}\nb := {a}\n"
           "a[1] := b\nNEXT\n? 'done'\n";
}

bool lua_present() {
    try {
        return bench::run_process({"lua5.4", "-e", ""}) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The peak resident memory of one run of the command, in bytes.
long peak_memory(const std::vector<std::string>& command) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    constexpr long bytes_per_kilobyte = 1024;
    return usage.ru_maxrss * bytes_per_kilobyte;
}

void run_each_time(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (bench::run_process(command) != 0) {
            const std::string error = command.front() + " did not end with exit status 0";
            state.SkipWithError(error.c_str());
            return;
        }
    }
}

void register_run(const std::string& name, std::vector<std::string> command) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 bench::reporting_failures([command](benchmark::State& state) {
                                     run_each_time(state, command);
                                 }))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> programs_option = bench::take_option(argc, argv, "--programs");
    const bench::fs::path programs =
        programs_option ? bench::fs::path(*programs_option) : bench::beside_this_program("");
    const std::string wenkmenu = (programs / "WENKMENU").string();
    if (!bench::fs::exists(wenkmenu)) {
        std::fprintf(stderr, "language_bench: no WENKMENU in %s (give --programs=DIR)\n",
                     programs.c_str());
        return 1;
    }
    const bench::TempFolder folder("language-bench");
    const bool with_lua = lua_present();
    if (!with_lua) {
        std::fprintf(stderr, "language_bench: lua5.4 is not on PATH: no ratios to Lua\n");
    }
    for (const LanguageCase& each : cases) {
        std::ofstream(folder / (std::string(each.name) + ".prg")) << each.xbase;
        std::ofstream(folder / (std::string(each.name) + ".lua")) << each.lua;
    }
    const bench::fs::path generated = folder / "generated.prg";
    std::ofstream(generated) << generated_program();
    const bench::fs::path pairs = folder / "pairs.prg";
    std::ofstream(pairs) << peak_memory_program();

    const auto register_benchmarks = [&] {
        for (const LanguageCase& each : cases) {
            const std::string name = each.name;
            register_run("Language" + name,
                         {wenkmenu, "--headless", (folder / (name + ".prg")).string()});
            if (with_lua) {
                register_run("Lua" + name, {"lua5.4", (folder / (name + ".lua")).string()});
            }
        }
        register_run("CheckTenThousandLines", {wenkmenu, "--check", generated.string()});
    };
    std::vector<bench::Comparison> comparisons;
    for (const LanguageCase& each : cases) {
        const std::string name = each.name;
        comparisons.push_back({name + " against Lua 5.4", "Language" + name,
                               with_lua ? "Lua" + name : "", bench::Comparison::Goal::ratio_at_most,
                               each.goal});
    }
    comparisons.push_back({"--check of 10,000 lines", "CheckTenThousandLines", "",
                           bench::Comparison::Goal::time_at_most, 0.050});
    const int status = bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
    constexpr long memory_goal = 64L * 1024 * 1024;
    const long peak = peak_memory({wenkmenu, "--headless", pairs.string()});
    std::printf("1,000,000 pairs of arrays that refer to each other: peak %.1f MB (goal <= 64 MB: "
                "%s)\n",
                double(peak) / (1024.0 * 1024.0), peak <= memory_goal ? "met" : "MISSED");
    return peak <= memory_goal ? status : 1;
}
