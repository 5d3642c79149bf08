// What a host file serves straight from its window must be what the host file holds, whatever
// was written, cut or read before.
#include "dos/dos_test_support.hpp"
#include "pc/drives/file_body.hpp"
#include "pc/drives/host_tree.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace dos_test;
using pc::drives::FileBody;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

class HeldBytesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("DATA.BIN", "0123456789");
        const auto opened = pc::drives::HostTree(folder.path())
                                .open_file("DATA.BIN", pc::drives::Access::read_write);
        ASSERT_TRUE(opened);
        file = opened->body;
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
    std::shared_ptr<FileBody> file;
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

// A read of many windows' worth, as a program loader makes, passes most of it straight to its
// place: every byte still arrives, the host gives each once, and the last part stays held.
TEST_F(HeldBytesTest, AReadOfManyWindowsGetsEveryByteOnceAndHoldsTheLast) {
    std::string large(200'000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = char('a' + (i * 7 + i / 251) % 26);
    }
    folder.write("DATA.BIN", large);
    for (const std::uint64_t start : {std::uint64_t(0), std::uint64_t(100)}) {
        SCOPED_TRACE(start);
        const auto opened =
            pc::drives::HostTree(folder.path()).open_file("DATA.BIN", pc::drives::Access::read);
        ASSERT_TRUE(opened);
        file = opened->body;
        std::vector<std::uint8_t> bytes(large.size() + 10);
        const auto read = file->read(start, bytes);
        EXPECT_FALSE(read.failed);
        ASSERT_EQ(read.count, large.size() - start);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(read.count)),
                  large.substr(start));
        EXPECT_EQ(file->fetched_bytes(), large.size() - start);
        const auto held = file->held(large.size() - 4, 4);
        EXPECT_EQ(std::string(held.begin(), held.end()), large.substr(large.size() - 4));
        expect_held_bytes_match_the_host();
    }
}

} // namespace
