// WENKMENU in a real terminal (tmux) with a real mouse: once the program has reset the mouse
// driver the terminal reports the mouse, and a click drives a menu through the keyboard
// emulation.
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
    const auto shows = [&](const std::string& text) {
        const auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            session.capture((work / "screen").string());
            if (file_text(work / "screen").find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(shows(".T.")) << file_text(work / "screen");
    EXPECT_EQ(session.pane_format("#{mouse_any_flag}"), "1");
    // The terminal's reports of a press and a release of the left button at column 10, row 5
    // (X10 encoding: button, column and row each plus 32, from 1).
    session.send_bytes("\x1b[M *&");
    session.send_bytes("\x1b[M#*&");
    EXPECT_TRUE(shows("got         13")) << file_text(work / "screen");
}

} // namespace
