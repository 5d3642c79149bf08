// What a host file serves straight from its window must be what the host file holds, whatever
// was written, cut or read before.
#include "dos/dos_test_support.hpp"
#include "pc/drives/file_body.hpp"
#include "pc/drives/host_tree.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace dos_test;
using pc::drives::HostFile;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

class HeldBytesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("DATA.BIN", "0123456789");
        const auto opened =
            pc::drives::HostTree(folder.path()).open_file(folder / "DATA.BIN", true);
        ASSERT_TRUE(opened);
        file = HostFile::adopt(*opened);
    }
    // Every held span agrees with the host file as it is now.
    void expect_held_bytes_match_the_host() const {
        const std::string host = folder.read("DATA.BIN");
        for (std::uint64_t position = 0; position <= host.size() + 2; ++position) {
            for (std::size_t count = 0; count <= 4; ++count) {
                const auto held = file->held(position, count);
                if (held.empty()) {
                    continue;
                }
                ASSERT_LE(position + count, host.size()) << position << "+" << count;
                EXPECT_EQ(std::string(held.begin(), held.end()), host.substr(position, count))
                    << position << "+" << count;
            }
        }
    }

    TempFolder folder;
    std::shared_ptr<HostFile> file;
};

TEST_F(HeldBytesTest, WhatIsHeldFollowsReadsWritesAndCuts) {
    std::uint8_t byte = 0;
    const std::function<void()> steps[] = {
        [&] { file->read(0, std::span(&byte, 1)); },
        [&] { file->write(2, bytes_of("ab")); },
        [&] { file->resize(6); },
        [&] { file->write(8, bytes_of("xyz")); }, // past the end: a gap of zeros
        [&] { file->read(7, std::span(&byte, 1)); },
        [&] { file->resize(0); },
    };
    for (const auto& step : steps) {
        step();
        expect_held_bytes_match_the_host();
    }
    EXPECT_EQ(file->held(0, 0).size(), 0u);
}

TEST_F(HeldBytesTest, AReadFromTheWindowServesSmallReadsFromMemory) {
    std::uint8_t byte = 0;
    file->read(0, std::span(&byte, 1));
    const auto held = file->held(3, 4);
    EXPECT_EQ(std::string(held.begin(), held.end()), "3456");
    EXPECT_TRUE(file->held(8, 3).empty()); // runs past the end of the file
}

} // namespace
