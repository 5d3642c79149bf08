#pragma once
// Test data kept beside the repository in ../shared, which a fresh clone does not have: a test
// that needs it skips, naming the missing file, unless the run says the data must be there (CI).
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string_view>

namespace wenk_test {

// Set to 1, a missing shared file fails the test instead of skipping it.
inline constexpr const char* require_shared_variable = "WENK_REQUIRE_SHARED";

inline std::filesystem::path shared_file(std::string_view relative_path) {
    return (std::filesystem::path(WENK_SHARED_DIR) / relative_path).lexically_normal();
}

inline bool shared_files_required() {
    const char* value = std::getenv(require_shared_variable);
    return value != nullptr && std::string_view(value) == "1";
}

// Skips the running test, or fails it where the shared files are required.
inline void report_missing_shared_file(const std::filesystem::path& path) {
    if (shared_files_required()) {
        FAIL() << "missing shared test file " << path << " (" << require_shared_variable << "=1)";
    }
    GTEST_SKIP() << "missing shared test file " << path;
}

// Whether every one of the files is there. If not, the test has been skipped or failed and must
// stop: return from its body, or call this from SetUp(), after which the body does not run.
inline bool have_shared_files(std::initializer_list<std::string_view> relative_paths) {
    for (const std::string_view relative_path : relative_paths) {
        const std::filesystem::path path = shared_file(relative_path);
        if (!std::filesystem::is_regular_file(path)) {
            report_missing_shared_file(path);
            return false;
        }
    }
    return true;
}

} // namespace wenk_test
