// Real DOS programs that nobody here wrote, from the shared test data: a resident key mapper of
// 1990 and the programs that go with it, and the DOS stub of a self-extractor.
#include "pc/input/keyboard_bios.hpp"
#include "support/shared_files.hpp"
#include "x86_machine.hpp"

namespace {

using namespace x86_test;

class RealPrograms : public X86Test {
  protected:
    void SetUp() override {
        if (!wenk_test::have_shared_files({"archives/pkzip110-implode.zip"})) {
            return;
        }
        // Info-ZIP's unzip reads PKZIP 1.10's implode method.
        const fs::path archive = wenk_test::shared_file("archives/pkzip110-implode.zip");
        ASSERT_EQ(wenk_test::run_child(
                      {"/usr/bin/unzip", "-qo", archive.string(), "-d", drive_c().string()}),
                  0);
        ASSERT_EQ(wenk_test::run_child({"/usr/bin/unzip", "-qo", (drive_c() / "EDIT.ZIP").string(),
                                        "-d", drive_c().string()}),
                  0);
    }

    // Runs the programs one after the other from one parent, each line's screen text after it.
    std::vector<std::string> run_each(const std::vector<std::string>& command_lines,
                                      std::vector<Outcome>& outcomes) {
        std::vector<std::string> screens;
        dos_test::run(machine(), [&](Calls& calls) {
            calls.shrink_to(0x1000);
            for (const std::string& line : command_lines) {
                const auto blank = line.find(' ');
                const std::string name = line.substr(0, blank);
                const std::string tail = blank == std::string::npos ? "" : line.substr(blank);
                clear_screen();
                const auto answer = calls.exec("C:\\" + name, tail);
                const pc::Registers status = calls.dos(0x4D);
                outcomes.push_back(Outcome{!answer.failed,
                                           std::uint16_t(answer.failed ? answer.ax : 0),
                                           status.al(), status.ah()});
                screens.push_back(screen());
            }
        });
        return screens;
    }

    void clear_screen() {
        for (std::uint16_t cell = 0; cell < 80 * 25; ++cell) {
            machine().memory().write16(pc::FarPtr{0xB800, std::uint16_t(cell * 2)}, 0x0720);
        }
    }
};

TEST_F(RealPrograms, TheKeyMapperStaysResidentOnceAndTakesAMap) {
    std::vector<Outcome> outcomes;
    const auto screens = run_each(
        {"4MAP.EXE", "4MAP.EXE", "PUTMAP.EXE MAPDEF", "PUTMAP.EXE", "PUTMAP.EXE NOSUCH.MAP"},
        outcomes);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(outcomes[0].type, 3) << screens[0];
    EXPECT_NE(screens[0].find("New key map installed."), std::string::npos) << screens[0];
    EXPECT_NE(outcomes[1].type, 3);
    EXPECT_NE(screens[1].find("Already installed."), std::string::npos) << screens[1];
    EXPECT_TRUE(outcomes[2].started);
    EXPECT_EQ(screens[2], "") << "PUTMAP MAPDEF loads the map without a word";
    EXPECT_NE(screens[3].find("sage"), std::string::npos) << screens[3];
    EXPECT_NE(screens[4], "") << "a map file that is not there is named";
    // The mapper takes over INT 21h: a program of ours reads its keys through DOS and so
    // through the mapper's x86 code, which chains to DOS.
    std::uint8_t character = 0;
    dos_test::run(machine(), [&](Calls& calls) {
        const pc::FarPtr dos_vector = machine().memory().read_far(pc::FarPtr{0, 0x21 * 4});
        EXPECT_EQ(pc::machine_cpu(calls.context().cpu()).native_handler_at(dos_vector), nullptr);
        machine().keyboard().store_key(0x1E61);
        character = calls.dos(0x07).al();
    });
    EXPECT_EQ(character, 'a');
}

TEST_F(RealPrograms, TheEditingSwitchesStartAndEnd) {
    std::vector<Outcome> outcomes;
    const auto screens = run_each({"ON.EXE", "OFF.EXE", "ION.EXE", "IOFF.EXE"}, outcomes);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes[i].started);
        EXPECT_EQ(screens[i].find("stopped:"), std::string::npos) << screens[i];
    }
}

TEST_F(RealPrograms, TheSelfExtractorsDosStubPrintsItsMessageAndExits) {
    if (!wenk_test::have_shared_files({"archives/rar-sfx.exe"})) {
        return;
    }
    // Under a name the installer does not run as a module archive, the file is a DOS program.
    module_archive_names = std::vector<std::string>{"WENKIE.EXE"};
    fs::copy_file(wenk_test::shared_file("archives/rar-sfx.exe"), drive_c() / "STUB.EXE");
    std::vector<Outcome> outcomes;
    const auto screens = run_each({"STUB.EXE"}, outcomes);
    EXPECT_TRUE(outcomes[0].started);
    EXPECT_NE(screens[0].find("DOS"), std::string::npos) << screens[0];
}

} // namespace
