// Passing over polled waits changes nothing a run shows: the installer's whole session, with its
// screen wipes, tones, key waits and an installation, gives the same trace event for event, at
// the same emulated times, with the skip and without.
#include "frontend/headless_driver.hpp"
#include "run_setup.hpp"
#include "setup/installer.hpp"
#include "setup_fixture.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace setup_test {
namespace {

namespace fs = std::filesystem;

struct SessionRun {
    std::string trace;
    std::uint64_t installed_files = 0;
};

SessionRun run_session(bool skip_polled_waits) {
    const TemporaryFolder scratch;
    const fs::path target = scratch.path() / "c";
    fs::create_directories(target);
    frontend::RunOptions options;
    options.driver.headless = true;
    options.driver.trace_dos_calls = true;
    options.driver.trace_file = scratch.path() / "trace.jsonl";
    // The scan, then Esc at the disk prompt and Esc again on the way out.
    options.driver.keys = std::string(past_the_panels) + "x<Esc>";
    options.machine.skip_polled_waits = skip_polled_waits;
    pc::DriveSpec floppy;
    floppy.letter = 'A';
    floppy.host_folder = sample_disk("inventory");
    pc::DriveSpec hard_disk;
    hard_disk.letter = 'C';
    hard_disk.host_folder = target;
    hard_disk.free_bytes = 2'000'000; // the host's own free space moves between the runs
    options.machine.drives = {floppy, hard_disk};
    options.machine.current_drive = 'A';
    frontend::run_headless(options, frontend::load_key_script(options), setup::make_installer(),
                           setup::installer_dos_path, " c");
    SessionRun run;
    std::ifstream trace(*options.driver.trace_file);
    std::ostringstream text;
    text << trace.rdbuf();
    run.trace = text.str();
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        run.installed_files += entry.is_regular_file() ? 1 : 0;
    }
    return run;
}

TEST(PolledWaitSkip, TheInstallerSessionTracesTheSameWithAndWithout) {
    const SessionRun skipped = run_session(true);
    const SessionRun polled = run_session(false);
    EXPECT_GT(skipped.installed_files, 0u);
    EXPECT_EQ(skipped.installed_files, polled.installed_files);
    std::istringstream skipped_lines(skipped.trace);
    std::istringstream polled_lines(polled.trace);
    std::string skipped_line;
    std::string polled_line;
    int line = 0;
    while (std::getline(polled_lines, polled_line)) {
        ++line;
        ASSERT_TRUE(std::getline(skipped_lines, skipped_line))
            << "the skipped run ends at " << line;
        ASSERT_EQ(skipped_line, polled_line) << "trace line " << line;
    }
    EXPECT_FALSE(std::getline(skipped_lines, skipped_line)) << "the skipped run goes on";
    EXPECT_GT(line, 10);
}

} // namespace
} // namespace setup_test
