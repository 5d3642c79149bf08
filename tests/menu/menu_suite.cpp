/*
 * Builds the sample suite once for the whole test binary, gives each MenuSuite its own copy, and
 * runs the menu program on that copy as a child process. Each run passes a key script and writes a
 * trace of JSON events, which is read back into a MenuRun; the questions about screens, attributes
 * and started programs are all answered from those events. The drive folders last as long as the
 * MenuSuite, so a later run sees what an earlier one saved.
 */
#include "menu/menu_suite.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

namespace menu_test {
namespace fs = std::filesystem;

namespace {

// Throws instead of recording a test failure, since nothing can be tested without the installed
// suite. The message names the file that holds the child's errors.
void run_or_throw(const std::vector<std::string>& arguments, const fs::path& errors) {
    if (wenk_test::run_child(arguments, {.errors = errors}) != 0) {
        throw std::runtime_error(arguments.front() + " failed: see " + errors.string());
    }
}

// The suite as setup installs it, one disk after the other into drive A:.
const fs::path& installed_suite() {
    // The folder is declared before the path made from it, and both are static, so they outlive
    // each test's copy. If the installation throws, call_once leaves the flag unset and the next
    // caller tries again.
    static std::once_flag made;
    static wenk_test::TempFolder folder;
    static const fs::path drive_c = folder.path() / "c";
    std::call_once(made, [] {
        const fs::path disks = folder.path() / "disks";
        run_or_throw({WENK_BINARY_DIR "/make-sample-disks", disks.string()},
                     folder.path() / "disks.txt");
        fs::create_directories(drive_c);
        // All three disks are installed into the same drive C: folder, one setup run for each.
        for (const std::string disk : {"menu", "wenkae", "wenkpe"}) {
            run_or_throw({WENK_BINARY_DIR "/setup", "--headless", "--fast-disks", "--keys",
                          "  x<Esc>", "--max-ticks", "5460", "--drive",
                          "A=" + (disks / disk).string(), "--drive", "C=" + drive_c.string(), "--",
                          "c"},
                         folder.path() / "setup.txt");
        }
    });
    return drive_c;
}

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

// The folder member is declared first in the class, so it exists before the two drive paths are
// built from it.
MenuSuite::MenuSuite() : drive_c_(folder_.path() / "c"), drive_a_(folder_.path() / "a") {
    // A full copy, so that tests can delete or damage files without touching the shared
    // installation. Drive A: starts empty.
    fs::copy(installed_suite(), drive_c_, fs::copy_options::recursive);
    fs::create_directories(drive_a_);
}

MenuRun MenuSuite::run(const std::string& keys, const std::vector<std::string>& options) const {
    const fs::path trace = folder_.path() / "trace.jsonl";
    const fs::path errors = folder_.path() / "errors.txt";
    // Without this, a run that ended before writing its trace would be judged by the events of the
    // run before it.
    fs::remove(trace);
    std::vector<std::string> arguments{WENK_BINARY_DIR "/WENKMENU",
                                       "--headless",
                                       "--fast-disks",
                                       "--keys",
                                       keys,
                                       "--trace",
                                       trace.string(),
                                       "--drive",
                                       "C=" + drive_c_.string() + ",cwd=\\WENK",
                                       "--drive",
                                       "A=" + drive_a_.string() + drive_a_options_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    MenuRun result;
    result.status = wenk_test::run_child(arguments, {.errors = errors});
    result.errors = read_text(errors);
    std::ifstream lines(trace);
    // One JSON object to a line; a line cut short makes parse throw. If the trace is missing, the
    // list stays empty.
    for (std::string line; std::getline(lines, line);) {
        result.trace.push_back(nlohmann::json::parse(line));
    }
    // A sanitizer report fails the calling test even if that test never looks at the errors. The
    // failure is added once, and the run's result is still returned.
    for (const std::string_view report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"}) {
        if (result.errors.find(report) != std::string::npos) {
            ADD_FAILURE() << "WENKMENU reported:\n" << result.errors;
            break;
        }
    }
    return result;
}

std::vector<nlohmann::json> MenuRun::of_type(const std::string& type) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& event : trace) {
        if (event.at("type") == type) {
            found.push_back(event);
        }
    }
    return found;
}

std::vector<std::string> MenuRun::last_rows() const {
    // Each screen event holds a whole screen, so the last one is what the user would see at the
    // end. With no such event the result is empty, and shows() is false.
    const auto screens = of_type("screen");
    return screens.empty() ? std::vector<std::string>{}
                           : screens.back().at("rows").get<std::vector<std::string>>();
}

bool MenuRun::shows(const std::string& text) const {
    // Each row is searched alone, so a text that wraps onto a second row isn't found.
    for (const std::string& row : last_rows()) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int MenuRun::attribute(int row, int column) const {
    // A row's attributes are one string with two hex digits for each cell: column 1 starts at
    // character 2, and "1E" there gives 30. The run must have at least one screen event, since
    // back() needs one.
    const std::string hex =
        of_type("screen").back().at("attrs").at(std::size_t(row)).get<std::string>();
    return std::stoi(hex.substr(std::size_t(column) * 2, 2), nullptr, 16);
}

std::vector<std::string> MenuRun::programs() const {
    std::vector<std::string> out;
    for (const nlohmann::json& event : of_type("exec")) {
        out.push_back(event.at("program"));
    }
    // The first start is the menu itself. The check matters because erasing from an empty vector
    // is undefined.
    if (!out.empty()) {
        out.erase(out.begin());
    }
    return out;
}

} // namespace menu_test
