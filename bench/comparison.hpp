#pragma once
// Figures set against their goals. The console reporter prints Google Benchmark's usual table
// and keeps every benchmark's result; after the run, print_comparisons() sets each figure
// beside its reference (the host doing the same work, measured in the same run) and its goal.
//
// A ratio is always "times the reference's time": 1.20x means 20% slower than the reference,
// 0.50x twice as fast. With --benchmark_repetitions the median is used.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

struct Result {
    double seconds = 0;          // real time of one iteration
    double bytes_per_second = 0; // 0 when the benchmark counts no bytes
};

class ResultKeeper : public benchmark::ConsoleReporter {
  public:
    // In colour only on a terminal, so that a saved report stays plain text.
    ResultKeeper() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            keep(run);
        }
    }

    // By the name the benchmark was registered with.
    std::optional<Result> find(const std::string& name) const {
        const auto found = results_.find(name);
        if (found == results_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

  private:
    static double seconds_per(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        case benchmark::kSecond: return 1;
        }
        return 1;
    }

    void keep(const Run& run) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
            return;
        }
        Result result;
        result.seconds = run.GetAdjustedRealTime() * seconds_per(run.time_unit);
        const auto bytes = run.counters.find("bytes_per_second");
        if (bytes != run.counters.end()) {
            result.bytes_per_second = bytes->second.value;
        }
        results_[run.run_name.function_name] = result;
    }

    std::map<std::string, Result> results_;
};

// One line of the comparison table.
struct Comparison {
    enum class Goal {
        none,                // shown for its ratio only
        time_at_most,        // limit: seconds an iteration
        throughput_at_least, // limit: bytes a second
        ratio_at_most,       // limit: times the reference's time
    };

    std::string what;
    std::string subject;
    std::string reference; // empty: no reference
    Goal goal = Goal::none;
    double limit = 0;
};

namespace detail {

inline std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

inline std::string time_text(double seconds) {
    if (seconds < 1e-6) {
        return format("%.1f ns", seconds * 1e9);
    }
    if (seconds < 1e-3) {
        return format("%.2f us", seconds * 1e6);
    }
    if (seconds < 1) {
        return format("%.2f ms", seconds * 1e3);
    }
    return format("%.2f s", seconds);
}

inline std::string rate_text(double bytes_per_second) {
    return format("%.1f MB/s", bytes_per_second / 1e6);
}

inline std::string figure_text(const Result& result) {
    return result.bytes_per_second > 0 ? rate_text(result.bytes_per_second)
                                       : time_text(result.seconds);
}

inline std::string goal_text(const Comparison& comparison) {
    switch (comparison.goal) {
    case Comparison::Goal::none: return "-";
    case Comparison::Goal::time_at_most: return "<= " + time_text(comparison.limit);
    case Comparison::Goal::throughput_at_least: return ">= " + rate_text(comparison.limit);
    case Comparison::Goal::ratio_at_most: return format("<= %.2fx", comparison.limit);
    }
    return "-";
}

inline bool goal_met(const Comparison& comparison, const Result& subject, double ratio) {
    switch (comparison.goal) {
    case Comparison::Goal::none: return true;
    case Comparison::Goal::time_at_most: return subject.seconds <= comparison.limit;
    case Comparison::Goal::throughput_at_least: return subject.bytes_per_second >= comparison.limit;
    case Comparison::Goal::ratio_at_most: return ratio <= comparison.limit;
    }
    return false;
}

} // namespace detail

// Prints the table and how many goals were met; a figure that is missing misses its goal.
inline void print_comparisons(const ResultKeeper& results,
                              const std::vector<Comparison>& comparisons) {
    int goals = 0;
    int missed = 0;
    std::printf("\n%-40s %14s %14s %9s %13s  %s\n", "Comparison", "measured", "reference", "ratio",
                "goal", "verdict");
    for (const Comparison& comparison : comparisons) {
        goals += comparison.goal == Comparison::Goal::none ? 0 : 1;
        const std::optional<Result> subject = results.find(comparison.subject);
        const std::optional<Result> reference =
            comparison.reference.empty() ? std::nullopt : results.find(comparison.reference);
        const bool needs_reference = !comparison.reference.empty();
        if (!subject || (needs_reference && !reference)) {
            std::printf("%-40s %14s\n", comparison.what.c_str(), "not run");
            missed += comparison.goal == Comparison::Goal::none ? 0 : 1;
            continue;
        }
        const double ratio = reference ? subject->seconds / reference->seconds : 0;
        const bool met = detail::goal_met(comparison, *subject, ratio);
        missed += met ? 0 : 1;
        const char* verdict =
            comparison.goal == Comparison::Goal::none ? "" : (met ? "met" : "MISSED");
        std::printf("%-40s %14s %14s %9s %13s  %s\n", comparison.what.c_str(),
                    detail::figure_text(*subject).c_str(),
                    reference ? detail::figure_text(*reference).c_str() : "-",
                    reference ? detail::format("%.2fx", ratio).c_str() : "-",
                    detail::goal_text(comparison).c_str(), verdict);
    }
    std::printf("Goals met: %d of %d\n", goals - missed, goals);
}

// Repetitions in random order, so that a machine whose speed drifts moves a figure and its
// reference alike; the figures are their medians. Options on the command line come after
// these and win.
inline std::vector<char*> with_default_options(int argc, char** argv) {
    static constexpr const char* defaults[] = {
        "--benchmark_repetitions=5",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
    };
    std::vector<char*> arguments{argv[0]};
    for (const char* option : defaults) {
        arguments.push_back(const_cast<char*>(option));
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc + 1); // with the closing null
    return arguments;
}

// The main() of a comparing benchmark: runs what the command line selects, then the table.
// The exit status is 0 whether or not the goals were met: the table says which.
template <typename Register>
int run_and_compare(int argc, char** argv, Register register_benchmarks,
                    const std::vector<Comparison>& comparisons) {
    std::vector<char*> arguments = with_default_options(argc, argv);
    argc = int(arguments.size()) - 1;
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    register_benchmarks();
    ResultKeeper results;
    benchmark::RunSpecifiedBenchmarks(&results);
    print_comparisons(results, comparisons);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
