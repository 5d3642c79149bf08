/*
 * Runs the WENKMENU program as a child process and turns the files it leaves into values a test
 * can compare. One call to run() writes the script, starts the child and waits for its status,
 * then parses the screen file and the trace. The runs of one object share its folder, so old
 * results are deleted before each start. The outcome owns copies of all it read and does not
 * depend on the folder afterwards.
 */
#pragma once
// WENKMENU run as a user runs it, headless: a script and a key script in, the exit status, the
// last screen and the trace out, through files in a folder of its own.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace menulib::testing_support {

struct WenkmenuOutcome {
    // The -1 values remain when there is nothing to read, so they cannot be mistaken for a real
    // cursor position.
    int status = -1;
    std::vector<std::string> rows; // UTF-8, as the screen event writes them
    std::vector<std::string> attributes;
    int cursor_row = -1;
    int cursor_column = -1;
    std::vector<nlohmann::json> trace;

    // The text must lie within a single row; one that wraps onto the next is not found.
    bool shows(const std::string& text) const {
        for (const std::string& row : rows) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The trace events of one type.
    std::vector<nlohmann::json> events(const std::string& type) const {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& event : trace) {
            // at() throws when an event has no type, so a malformed trace stops the test and is
            // not passed over.
            if (event.at("type") == type) {
                found.push_back(event);
            }
        }
        return found;
    }
};

class WenkmenuRun {
  public:
    WenkmenuOutcome run(const std::string& script, const std::vector<std::string>& options = {}) {
        const auto script_file = folder_.write("MENU.PRG", script);
        const auto screen_file = folder_ / "screen.json";
        const auto trace_file = folder_ / "trace.json";
        // Without this a child that fails before writing would appear to have produced the
        // previous run's screen. Removing a file that is not there is no error.
        std::filesystem::remove(screen_file);
        std::filesystem::remove(trace_file);
        std::vector<std::string> arguments{std::string(WENK_BINARY_DIR) + "/WENKMENU",
                                           "--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The script's path comes last, after the caller's options.
        arguments.insert(arguments.end(), {"--screen", screen_file.string(), "--trace",
                                           trace_file.string(), script_file.string()});
        WenkmenuOutcome outcome;
        outcome.status = wenk_test::run_child(arguments);
        read_screen(screen_file, outcome);
        std::ifstream trace(trace_file);
        for (std::string line; std::getline(trace, line);) {
            outcome.trace.push_back(nlohmann::json::parse(line));
        }
        return outcome;
    }

  private:
    static void read_screen(const std::filesystem::path& file, WenkmenuOutcome& outcome) {
        std::ifstream screen(file);
        // No screen file leaves the rows empty and the cursor at -1, and the test then fails on
        // its own checks.
        if (!screen) {
            return;
        }
        const nlohmann::json event = nlohmann::json::parse(screen);
        outcome.rows = event.at("rows").get<std::vector<std::string>>();
        outcome.attributes = event.at("attrs").get<std::vector<std::string>>();
        outcome.cursor_row = event.at("cursor").at(0).get<int>();
        outcome.cursor_column = event.at("cursor").at(1).get<int>();
    }

    wenk_test::TempFolder folder_;
};

} // namespace menulib::testing_support
