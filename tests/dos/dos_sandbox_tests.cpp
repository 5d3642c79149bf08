// Nothing a program names reaches outside its drive's folder, and device names never become
// host files.
#include "dos_test_support.hpp"

namespace {

using namespace dos_test;

// Each test starts with three links already lying in C:'s host folder: one to a file, one to a
// directory and one to the outside folder itself. The machine is built on the first run, so it
// meets the links from the start.
class DosSandbox : public DosTest {
  protected:
    DosSandbox() {
        outside.write("SECRET.TXT", "outside");
        fs::create_directory(outside / "ELSEWHERE");
        fs::create_symlink(outside / "SECRET.TXT", c / "LINK.TXT");
        fs::create_directory_symlink(outside / "ELSEWHERE", c / "ESCAPE");
        fs::create_directory_symlink(outside.path(), c / "UP");
    }
    TempFolder outside;
};

TEST_F(DosSandbox, NoPathLeadsOutOfTheDrivesFolder) {
    const std::string outside_name = outside.path().filename().string();
    struct Attempt {
        std::uint8_t function;
        std::string path;
    };
    // Open, create, make directory, delete, change directory and attributes are each tried. The
    // host name is cut to eight characters, the longest base name DOS takes.
    const std::vector<Attempt> attempts = {
        {0x3D, "..\\" + outside_name.substr(0, 8) + "\\SECRET.TXT"},
        {0x3D, "\\..\\SECRET.TXT"},
        {0x3D, "LINK.TXT"},
        {0x3D, "UP\\SECRET.TXT"},
        {0x3C, "ESCAPE\\PLANTED.TXT"},
        {0x3C, "UP\\PLANTED.TXT"},
        {0x39, "ESCAPE\\NEWDIR"},
        {0x41, "LINK.TXT"},
        {0x41, "UP\\SECRET.TXT"},
        {0x3B, "ESCAPE"},
        {0x43, "UP\\SECRET.TXT"},
    };
    std::vector<std::string> seen;
    run([&](Calls& calls) {
        for (const auto& [function, path] : attempts) {
            const auto answer = calls.dos_path(function, path, 0x00);
            EXPECT_TRUE(answer.carry()) << int(function) << " " << path;
            // Error 2 is file not found and 3 is path not found, so a link must look absent;
            // access denied (5) would fail here.
            EXPECT_TRUE(answer.ax == 0x02 || answer.ax == 0x03) << path << " " << answer.ax;
        }
        // Moves the transfer area to 4000h in the program's data, so each found name is read at
        // 401Eh, 1Eh bytes into the search record.
        pc::Registers area;
        area.set_ah(0x1A);
        area.ds = calls.data_segment();
        area.dx = 0x4000;
        calls.dos(area);
        // Attribute mask 16h adds hidden, system and directory entries, so a visible directory
        // link would be listed too.
        auto found = calls.dos_path(0x4E, "*.*", 0, 0x16);
        while (!found.carry()) {
            seen.push_back(pc::machine_cpu(calls.cpu()).memory().read_asciiz(calls.at(0x401E)));
            found = calls.dos(0x4F);
        }
    });
    // Looks from the host's side, since a call could report failure and still have changed
    // something.
    EXPECT_EQ(outside.read("SECRET.TXT"), "outside");
    EXPECT_FALSE(outside.exists("PLANTED.TXT"));
    EXPECT_FALSE(outside.exists("ELSEWHERE/PLANTED.TXT"));
    EXPECT_FALSE(outside.exists("ELSEWHERE/NEWDIR"));
    EXPECT_EQ(seen, std::vector<std::string>{"COMMAND.COM"});
}

TEST_F(DosSandbox, DeviceNamesAreDevicesWhateverTheExtension) {
    c.write("con.txt", "a host file DOS cannot see");
    // Must exist before the run, because it installs the interrupt 10h handler that records what
    // CON prints.
    FakeBios bios(machine());
    run([&](Calls& calls) {
        for (const auto* name : {"CON.TXT", "\\AUX.DAT", "CLOCK$", "LPT3.LST", "COM2"}) {
            const auto handle = calls.create(name);
            ASSERT_FALSE(handle.failed) << name;
            calls.write(handle.ax, "-");
            calls.close(handle.ax);
        }
    });
    // Five devices each got a dash, but only CON's reaches the screen.
    EXPECT_EQ(bios.screen(), "-");
    EXPECT_EQ(c.read("con.txt"), "a host file DOS cannot see");
    std::vector<std::string> host_names;
    for (const auto& entry : fs::directory_iterator(c.path())) {
        host_names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting puts capitals before lower case.
    std::sort(host_names.begin(), host_names.end());
    EXPECT_EQ(host_names, (std::vector<std::string>{"ESCAPE", "LINK.TXT", "UP", "con.txt"}));
}

} // namespace
