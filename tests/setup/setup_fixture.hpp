#pragma once
// A machine of drives for one test: C: and D: as empty hard disks with room to spare, A: a
// floppy drive holding an empty disk unless a test puts another in.
#include "run_setup.hpp"
#include "setup/console.hpp"

#include <gtest/gtest.h>
#include <string>

namespace setup_test {

// What a person does to get past the two information panels.
inline constexpr std::string_view past_the_panels = "  ";

// Attributes the installer writes, foreground on background.
namespace attribute {
inline constexpr std::uint8_t grey_on_black = 0x07;
inline constexpr std::uint8_t green_on_black = 0x02;
inline constexpr std::uint8_t yellow_on_black = 0x0E;
inline constexpr std::uint8_t white_on_black = 0x0F;
inline constexpr std::uint8_t white_on_blue = 0x1F;
inline constexpr std::uint8_t blinking_yellow_on_black = 0x8E;
inline constexpr std::uint8_t blinking_white_on_black = 0x8F;
} // namespace attribute

class SetupFixture : public ::testing::Test {
  protected:
    TemporaryFolder folder;
    std::filesystem::path drive_c = folder.folder("c");
    std::filesystem::path drive_d = folder.folder("d");
    std::filesystem::path drive_a = folder.folder("a");

    // setup with C: (2,000,000 bytes free), D: (3,000,000) and A:.
    SetupRun installer() const {
        return SetupRun()
            .drive("C=" + drive_c.string() + ",free=2000000")
            .drive("D=" + drive_d.string() + ",free=3000000")
            .drive("A=" + drive_a.string());
    }
    SetupRun installer_with_disk(const std::filesystem::path& disk) const {
        return SetupRun()
            .drive("C=" + drive_c.string() + ",free=2000000")
            .drive("A=" + disk.string());
    }
    // Empty files of these names on the disk in A:, where only names matter.
    void put_on_disk(std::initializer_list<std::string_view> names) const {
        for (const std::string_view name : names) {
            write_file(drive_a / name, "");
        }
    }
};

// Exits through the last "exit" line of the trace: the installer's own.
inline std::optional<int> installer_exit_code(const Trace& trace) {
    const auto exits = trace.of_type("exit");
    if (exits.empty()) {
        return std::nullopt;
    }
    return exits.back().at("code").get<int>();
}

inline std::string blanks(int count) {
    return std::string(std::size_t(count), ' ');
}

} // namespace setup_test
