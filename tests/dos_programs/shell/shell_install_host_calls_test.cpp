// What installing a file costs the host tree in looks at the host's file states (the stat
// family), counted by strace on the installer itself: at most three for each file an archive
// unpacks onto the target drive, the lookup of its name, the new file and the folder after it.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"
#include "tools/self_extractor.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* strace_path = "/usr/bin/strace";
constexpr double most_calls_per_file = 3.0;

// A disk whose menu archive unpacks `count` files into its module folder.
void write_disk(const fs::path& disk, int count) {
    std::vector<tools::ArchiveMember> members;
    for (int file = 0; file < count; ++file) {
        members.push_back({"FILE" + std::to_string(file) + ".TXT", "contents of a file"});
    }
    const auto archive = tools::build_self_extractor(members, 770'472'000);
    std::ofstream(disk / "WENKME.EXE", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
}

// The stat-family calls made on the target folder's tree while the installer unpacks a disk
// of `count` files.
int target_calls(int count) {
    const wenk_test::TempFolder disk;
    const wenk_test::TempFolder target;
    const wenk_test::TempFolder scratch;
    write_disk(disk.path(), count);
    const fs::path log = scratch / "calls.txt";
    const int status = wenk_test::run_child({"/usr/bin/env",
                                             "ASAN_OPTIONS=detect_leaks=0",
                                             strace_path,
                                             "-f",
                                             "-y",
                                             "-qq",
                                             "-e",
                                             "trace=stat,lstat,fstat,newfstatat,statx",
                                             "-o",
                                             log.string(),
                                             WENK_BINARY_DIR "/setup",
                                             "--headless",
                                             "--fast-disks",
                                             "--drive",
                                             "A=" + disk.path().string(),
                                             "--drive",
                                             "C=" + target.path().string(),
                                             "--keys",
                                             "  x<Esc>",
                                             "c"});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(target / "WENK" / ("FILE" + std::to_string(count - 1) + ".TXT")));
    std::ifstream lines(log);
    const std::string folder = target.path().string();
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
        calls += line.find(folder) != std::string::npos ? 1 : 0;
    }
    return calls;
}

TEST(InstallHostCalls, EachInstalledFileCostsAtMostThreeLooksAtTheHost) {
    if (!fs::exists(strace_path)) {
        GTEST_SKIP() << "no strace on this host";
    }
    constexpr int fewer = 10;
    constexpr int more = 40;
    const int few_calls = target_calls(fewer);
    const int many_calls = target_calls(more);
    EXPECT_LE(double(many_calls - few_calls) / (more - fewer), most_calls_per_file)
        << few_calls << " calls for " << fewer << " files, " << many_calls << " for " << more;
}

} // namespace
