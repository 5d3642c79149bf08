// Every program answers --version with its name and the suite's version, and runs nothing.
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace {

class ProgramVersion : public testing::TestWithParam<std::string> {};

TEST_P(ProgramVersion, IsItsNameAndTheSuitesVersion) {
    const wenk_test::TempFolder folder;
    const int status = wenk_test::run_child({WENK_BINARY_DIR "/" + GetParam(), "--version"},
                                            {.output = folder / "out.txt"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("out.txt"), GetParam() + " " WENK_VERSION "\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersion, testing::Values("setup", "WENKMENU"));

} // namespace
