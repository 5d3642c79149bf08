/*
 * Runs WENKMENU headless on a script and collects what a test may want to check: exit status,
 * stderr, trace events and the last screen. Everything passes through fixed file names in the
 * runner's temporary folder, so runs on one runner must follow each other and not overlap. Stale
 * screen and trace files are removed first, then the child runs to its end, and only then are the
 * files read. The returned outcome holds its own copies, and shows() searches its rows.
 */
#pragma once
// WENKMENU as a user runs it: a script on the headless machine, in a temporary folder of the
// test's own, its trace and the last screen (characters, attributes, cursor) read back.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace menulib::testing_support {

// The defaults describe a run that left nothing behind: no rows, no events and a cursor at -1.
struct Outcome {
    int status = -1;
    std::vector<std::string> rows; // UTF-8, as the screen event writes them
    std::vector<std::string> attributes;
    int cursor_row = -1;
    int cursor_column = -1;
    std::vector<nlohmann::json> trace; // one event a line
    std::string errors; // stderr

    // The trace's events of one type.
    std::vector<nlohmann::json> events(const std::string& type) const {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& event : trace) {
            if (event.at("type") == type) {
                found.push_back(event);
            }
        }
        return found;
    }
};

class WenkmenuRunner {
  public:
    // The reference is good only as long as the runner lives.
    const std::filesystem::path& folder() const { return folder_.path(); }

    // This can be const because a run changes files in the folder and no member. The options go in
    // front of the runner's own arguments and the script's path ends the list.
    Outcome run(const std::string& script, const std::vector<std::string>& options) const {
        const auto script_file = folder_ / "MENU.PRG";
        const auto screen_file = folder_ / "screen.json";
        const auto trace_file = folder_ / "trace.jsonl";
        const auto errors_file = folder_ / "stderr";
        std::ofstream(script_file, std::ios::binary) << script;
        std::filesystem::remove(screen_file);
        std::filesystem::remove(trace_file);
        std::vector<std::string> arguments{std::string(WENK_BINARY_DIR) + "/WENKMENU",
                                           "--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--screen", screen_file.string(), "--trace",
                                           trace_file.string(), script_file.string()});
        Outcome outcome;
        // The child's stderr goes to a file, which is read back whole and in binary, so line ends
        // are compared as they were written.
        outcome.status = wenk_test::run_child(arguments, {.errors = errors_file});
        std::ifstream errors(errors_file, std::ios::binary);
        outcome.errors.assign(std::istreambuf_iterator<char>(errors), {});
        read_screen(screen_file, outcome);
        std::ifstream trace(trace_file);
        // Each line is parsed as a JSON document of its own; a line that is not valid JSON throws.
        for (std::string line; std::getline(trace, line);) {
            outcome.trace.push_back(nlohmann::json::parse(line));
        }
        return outcome;
    }

  private:
    static void read_screen(const std::filesystem::path& file, Outcome& outcome) {
        std::ifstream screen(file);
        // A child that refuses its script may write no screen. The outcome then keeps its
        // defaults, and the status and stderr can still be checked.
        if (!screen) {
            return;
        }
        const nlohmann::json event = nlohmann::json::parse(screen);
        outcome.rows = event.at("rows").get<std::vector<std::string>>();
        outcome.attributes = event.at("attrs").get<std::vector<std::string>>();
        // The cursor is a pair, row first and then column.
        outcome.cursor_row = event.at("cursor").at(0).get<int>();
        outcome.cursor_column = event.at("cursor").at(1).get<int>();
    }

    wenk_test::TempFolder folder_;
};

// Looks at one row at a time, blanks included. It is inline because several test sources include
// this header, and each would otherwise define it.
inline bool shows(const Outcome& outcome, const std::string& text) {
    for (const std::string& row : outcome.rows) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace menulib::testing_support
