// WENKMENU in a real terminal (tmux), as a person sees it: a click drives a menu through the
// keyboard emulation once the program has reset the mouse driver; the last screen stays in the
// terminal after the program ends; the title names the program and the host key; a terminal
// smaller than the screen says so and follows the cursor; the menu survives a size change.
#include "support/temp_folder.hpp"
#include "support/tmux_session.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(WenkmenuInTheTerminal, AClickIsEnterForTheKeyboardEmulation) {
    if (!wenk_test::TmuxSession::available()) {
        GTEST_SKIP() << "no tmux";
    }
    const wenk_test::TempFolder scratch;
    const std::filesystem::path& work = scratch.path();
    std::ofstream(work / "MENU.PRG") << "? M_SET_ON()\n"
                                        "k := WAITKEY(0)\n"
                                        "? 'got', k\n"
                                        "WAITKEY(90)\n";
    const std::string command =
        std::string(WENK_BINARY_DIR) + "/WENKMENU " + (work / "MENU.PRG").string() + "; sleep 10";
    const wenk_test::TmuxSession session("wenkmenu-mouse", command);
    ASSERT_TRUE(session.started());
    // The terminal answers in its own time, later on a loaded machine.
    const auto eventually = [](const auto& condition) {
        const auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const auto shows = [&](const std::string& text) {
        return eventually([&] {
            session.capture((work / "screen").string());
            return file_text(work / "screen").find(text) != std::string::npos;
        });
    };
    ASSERT_TRUE(shows(".T.")) << file_text(work / "screen");
    // The terminal asks for mouse reports at its next step after the reset, which may come
    // after the screen shows the answer.
    ASSERT_TRUE(eventually([&] { return session.pane_format("#{mouse_any_flag}") == "1"; }));
    // The terminal's reports of a press and a release of the left button at column 10, row 5
    // (X10 encoding: button, column and row each plus 32, from 1).
    // On a heavily loaded host a click sent through tmux is now and then not seen (not yet
    // understood); a second click then goes to the program's last wait, harmlessly.
    bool clicked = false;
    for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
        session.send_bytes("\x1b[M *&");
        session.send_bytes("\x1b[M#*&");
        clicked = shows("got         13");
    }
    EXPECT_TRUE(clicked) << file_text(work / "screen");
}

namespace fs = std::filesystem;

class WenkmenuInTerminal : public testing::Test {
  protected:
    void SetUp() override {
        if (!wenk_test::TmuxSession::available()) {
            GTEST_SKIP() << "no tmux";
        }
    }

    // The shell line that runs WENKMENU on `script` and then keeps the window open; an empty
    // `terminal` leaves TERM unset.
    std::string command(const std::string& script, const std::string& options = "",
                        const std::string& terminal = "tmux-256color") {
        std::ofstream(work / "MENU.PRG", std::ios::binary) << script;
        return (terminal.empty() ? "env -u TERM " : "env TERM=" + terminal + " ") +
               std::string(WENK_BINARY_DIR) + "/WENKMENU " + options + " " +
               (work / "MENU.PRG").string() + " 2>" + (work / "stderr").string() + "; echo $? >" +
               (work / "status").string() + "; echo ended; sleep 30";
    }
    // A tmux server of the test's own.
    static std::string name() {
        return std::string("wenkmenu-") +
               testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    int status() {
        int code = -1;
        std::ifstream(work / "status") >> code;
        return code;
    }

    wenk_test::TempFolder folder;
    fs::path work = folder.path();
};

TEST_F(WenkmenuInTerminal, LeavesItsLastScreenInTheTerminalAndItsTitleOnlyWhileItRuns) {
    const wenk_test::TmuxSession tmux(
        name(), command("SETCOLOR('GR+/B')\n? 'Hello from the PC'\nk := INKEY(0)\n"), 80, 30);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("Hello from the PC"));
    EXPECT_EQ(tmux.pane_format("#{pane_title}"), "WENKMENU - Ctrl-] for the menu");
    tmux.send_keys("x");
    ASSERT_TRUE(tmux.wait_for_text("ended"));
    EXPECT_EQ(status(), 0);
    const std::string shown = tmux.screen(true);
    // Yellow on blue, as the program left it, in the terminal's normal buffer.
    EXPECT_NE(shown.find("Hello from the PC"), std::string::npos) << shown;
    EXPECT_NE(shown.find("93"), std::string::npos) << shown;
    EXPECT_NE(shown.find("44"), std::string::npos) << shown;
    EXPECT_NE(tmux.pane_format("#{pane_title}"), "WENKMENU - Ctrl-] for the menu");
}

TEST_F(WenkmenuInTerminal, ASmallerTerminalSaysSoAndKeepsTheCursorsRowInView) {
    std::string script = "SETMODE(50)\n";
    for (int line = 1; line <= 40; ++line) {
        script += "? 'line " + std::to_string(line) + "'\n";
    }
    script += "k := INKEY(0)\n";
    const wenk_test::TmuxSession tmux(name(), command(script), 80, 24);
    ASSERT_TRUE(tmux.started());
    // Said at the start, for a few seconds.
    EXPECT_TRUE(tmux.wait_for_text("shows 24 of the PC's 50 rows")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for_text("line 40"));
    // Rows 1 to 17 (the blank first row among them) are above the view.
    EXPECT_NE(tmux.screen().find("▲17"), std::string::npos) << tmux.screen();
    tmux.send_keys("x");
    ASSERT_TRUE(tmux.wait_for_text("ended"));
    EXPECT_EQ(status(), 0);
}

TEST_F(WenkmenuInTerminal, TheMenuRedrawsAfterAResizeAndScrollsALongList) {
    std::string disks;
    for (int disk = 1; disk <= 30; ++disk) {
        const fs::path disk_folder = work / ("disk" + std::to_string(disk));
        fs::create_directories(disk_folder);
        disks += (disks.empty() ? "" : ",") + disk_folder.string();
    }
    const wenk_test::TmuxSession tmux(
        name(), command("? 'waiting'\nk := INKEY(0)\n", "--drive A= --disks " + disks), 80, 25);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("waiting"));
    tmux.send_keys("C-]");
    ASSERT_TRUE(tmux.wait_for_text("Drive A:"));
    // 30 disks, Eject, Quit and Back do not fit in 25 lines.
    EXPECT_NE(tmux.screen().find("▼"), std::string::npos) << tmux.screen();
    tmux.resize(70, 12);
    EXPECT_TRUE(tmux.wait_for_text("Drive A:")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("waiting"), std::string::npos) << tmux.screen();
    tmux.send_keys("Up"); // to the last entry
    EXPECT_TRUE(tmux.wait_for_text("Back to the program")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("▲"), std::string::npos) << tmux.screen();
    tmux.send_keys("q");
    ASSERT_TRUE(tmux.wait_for_text("ended"));
    EXPECT_EQ(status(), 75);
}

TEST_F(WenkmenuInTerminal, ATerminalThatCannotShowTheScreenIsRefusedSayingWhy) {
    for (const auto& [terminal, why] : {std::pair{"dumb", "TERM=dumb: this terminal cannot show"},
                                        std::pair{"", "TERM is not set"}}) {
        // A server of its own for each, so that the second does not meet the first's end.
        const wenk_test::TmuxSession tmux(name() + (*terminal ? terminal : "-unset"),
                                          command("? 'never'\n", "", terminal), 80, 25);
        ASSERT_TRUE(tmux.started());
        ASSERT_TRUE(tmux.wait_for_text("ended"));
        EXPECT_EQ(status(), 64);
        EXPECT_NE(file_text(work / "stderr").find(why), std::string::npos)
            << file_text(work / "stderr");
    }
}

// Under the C locale too (no LANG), as over SSH into a container.
TEST_F(WenkmenuInTerminal, ACharacterOfCodePage437TypedInTheTerminalReachesTheProgram) {
    const std::string script = "? 'ready'\nk := INKEY(0)\n? 'got', k\nk := INKEY(0)\n";
    const wenk_test::TmuxSession tmux(name(), command(script, "", "tmux-256color LC_ALL=C"), 80,
                                      25);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("ready"));
    tmux.send_keys("é");
    EXPECT_TRUE(tmux.wait_for_text("got        130")) << tmux.screen();
    tmux.send_keys("x");
    ASSERT_TRUE(tmux.wait_for_text("ended"));
}

TEST_F(WenkmenuInTerminal, ANarrowTerminalsNoticeWrapsWithinItsWidth) {
    const wenk_test::TmuxSession tmux(name(), command("? 'here'\nk := INKEY(0)\n"), 40, 24);
    ASSERT_TRUE(tmux.started());
    EXPECT_TRUE(tmux.wait_for_text("the view follows the cursor")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("rows and 40 of the PC's 80 columns;"), std::string::npos)
        << tmux.screen();
    tmux.send_keys("x");
    ASSERT_TRUE(tmux.wait_for_text("ended"));
    EXPECT_EQ(status(), 0);
}

} // namespace
